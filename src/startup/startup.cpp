// Program entry: turns the command line into settings, then either prints the
// usage text or runs the machine, restarting it whenever a full restart is resumed.
#include "startup/startup.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "bdos/bdos.h"
#include "ccp/ccp.h"
#include "console/console.h"
#include "console/screen.h"
#include "host/current_directory.h"
#include "host/guarded_file.h"
#include "host/key_map.h"
#include "host/key_state.h"
#include "host/printer.h"
#include "console/streams.h"
#include "host/terminal.h"
#include "machine/machine.h"
#include "startup/drive_options.h"

namespace {

constexpr char DEFAULT_SCRIPT[] = "autoexec.cpm";
constexpr char PRINTER_VARIABLE[] = "CPMHOST_PRINTER";
constexpr char ROWS_VARIABLE[] = "CPMHOST_ROWS";
constexpr char TITLE[] = "cpmhost, a CP/M 2.2 simulator, version 0.1";
constexpr char RIGHTS[] = "Copyright (C) 2026 the cpmhost authors";

constexpr char COMMAND_HELP[] =
    "COMMAND and its WORDs, joined by blanks, run as if typed at the first prompt (after the\n"
    "script that -a names; autoexec.cpm is not run then); cpmhost ends when they and any batch\n"
    "they started are done. Exit status: 0 all went well, 1 a program reported failure, 2 bad\n"
    "usage, 3 a command not found or too large, 4 a program stopped, 5 a batch ended by an error.\n";
constexpr char ENVIRONMENT_HELP[] =
    "Environment: CPMHOST_TERMINAL, CPMHOST_KEYS, CPMHOST_ROWS and CPMHOST_BACKSPACE as -t, -k,\n"
    "--rows and --backspace; CPMHOST_PRINTER names the file the printer appends to;\n"
    "CPMHOST_FULL_SPEED=1 starts at full speed (Ctrl-^ switches it).\n";
constexpr char COMMAND_TOO_LONG[] = "The command is longer than %zu characters\n";

std::string usage_text(const char* program_name, StartupSettings& settings) {
    std::string text = std::string(TITLE) + ". " + RIGHTS + "\n";
    text += std::string("Usage: ") + program_name + " [options] [COMMAND [WORD]...]\n";
    text += options_help(program_options(settings));
    text += COMMAND_HELP;
    text += ENVIRONMENT_HELP;
    return text;
}

// The words after the options, joined by single blanks, are one command line.
std::string command_from_words(int argc, const char* const* argv, int first) {
    std::string line;
    for (int i = first; i < argc; ++i) {
        if (i > first) line += ' ';
        line += argv[i];
    }
    return line;
}

// The clock and the pace of the run, once the words are known.
void apply_speed(Machine& machine, const StartupSettings& settings, bool command_given) {
    if (settings.freq_khz != 0) machine.freq_khz = settings.freq_khz;
    // A command from a shell script or a Makefile wants its result, not the
    // pace of a 10 MHz machine.
    if (settings.full_speed || (command_given && settings.freq_khz == 0)) host_full_speed_set(true);
}

// An option that picks one of a table's entries by its name, in any case.
Option choice_option(const char* short_name, const char* long_name, int count, const char* (*name)(int),
                     int (*find)(const char*), int& choice, const std::string& help) {
    return {short_name, long_name, option_choices(count, name), help, [find, &choice](const char* value) {
                int found = find(value);
                if (found >= 0) choice = found;
                return found >= 0;
            }};
}

// A whole decimal number from MIN_FREQ_KHZ to MAX_FREQ_KHZ.
bool take_freq(const char* value, int32_t* khz) {
    char* end = nullptr;
    long number = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || number < MIN_FREQ_KHZ || number > MAX_FREQ_KHZ) return false;
    *khz = int32_t(number);
    return true;
}

// A whole decimal number from 1 to MAX_SCREEN_ROWS.
bool take_rows(const char* value, int* rows) {
    char* end = nullptr;
    long number = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || number < 1 || number > MAX_SCREEN_ROWS) return false;
    *rows = int(number);
    return true;
}

