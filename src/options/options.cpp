// A table-driven option parser: each OptionSpec says how its option is typed,
// where it stores and what the help listing shows.
#include "options/options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/streams.h"

namespace {

// Longest word of an option file, and how deep option files and option
// strings may nest (a file that names itself must not recurse for ever).
constexpr size_t WORD_BUFFER_SIZE = 256;
constexpr int MAX_NESTING = 16;

char alternative_buffer[256];
int nesting_depth = 0;

int as_int(float value) { return int(value); }

bool begins_with_digit(const char* text) { return std::isdigit(static_cast<unsigned char>(text[0])) != 0; }

// Reads a float as "%f" followed by one character; "50%" means 0.5.
bool read_float(const char* text, float* out) {
    char after = 0;
    int fields = std::sscanf(text, "%f%c", out, &after);
    if (fields < 1) return false;
    if (fields == 2 && after == '%') *out /= 100.0f;
    return true;
}

bool read_int(const char* text, int* out) { return std::sscanf(text, "%d", out) == 1; }

char* heap_copy(const char* text) {
    size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    if (copy != nullptr) std::memcpy(copy, text, length);
    return copy;
}

// Parses `words` as options, as if they were an argument vector of their own.
int parse_words(const std::vector<std::string>& words, const OptionSpec* table, const char* separators) {
    if (nesting_depth >= MAX_NESTING) return 1;
    std::vector<const char*> vector;
    vector.push_back("");  // stands in for the program name
    for (const auto& word : words) vector.push_back(word.c_str());
    vector.push_back(nullptr);
    ++nesting_depth;
    int result = options_parse(int(words.size() + 1), vector.data(), table, separators);
    --nesting_depth;
    return result;
}

// Whitespace-separated words of a file. False when it cannot be opened or a
// word does not fit the word buffer.
bool read_file_words(const char* path, std::vector<std::string>* words) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    bool fits = true;
    std::string word;
    for (int c = std::fgetc(file);; c = std::fgetc(file)) {
        if (c == EOF || std::isspace(c)) {
            if (!word.empty()) words->push_back(word);
            word.clear();
            if (c == EOF) break;
            continue;
        }
        if (word.size() + 1 >= WORD_BUFFER_SIZE) {
            fits = false;
            break;
        }
        word.push_back(char(c));
    }
    std::fclose(file);
    return fits;
}

// Words of an option string: blanks separate, double quotes group.
std::vector<std::string> split_option_string(const char* text) {
    std::vector<std::string> words;
    const char* p = text;
    for (;;) {
        while (*p == ' ') ++p;
        if (*p == '\0') break;
        std::string word;
        if (*p == '"') {
            ++p;
            while (*p != '\0' && *p != '"') word.push_back(*p++);
            if (*p == '"') ++p;
        } else {
            while (*p != '\0' && *p != ' ') word.push_back(*p++);
        }
        words.push_back(word);
    }
    return words;
}

// The index of `argument` among the alternatives, or -1.
int alternative_index(const char* alternatives, const char* argument) {
    for (int k = 0;; ++k) {
        const char* alternative = option_alternative(alternatives, k);
        if (*alternative == '\0') return -1;
        if (std::strcmp(argument, alternative) == 0) return k;
    }
}

// Walks one argument vector; `i` is the position of the option being acted on.
struct ArgumentCursor {
    int count;
    const char* const* vector;
    int i;

    // The option's argument: the rest of the word, else the next word (consumed).
    const char* take(const char* rest) {
        if (*rest != '\0') return rest;
        if (i + 1 < count) return vector[++i];
        return nullptr;
    }
};

template <typename T, typename Read>
int parse_array(ArgumentCursor& cursor, const char* rest, T* elements, int length, Read read) {
    const char* text = rest;
    for (int k = 0; k < length; ++k) {
        if (text == nullptr || *text == '\0') {
            if (cursor.i + 1 >= cursor.count) return 1;
            text = cursor.vector[++cursor.i];
        }
        if (!read(text, &elements[k])) return 1;
        const char* comma = std::strchr(text, ',');
        text = comma != nullptr ? comma + 1 : nullptr;
    }
    return 0;
}

template <typename T, typename Read>
void parse_optional_number(ArgumentCursor& cursor, const char* rest, T* variable, T fallback, Read read) {
    const char* argument = rest;
    bool from_next = false;
    if (*rest == '\0' && cursor.i + 1 < cursor.count) {
        argument = cursor.vector[++cursor.i];
        from_next = true;
    }
    *variable = fallback;
    if (*argument == '\0') return;
    if (!read(argument, variable) && from_next) --cursor.i;  // not a number: an option of its own
}

