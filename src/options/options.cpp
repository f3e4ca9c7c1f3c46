// The option parser: each word of the command line up to the first that is no
// option is matched against the table's short and long names.
#include "options/options.h"

#include <cstring>

namespace {

// The option `word` names, and where its "=value" starts (null for none).
const Option* find_option(const std::vector<Option>& options, const char* word, const char** attached) {
    *attached = nullptr;
    for (const Option& option : options) {
        if (option.short_name != nullptr && std::strcmp(word, option.short_name) == 0) return &option;
        if (option.long_name == nullptr) continue;
        size_t length = std::strlen(option.long_name);
        // The long name need only begin the word; the character after it decides. For
        // "--autoexec", "--autoexec=FILE" matches with the value at FILE, while "--autoexecute"
        // falls through to the next option.
        if (std::strncmp(word, option.long_name, length) != 0) continue;
        if (word[length] == '\0') return &option;
        if (word[length] == '=') {
            *attached = word + length + 1;
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

int options_parse(int count, const char* const* vector, const std::vector<Option>& options) {
    for (int i = 1; i < count; ++i) {
        const char* word = vector[i];
        if (word[0] != '-') return i;
        if (std::strcmp(word, "--") == 0) return i + 1;
        const char* value = nullptr;
        const Option* option = find_option(options, word, &value);
        if (option == nullptr) return -1;
        bool is_flag = option->value_name.empty();
        // Tests the pointer, not the text: "--help=" carries an empty but non-null value and is
        // refused too.
        if (is_flag && value != nullptr) return -1;
        if (!is_flag && value == nullptr) {
            if (i + 1 >= count) return -1;
            // The next word is the value even when it begins with '-': "-a --help" hands "--help"
            // to -a. The increment keeps the loop from reading it as an option.
            value = vector[++i];
        }
        // Options take effect as they are met, so those before a wrong word have already been
        // stored when -1 is returned.
        if (!option->take(value)) return -1;
    }
    return count;
}

std::string options_help(const std::vector<Option>& options) {
    std::string text;
    for (const Option& option : options) {
        std::string names;
        for (const char* name : {option.short_name, option.long_name}) {
            if (name == nullptr) continue;
            // The comma goes in only before a second name, so an option with one null name shows
            // the other alone.
            if (!names.empty()) names += ", ";
            names += name;
        }
        if (!option.value_name.empty()) names += " " + option.value_name;
        text += names + "\n\t" + option.help + "\n";
    }
    return text;
}

std::string option_choices(int count, const char* (*name)(int index)) {
    std::string choices;
    for (int i = 0; i < count; ++i) {
        if (i > 0) choices += "/";
        choices += name(i);
    }
    return choices;
}