// A height from the environment is the default that --rows may change; one
// that is not a number from 1 to 200 is reported and left out.
void rows_from_environment(int* rows) {
    const char* value = std::getenv(ROWS_VARIABLE);
    if (value == nullptr || value[0] == '\0') return;
    if (!take_rows(value, rows)) {
        err_printf("%s=%s is not a height from 1 to %d; it is left out\n", ROWS_VARIABLE, value,
                   MAX_SCREEN_ROWS);
    }
}

// A choice from the environment is the default that the options may change;
// an unknown name there is reported and leaves the default.
void choice_from_environment(const char* variable, int (*find)(const char* name), int* choice) {
    const char* value = std::getenv(variable);
    if (value == nullptr || value[0] == '\0') return;
    int found = find(value);
    if (found < 0) {
        err_printf("%s=%s is not known; it is left out\n", variable, value);
        return;
    }
    *choice = found;
}

void apply_console_choices(Console& console, const StartupSettings& settings) {
    console_set_rows(console, settings.rows);
    console_set_terminal(console, settings.terminal);
    console_set_backspace(settings.backspace);
    host_set_key_map(settings.keys);
    const char* printer = std::getenv(PRINTER_VARIABLE);
    if (printer == nullptr || printer[0] == '\0') return;
    switch (host_printer_open(printer)) {
    case PrinterOpen::opened:
    case PrinterOpen::waiting:  // a FIFO whose reader is still to come: not ready till then
        break;
    case PrinterOpen::not_a_file:
        err_printf("The printer %s is no file, FIFO or device; printed output is dropped\n", printer);
        break;
    case PrinterOpen::failed:
        err_printf("The printer file %s cannot be opened; printed output is dropped\n", printer);
        break;
    }
}

}  // namespace

std::vector<Option> program_options(StartupSettings& settings) {
    return {
        {"-?", "--help", "", "print this help",
         [&settings](const char*) {
             settings.help = true;
             return true;
         }},
        {"-a", "--autoexec", "FILE",
         "the command script run at start (" + settings.script.value_or(DEFAULT_SCRIPT) + ")",
         [&settings](const char* value) {
             settings.script = value;
             return true;
         }},
        {"-f", "--full-speed", "", "run the Z80 as fast as the host allows (also CPMHOST_FULL_SPEED)",
         [&settings](const char*) {
             settings.full_speed = true;
             return true;
         }},
        {nullptr, "--freq", "KHZ",
         "the emulated clock in kHz, 1 to 100000000 (10000; a COMMAND runs at full speed without it)",
         [&settings](const char* value) { return take_freq(value, &settings.freq_khz); }},
        {"-d", "--drive", "X=PATH",
         "drive X (A to P) is directory PATH, or with PATH = FILE:FORMAT[:ro] a disk image (also CPMHOST_DRIVE_X)",
         [&settings](const char* value) {
             settings.drives.push_back(value);
             return true;
         }},
        choice_option("-t", "--terminal", TERMINAL_COUNT, terminal_name, find_terminal, settings.terminal,
                      std::string("the terminal the console acts as (") + terminal_name(settings.terminal) +
                          "; also CPMHOST_TERMINAL)"),
        choice_option("-k", "--keys", KEY_MAP_COUNT, key_map_name, find_key_map, settings.keys,
                      std::string("what cursor, editing and function keys give (") +
                          key_map_name(settings.keys) + "; also CPMHOST_KEYS)"),
        choice_option(nullptr, "--backspace", BACKSPACE_COUNT, backspace_name, find_backspace,
                      settings.backspace,
                      std::string("what the Backspace key gives (") + backspace_name(settings.backspace) +
                          "; also CPMHOST_BACKSPACE)"),
        {nullptr, "--rows", "N", "the screen's height, 1 to 200 (24, 25 for pc; also CPMHOST_ROWS)",
         [&settings](const char* value) { return take_rows(value, &settings.rows); }},
    };
}

int cpmhost_main(int argc, const char* const* argv) {
    // The run's machine and its console.
    Machine machine;
    Console console(machine);
    return cpmhost_main(machine, console, argc, argv);
}

