// Fuzzes the option parser with random argument vectors: the program's own
// options, and a table with a flag, a value option, a repeatable option and
// one with a long name only.
#include <string>
#include <vector>

#include "console/streams.h"
#include "options/options.h"
#include "startup/startup.h"

namespace {

std::vector<Option> other_options(std::vector<std::string>& taken) {
    auto take = [&taken](const char* value) {
        taken.push_back(value == nullptr ? "" : value);
        return value == nullptr || value[0] != '!';
    };
    return {{"-f", "--fast", "", "flag", take},
            {"-n", "--name", "NAME", "value", take},
            {"-d", "--drive", "X=PATH", "repeatable", take},
            {nullptr, "--rows", "N", "long only", take}};
}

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

    StartupSettings settings;
    std::vector<std::string> taken;
    std::vector<Option> options = (data[0] & 1) != 0 ? other_options(taken) : program_options(settings);
    int words_at = options_parse(int(arguments.size()), vector.data(), options);
    if (words_at < -1 || words_at > int(arguments.size())) __builtin_trap();
    if (options_help(options).empty()) __builtin_trap();
    // Nothing is taken that the command line did not hold.
    if (taken.size() > arguments.size()) __builtin_trap();
    return 0;
}
