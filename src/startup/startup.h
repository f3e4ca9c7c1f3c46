// Program entry: the start-up and restart sequence.
#pragma once
#include "options/options.h"

extern int help_requested;
extern int bad_option;  // an argument beginning with "-" that no option knows
extern const char* autoexec_option;
extern int full_speed_option;
extern int freq_option;
extern int terminal_option;  // index of the terminal personality
extern int keys_option;      // index of the key map
extern const OptionSpec option_table[];

// The whole program: parses the options, then runs the machine until "exit".
int cpmhost_main(int argc, const char* const* argv);