int cpmhost_main(Machine& machine, Console& console, int argc, const char* const* argv) {
    // The run's other records: the console's screen, which both standard
    // streams draw on, the BDOS that serves the machine and the console, and
    // the command processor.
    StreamsOnScreen streams(console.screen);
    Bdos bdos(machine, console);
    CommandProcessor ccp;
    StartupSettings settings;
    choice_from_environment("CPMHOST_TERMINAL", find_terminal, &settings.terminal);
    choice_from_environment("CPMHOST_KEYS", find_key_map, &settings.keys);
    rows_from_environment(&settings.rows);
    choice_from_environment("CPMHOST_BACKSPACE", find_backspace, &settings.backspace);
    const char* program_name = argc > 0 ? argv[0] : "cpmhost";
    int words_at = options_parse(argc, argv, program_options(settings));
    if (words_at >= 0 && settings.help) {
        std::string usage = usage_text(program_name, settings);
        out_write(usage.data(), usage.size());
        return EXIT_ALL_DONE;
    }
    if (words_at < 0) {
        std::string usage = usage_text(program_name, settings);
        err_write(usage.data(), usage.size());
        return EXIT_USAGE;
    }
    bool command_given = words_at < argc;
    std::string command = command_from_words(argc, argv, words_at);
    if (command.size() > COMMAND_LINE_MAX) {
        err_printf(COMMAND_TOO_LONG, size_t(COMMAND_LINE_MAX));
        return EXIT_USAGE;
    }
    apply_speed(machine, settings, command_given);
    // With a command of its own, the run is the command: the default script
    // would add lines nobody asked for.
    std::string script_name = settings.script.value_or(DEFAULT_SCRIPT);
    const char* script = command_given && !settings.script ? nullptr : script_name.c_str();
    ccp_set_shell_command(ccp, command_given, command);
    machine.exit_status = EXIT_ALL_DONE;
    host_get_current_directory(&machine.start_directory);
    if (!lay_out_drives(bdos.drives, settings.drives)) return EXIT_USAGE;
    // Programs never reach the script, also before it exists, nor the start
    // directory's autoexec.cpm when a command or another script keeps it from
    // running this time: one that made it would have its lines run as the
    // user's at the next restart or the next session here.
    host_guard_file(script_name.c_str());
    if (settings.script) host_guard_also(DEFAULT_SCRIPT);
    apply_console_choices(console, settings);

    bool rewind_script = true;
    bool typed_exit = false;
    for (;;) {
        try {
            if (rewind_script) ccp.autoexec_path = script;
            err_printf("%s\n%s\n", TITLE, RIGHTS);
            host_console_open();
            cold_boot(ccp, bdos);
        } catch (const RestartPoint&) {
            // BIOS BOOT, the break (Ctrl-]), "reset" or an illegal call:
            // everything from the start banner on runs again. The break and a
            // typed "reset" start the script again; a restart that a line of
            // the script itself asked for goes on with its next line, or the
            // script would ask for it again for ever.
            bool broke_off = console.break_requested;
            // What the user broke off did not end normally.
            if (broke_off) note_failure(machine, EXIT_STOPPED);
            rewind_script = broke_off || ccp_restart_rewinds_script(ccp);
            console.break_requested = false;
            // A key the break check held was typed for the system abandoned,
            // not for the new prompt; keys from a file or pipe are all meant
            // to be read.
            if (host_input_is_terminal()) bdos.lookahead_key = 0;
            // The banner is drawn plainly: no attribute, insert mode or scroll
            // region the program left is still on for it.
            console_restart(console);
            // After the break the banner comes on a clear screen, not over
            // the abandoned program's picture; after other restarts it
            // starts a row of its own, also in the middle of a line.
            if (broke_off) {
                screen_act(console.screen, {ScreenOp::Clear});
            } else if (screen_present(console.screen) && console.screen.x != 0) {
                err_write("\n", 1);
            }
            console.column = 0;
            console.line_open = false;
        } catch (const ProcessExit& end) {
            // "exit", the end of the keyboard input, or the command's run is over.
            typed_exit = end.exit_command && command_line_source(ccp) == LineSource::keyboard &&
                         host_input_is_terminal();
            break;
        }
    }
    ccp.reset();  // the script, when the run ended inside it
    host_console_close();
    // "exit" typed at a terminal ends a session, not a build step.
    return typed_exit ? EXIT_ALL_DONE : machine.exit_status;
}