int parse_choice(ArgumentCursor& cursor, const OptionSpec& entry, const char* rest) {
    int* variable = static_cast<int*>(entry.variable);
    bool optional = entry.type == OPT_CHOICE_OPTIONAL;
    int before = cursor.i;
    const char* argument = cursor.take(rest);
    if (argument == nullptr) {
        if (!optional) return 1;
        argument = "";
    }
    int k = alternative_index(entry.arg_name, argument);
    if (k >= 0) {
        *variable = k;
        return 0;
    }
    if (begins_with_digit(argument) && std::atoi(argument) < as_int(entry.value)) {
        *variable = std::atoi(argument);
        return 0;
    }
    if (!optional) return 1;
    *variable = as_int(entry.value);
    cursor.i = before;  // the argument was not this option's
    return 0;
}

int parse_string_list(const OptionSpec& entry, const char* argument) {
    char*** list = static_cast<char***>(entry.variable);
    size_t used = 0;
    if (*list != nullptr)
        while ((*list)[used] != nullptr) ++used;
    char** grown = static_cast<char**>(std::realloc(*list, (used + 2) * sizeof(char*)));
    if (grown == nullptr) return 1;
    grown[used] = heap_copy(argument);
    grown[used + 1] = nullptr;
    *list = grown;
    return grown[used] == nullptr ? 1 : 0;
}

int parse_macro_choice(const OptionSpec& entry, const char* argument, const OptionSpec* table,
                       const char* separators) {
    const char* const* strings = static_cast<const char* const*>(entry.variable);
    int k = alternative_index(entry.arg_name, argument);
    if (k < 0) {
        if (!begins_with_digit(argument) || std::atoi(argument) >= as_int(entry.value)) return 1;
        k = std::atoi(argument);
    }
    if (k < 0 || strings == nullptr || strings[k] == nullptr) return 1;
    return parse_words(split_option_string(strings[k]), table, separators);
}

// Acts on one matched option. Returns 0, or 1 when the argument list is wrong.
int parse_option(ArgumentCursor& cursor, const OptionSpec& entry, const char* rest, const OptionSpec* table,
                 const char* separators) {
    switch (entry.type) {
        case OPT_SET:
            *static_cast<int*>(entry.variable) = as_int(entry.value);
            return 0;
        case OPT_CHOICE:
        case OPT_CHOICE_OPTIONAL:
            return parse_choice(cursor, entry, rest);
        case OPT_INT_ARRAY:
            return parse_array(cursor, rest, static_cast<int*>(entry.variable), as_int(entry.value), read_int);
        case OPT_FLOAT_ARRAY:
            return parse_array(cursor, rest, static_cast<float*>(entry.variable), as_int(entry.value), read_float);
        case OPT_INT_OPTIONAL:
            parse_optional_number(cursor, rest, static_cast<int*>(entry.variable), as_int(entry.value), read_int);
            return 0;
        case OPT_FLOAT_OPTIONAL:
            parse_optional_number(cursor, rest, static_cast<float*>(entry.variable), entry.value, read_float);
            return 0;
        case OPT_STRING: {
            const char* argument = cursor.take(rest);
            if (argument == nullptr) return 1;
            char* copy = heap_copy(argument);
            if (copy == nullptr) return 1;
            *static_cast<const char**>(entry.variable) = copy;
            return 0;
        }
        case OPT_STRING_LIST: {
            const char* argument = cursor.take(rest);
            return argument == nullptr ? 1 : parse_string_list(entry, argument);
        }
        case OPT_FILE: {
            const char* path = cursor.take(rest);
            if (path == nullptr || *path == '\0') return 1;
            std::vector<std::string> words;
            if (!read_file_words(path, &words)) return 1;
            return parse_words(words, table, separators);
        }
        case OPT_MACRO:
            return parse_words(split_option_string(static_cast<const char*>(entry.variable)), table, separators);
        case OPT_MACRO_CHOICE: {
            const char* argument = cursor.take(rest);
            return argument == nullptr ? 1 : parse_macro_choice(entry, argument, table, separators);
        }
        default:
            return 1;
    }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <typename... Value>
void append_format(std::string& text, const char* format, Value... value) {
    int needed = std::snprintf(nullptr, 0, format, value...);
    if (needed <= 0) return;
    std::vector<char> buffer(size_t(needed) + 1);
    std::snprintf(buffer.data(), buffer.size(), format, value...);
    text.append(buffer.data(), size_t(needed));
}

// The help text is a printf format of the program's own table, given the
// option's current value.
void append_help_text(std::string& text, const OptionSpec& entry) {
    switch (entry.type) {
        case OPT_CHOICE:
        case OPT_CHOICE_OPTIONAL:
            append_format(text, entry.help, option_alternative(entry.arg_name, *static_cast<int*>(entry.variable)));
            break;
        case OPT_INT_ARRAY:
        case OPT_INT_OPTIONAL:
            append_format(text, entry.help, *static_cast<int*>(entry.variable));
            break;
        case OPT_FLOAT_ARRAY:
        case OPT_FLOAT_OPTIONAL:
            append_format(text, entry.help, double(*static_cast<float*>(entry.variable)));
            break;
        case OPT_STRING: {
            const char* value = *static_cast<const char* const*>(entry.variable);
            append_format(text, entry.help, value != nullptr ? value : "");
            break;
        }
        case OPT_MACRO:
            append_format(text, entry.help, static_cast<const char*>(entry.variable));
            break;
        default:
            append_format(text, entry.help);
            break;
    }
}
#pragma GCC diagnostic pop

int append_counted(std::string& text, const std::string& part) {
    text += part;
    return int(part.size());
}

}  // namespace

