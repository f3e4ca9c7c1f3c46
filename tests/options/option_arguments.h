// Runs the option parser over an argument list as main would get it.
#pragma once
#include <string>
#include <vector>

#include "options/options.h"

// The index of the first word after the options, or -1 for a wrong option.
inline int parse(const std::vector<std::string>& arguments, const std::vector<Option>& options) {
    std::vector<const char*> vector{"cpmhost"};
    for (const auto& argument : arguments) vector.push_back(argument.c_str());
    vector.push_back(nullptr);
    return options_parse(int(arguments.size() + 1), vector.data(), options);
}
