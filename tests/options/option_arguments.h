// Runs the option parser over an argument list as main would get it.
#pragma once
#include <string>
#include <vector>

#include "options/options.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

inline int parse(const std::vector<std::string>& arguments, const OptionSpec* table) {
    std::vector<const char*> vector{"cpmhost"};
    for (const auto& argument : arguments) vector.push_back(argument.c_str());
    vector.push_back(nullptr);
    // A string option stores a new copy and never releases the one it replaces
    // (it may be a constant), so the copies of these calls are not leaks.
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    int result = options_parse(int(arguments.size() + 1), vector.data(), table, ":=#");
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    return result;
}