int option_name_matches(const char* argument, const char* name) {
    if (name == nullptr) return 0;
    size_t length = std::strlen(name);
    if (length == 0) return 1;
    if (std::strncmp(argument, name, length) != 0) return 0;
    // "-a" must not match "-ab": a name ending in a letter needs a non-letter after it.
    if (std::isalpha(static_cast<unsigned char>(name[length - 1])) &&
        std::isalpha(static_cast<unsigned char>(argument[length])))
        return 0;
    return 1;
}

const char* option_alternative(const char* alternatives, int k) {
    if (alternatives == nullptr || k < 0) return "";
    std::snprintf(alternative_buffer, sizeof alternative_buffer, "%s", alternatives);
    char* piece = alternative_buffer;
    for (int skipped = 0; skipped < k; ++skipped) {
        char* slash = std::strchr(piece, '/');
        if (slash == nullptr) return "";
        piece = slash + 1;
    }
    char* slash = std::strchr(piece, '/');
    if (slash != nullptr) *slash = '\0';
    return piece;
}

int options_parse(int count, const char* const* vector, const OptionSpec* table, const char* separators) {
    return options_parse_before_words(count, vector, table, separators, nullptr);
}

int options_parse_before_words(int count, const char* const* vector, const OptionSpec* table,
                               const char* separators, int* words_at) {
    ArgumentCursor cursor{count, vector, 1};
    for (; cursor.i < count; ++cursor.i) {
        const char* argument = vector[cursor.i];
        if (words_at != nullptr && (argument[0] != '-' || std::strcmp(argument, "--") == 0)) {
            *words_at = argument[0] != '-' ? cursor.i : cursor.i + 1;
            return 0;
        }
        const OptionSpec* entry = table;
        while (entry->type != OPT_END && !option_name_matches(argument, entry->name)) ++entry;
        if (entry->type == OPT_END) return 1;

        const char* rest = argument + std::strlen(entry->name);
        if (*rest != '\0' && std::strchr(separators, *rest) != nullptr) ++rest;
        if (parse_option(cursor, *entry, rest, table, separators) != 0) return 1;
    }
    if (words_at != nullptr) *words_at = count;
    return 0;
}

std::string options_help_text(const OptionSpec* table) {
    std::string text;
    int column = 0;
    for (const OptionSpec* entry = table; entry->type != OPT_END; ++entry) {
        if (entry->help == nullptr) continue;
        if (entry->name != nullptr && *entry->name != '\0') {
            if (column != 0) column += append_counted(text, ", ");
            column += append_counted(text, entry->name);
            if (entry->arg_name != nullptr && *entry->arg_name != '\0') {
                switch (entry->type) {
                    case OPT_CHOICE_OPTIONAL:
                    case OPT_INT_OPTIONAL:
                    case OPT_FLOAT_OPTIONAL:
                        column += append_counted(text, std::string(" [") + entry->arg_name + "]");
                        break;
                    case OPT_END:
                    case OPT_SET:
                    case OPT_MACRO:
                        break;
                    default:
                        column += append_counted(text, std::string(" ") + entry->arg_name);
                        break;
                }
            }
        }
        if (*entry->help == '\0') continue;  // the next entry's names join this line
        if (column > 7) text += '\n';
        if (column != 0) text += '\t';
        append_help_text(text, *entry);
        text += '\n';
        column = 0;
    }
    return text;
}

void options_print_help(const OptionSpec* table) {
    std::string text = options_help_text(table);
    out_write(text.data(), text.size());
}
