// A small table-driven command-line option parser.
#pragma once
#include <cstdint>
#include <string>

enum OptionType : int32_t {
    OPT_END = 0,              // ends the table
    OPT_SET = 1,              // int := value
    OPT_CHOICE = 2,           // int := index of the alternative, or a number below value
    OPT_CHOICE_OPTIONAL = 3,  // as OPT_CHOICE; without a match int := value
    OPT_INT_ARRAY = 4,        // int[value] from a comma list
    OPT_INT_OPTIONAL = 5,     // int := value, then the number given
    OPT_FLOAT_ARRAY = 6,      // float[value] from a comma list
    OPT_FLOAT_OPTIONAL = 7,   // float := value, then the number given
    OPT_STRING = 8,           // char* := heap copy of the argument
    OPT_STRING_LIST = 9,      // appends a heap copy to a null-terminated char* array
    OPT_FILE = 10,            // parses the words of the named file as options
    OPT_MACRO = 11,           // parses the words of the string in `variable`
    OPT_MACRO_CHOICE = 12,    // parses one string of the array at `variable`
};

struct OptionSpec {
    int32_t type;
    const char* name;      // as typed; "" matches every argument, null none
    const char* arg_name;  // argument name in the help; for choices the "/" list
    void* variable;        // where the option stores; for OPT_MACRO the string
    float value;           // default, limit or count, by type
    const char* help;      // printf format; null hides the entry, "" joins lines
};

int options_parse(int count, const char* const* vector, const OptionSpec* table,
                  const char* separators);
// The same, stopping at the first argument that is no option (it does not
// begin with "-"), or after "--": its index goes to `words_at` (count when
// every argument was an option). With a null `words_at`, as options_parse.
int options_parse_before_words(int count, const char* const* vector, const OptionSpec* table,
                               const char* separators, int* words_at);
// The help listing of a table; options_print_help writes it to standard output.
std::string options_help_text(const OptionSpec* table);
void options_print_help(const OptionSpec* table);
int option_name_matches(const char* argument, const char* name);
const char* option_alternative(const char* alternatives, int k);
