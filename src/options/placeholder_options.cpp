/*
 * Option functions that ignore their arguments: parsing and matching give 0, help prints nothing.
 */
#include "options/options.h"
int options_parse(int, const char* const*, const OptionSpec*, const char*) { return 0; }
void options_print_help(const OptionSpec*) {}
int option_name_matches(const char*, const char*) { return 0; }
const char* option_alternative(const char*, int) { return ""; }
