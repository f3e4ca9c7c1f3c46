// Fuzzes the option parser with random argument vectors: the program's own
// table, and a table with every option type (option files, strings, lists).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/streams.h"
#include "options/options.h"
#include "startup/startup.h"

namespace {

int flag, choice, ints[3], optional_int;
float floats[2], optional_float;
const char* text;
char** list;
const char* const PRESETS[] = {"-f --int 2", "\"--text=a b\"", nullptr};

const OptionSpec every_type[] = {
    {OPT_SET, "-f", nullptr, &flag, 1.0f, "flag"},
    {OPT_CHOICE, "--mode", "off/on/auto", &choice, 10.0f, "%s"},
    {OPT_CHOICE_OPTIONAL, "--opt", "low/high", &choice, 2.0f, "%s"},
    {OPT_INT_ARRAY, "--ints", "N,N,N", ints, 3.0f, "%d"},
    {OPT_INT_OPTIONAL, "--int", "N", &optional_int, 4.0f, "%d"},
    {OPT_FLOAT_ARRAY, "--floats", "F,F", floats, 2.0f, "%f"},
    {OPT_FLOAT_OPTIONAL, "--float", "F", &optional_float, 1.5f, "%f"},
    {OPT_STRING, "--text", "TEXT", &text, 0.0f, "%s"},
    {OPT_STRING_LIST, "--add", "ITEM", &list, 0.0f, "add"},
    {OPT_FILE, "--file", "PATH", nullptr, 0.0f, "file"},
    {OPT_MACRO, "--macro", nullptr, const_cast<char*>("-f \"--text=x y\" --int"), 0.0f, "%s"},
    {OPT_MACRO_CHOICE, "--preset", "quick/slow", const_cast<const char**>(PRESETS), 2.0f, "preset"},
    {OPT_END, nullptr, nullptr, nullptr, 0.0f, nullptr},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Arguments are separated by NUL bytes; the first byte picks the table.
    if (size == 0) return 0;
    std::vector<std::string> arguments{"cpmhost"};
    std::string current;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(char(data[i]));
        }
    }
    arguments.push_back(current);
    std::vector<const char*> vector;
    for (const auto& argument : arguments) vector.push_back(argument.c_str());
    vector.push_back(nullptr);

    const OptionSpec* table = (data[0] & 1) != 0 ? every_type : option_table;
    const char* const DEFAULT_AUTOEXEC = autoexec_option;
    streams_capture_start();
    options_parse(int(arguments.size()), vector.data(), table, ":=#");
    options_print_help(table);
    streams_capture_stop();

    // The parser never releases a string it replaces (an earlier value may be
    // a constant); release the final ones here so memory stays bounded.
    if (autoexec_option != DEFAULT_AUTOEXEC) std::free(const_cast<char*>(autoexec_option));
    autoexec_option = DEFAULT_AUTOEXEC;
    std::free(const_cast<char*>(text));
    text = nullptr;
    for (char** item = list; item != nullptr && *item != nullptr; ++item) std::free(*item);
    std::free(list);
    list = nullptr;
    return 0;
}
