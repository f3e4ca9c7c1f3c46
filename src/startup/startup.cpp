// Program entry: turns the command line into settings, then either prints the
// usage text or runs the machine, restarting it whenever a full restart is resumed.
#include "startup/startup.h"

#include <climits>
#include <cstdlib>
#include <string>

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

namespace {

const char DEFAULT_SCRIPT[] = "autoexec.cpm";
constexpr int FREQ_NOT_GIVEN = INT_MIN;

}  // namespace

int help_requested = 0;
int bad_option = 0;
const char* autoexec_option = DEFAULT_SCRIPT;
int full_speed_option = 0;
int freq_option = FREQ_NOT_GIVEN;
int terminal_option = 0;
int keys_option = 0;

const OptionSpec option_table[] = {
    {OPT_INT_OPTIONAL, "-?", nullptr, &help_requested, 1.0f, ""},
    {OPT_INT_OPTIONAL, "--help", nullptr, &help_requested, 1.0f, "print this help"},
    {OPT_STRING, "-a", nullptr, &autoexec_option, 0.0f, ""},
    {OPT_STRING, "--autoexec", "FILE", &autoexec_option, 0.0f, "set autoexec file"},
    {OPT_SET, "-f", nullptr, &full_speed_option, 1.0f, ""},
    {OPT_SET, "--full-speed", nullptr, &full_speed_option, 1.0f,
     "run the Z80 as fast as the host allows (also CPMHOST_FULL_SPEED)"},
    {OPT_INT_ARRAY, "--freq", "KHZ", &freq_option, 1.0f,
     "the emulated clock in kHz, 1 to 100000000 (10000; a COMMAND runs at full speed without it)"},
    {OPT_CHOICE, "-t", TERMINAL_NAMES, &terminal_option, 0.0f, ""},
    {OPT_CHOICE, "--terminal", TERMINAL_NAMES, &terminal_option, 0.0f,
     "the terminal the console acts as (%s; also CPMHOST_TERMINAL)"},
    {OPT_CHOICE, "-k", KEY_MAP_NAMES, &keys_option, 0.0f, ""},
    {OPT_CHOICE, "--keys", KEY_MAP_NAMES, &keys_option, 0.0f,
     "what cursor, editing and function keys give (%s; also CPMHOST_KEYS)"},
    {OPT_SET, "-", nullptr, &bad_option, 1.0f, nullptr},
    {OPT_END, nullptr, nullptr, nullptr, 0.0f, nullptr},
};

