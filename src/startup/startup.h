// Program entry: the start-up and restart sequence.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "options/options.h"

// What the environment and the command line chose: a fresh record for each run of main.
struct StartupSettings {
    bool help = false;
    std::optional<std::string> script;  // -a FILE; without it autoexec.cpm, or none with a COMMAND
    bool full_speed = false;
    int32_t freq_khz = 0;             // --freq; 0 when not given
    int terminal = TERMINAL_AUTO;     // index of the terminal personality
    int keys = 0;                     // index of the key map
    int rows = 0;                     // --rows; 0 for each terminal's own height
    int backspace = 0;                // index of what the Backspace key gives
    std::vector<std::string> drives;  // each -d X=PATH, in order
};

// The program's options, storing into `settings`; their help names its
// current choices.
std::vector<Option> program_options(StartupSettings& settings);

// The whole program: parses the options, then runs the machine until "exit".
int cpmhost_main(int argc, const char* const* argv);
// The same on a machine and its console that the caller made, and may look
// at after the run.
struct Machine;
int cpmhost_main(Machine& machine, Console& console, int argc, const char* const* argv);
