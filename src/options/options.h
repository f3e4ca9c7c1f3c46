// The command line's options, parsed by a table: one entry per option.
#pragma once
#include <functional>
#include <string>
#include <vector>

// One option. A flag ("--help") takes no value; a value option takes the next
// word ("-a FILE", "--autoexec FILE") or, in its long form, the text after
// '=' ("--autoexec=FILE"). An option given again runs its `take` again, which
// decides whether the last value wins or each one adds to a list.
struct Option {
    const char* short_name;  // "-a", or null
    const char* long_name;   // "--autoexec", or null
    std::string value_name;  // "FILE" in the help; empty for a flag
    std::string help;        // one line
    // Stores the option; `value` is null for a flag. False: the value is wrong.
    std::function<bool(const char* value)> take;
};

// Parses the options at the front of the command line (vector[0] is the
// program's name). They end at the first word that does not begin with '-',
// or after "--". Returns the index of the first word after them (count when
// there is none), or -1 at a wrong option: an unknown one, a value missing or
// refused, a flag given a value.
int options_parse(int count, const char* const* vector, const std::vector<Option>& options);

// Each option's names and value on a line, its help on the next, indented by a tab.
std::string options_help(const std::vector<Option>& options);

// "first/second/..." from the names of a table of `count` choices.
std::string option_choices(int count, const char* (*name)(int index));