namespace {

const char PRINTER_VARIABLE[] = "CPMHOST_PRINTER";
const char TITLE[] = "cpmhost, a CP/M 2.2 simulator, version 0.1";
const char RIGHTS[] = "Copyright (C) 2026 the cpmhost authors";

const char COMMAND_HELP[] =
    "COMMAND and its WORDs, joined by blanks, run as if typed at the first prompt (after the\n"
    "script that -a names; autoexec.cpm is not run then); cpmhost ends when they and any batch\n"
    "they started are done. Exit status: 0 all went well, 1 a program reported failure, 2 bad\n"
    "usage, 3 a command not found or too large, 4 a program stopped, 5 a batch ended by an error.\n";
const char ENVIRONMENT_HELP[] =
    "Environment: CPMHOST_TERMINAL and CPMHOST_KEYS as -t and -k; CPMHOST_PRINTER names the file\n"
    "the printer appends to; CPMHOST_FULL_SPEED=1 starts at full speed (Ctrl-^ switches it).\n";
const char COMMAND_TOO_LONG[] = "The command is longer than %zu characters\n";

std::string usage_text(const char* program_name) {
    std::string text = std::string(TITLE) + ". " + RIGHTS + "\n";
    text += std::string("Usage: ") + program_name + " [options] [COMMAND [WORD]...]\n";
    text += options_help_text(option_table);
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

// The options that decide how the run goes, once the words are known.
bool options_fit(bool command_given) {
    if (freq_option != FREQ_NOT_GIVEN) {
        if (freq_option < MIN_FREQ_KHZ || freq_option > MAX_FREQ_KHZ) return false;
        freq_khz = freq_option;
    }
    // A command from a shell script or a Makefile wants its result, not the
    // pace of a 10 MHz machine.
    if (full_speed_option != 0 || (command_given && freq_option == FREQ_NOT_GIVEN)) host_full_speed_set(true);
    return true;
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

// The option table stores the choices' indexes; the terminal and the key map
// take them by the same order.
void apply_console_choices() {
    console_set_terminal(terminal_option);
    host_set_key_map(keys_option);
    const char* printer = std::getenv(PRINTER_VARIABLE);
    if (printer != nullptr && printer[0] != '\0' && !host_printer_open(printer)) {
        err_printf("The printer file %s cannot be opened; printed output is dropped\n", printer);
    }
}

}  // namespace

int cpmhost_main(int argc, const char* const* argv) {
    choice_from_environment("CPMHOST_TERMINAL", find_terminal, &terminal_option);
    choice_from_environment("CPMHOST_KEYS", find_key_map, &keys_option);
    const char* program_name = argc > 0 ? argv[0] : "cpmhost";
    int words_at = argc;
    bool parsed = options_parse_before_words(argc, argv, option_table, ":=#", &words_at) == 0;
    if (parsed && help_requested != 0) {
        std::string usage = usage_text(program_name);
        out_write(usage.data(), usage.size());
        return EXIT_ALL_DONE;
    }
    bool command_given = words_at < argc;
    std::string command = command_from_words(argc, argv, words_at);
    if (!parsed || bad_option != 0 || !options_fit(command_given)) {
        std::string usage = usage_text(program_name);
        err_write(usage.data(), usage.size());
        return EXIT_USAGE;
    }
    if (command.size() > SHELL_COMMAND_MAX) {
        err_printf(COMMAND_TOO_LONG, SHELL_COMMAND_MAX);
        return EXIT_USAGE;
    }
    // With a command of its own, the run is the command: the default script
    // would add lines nobody asked for.
    const char* script = command_given && autoexec_option == DEFAULT_SCRIPT ? nullptr : autoexec_option;
    ccp_set_shell_command(command_given, command);
    exit_status = EXIT_ALL_DONE;
    host_get_current_directory(&start_directory);
    // Programs never reach the script, also before it exists: one that made
    // it would have its lines run as the user's at the next restart.
    host_guard_file(script);
    apply_console_choices();

    bool rewind_script = true;
    bool typed_exit = false;
    for (;;) {
        try {
            if (rewind_script) autoexec_path = script;
            err_printf("%s\n%s\n", TITLE, RIGHTS);
            host_console_open();
            cold_boot();
        } catch (const RestartPoint&) {
            // BIOS BOOT, the both-Ctrl break, "reset" or an illegal call:
            // everything from the start banner on runs again. The break and a
            // typed "reset" start the script again; a restart that a line of
            // the script itself asked for goes on with its next line, or the
            // script would ask for it again for ever.
            rewind_script = break_requested != 0 || ccp_restart_rewinds_script();
            break_requested = 0;
            // A key the break check held was typed for the system abandoned,
            // not for the new prompt; keys from a file or pipe are all meant
            // to be read.
            if (host_input_is_terminal()) lookahead_key = 0;
            // The banner is drawn plainly: no attribute, insert mode or scroll
            // region the program left is still on for it.
            console_restart();
            // The banner starts a row of its own, also after a break in the
            // middle of a line.
            if (screen_present(screen) && screen.x != 0) err_write("\n", 1);
            console.column = 0;
            console.line_open = false;
        } catch (const ProcessExit& end) {
            // "exit", the end of the keyboard input, or the command's run is over.
            typed_exit = end.exit_command && command_line_source() == LineSource::keyboard &&
                         host_input_is_terminal();
            break;
        }
    }
    host_console_close();
    // "exit" typed at a terminal ends a session, not a build step.
    return typed_exit ? EXIT_ALL_DONE : exit_status;
}
