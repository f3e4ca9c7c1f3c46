// Program entry: turns the command line into settings, then either prints the
// usage text or runs the machine, restarting it whenever a full restart is resumed.
#include "startup/startup.h"

#include <cstdlib>

#include "bdos/bdos.h"
#include "ccp/ccp.h"
#include "console/console.h"
#include "console/screen.h"
#include "host/current_directory.h"
#include "host/guarded_file.h"
#include "host/key_map.h"
#include "host/printer.h"
#include "console/streams.h"
#include "host/terminal.h"
#include "machine/machine.h"

int help_requested = 0;
const char* autoexec_option = "autoexec.cpm";
int terminal_option = 0;
int keys_option = 0;

const OptionSpec option_table[] = {
    {OPT_INT_OPTIONAL, "-?", nullptr, &help_requested, 1.0f, ""},
    {OPT_INT_OPTIONAL, "--help", nullptr, &help_requested, 1.0f, "print this help"},
    {OPT_STRING, "-a", nullptr, &autoexec_option, 0.0f, ""},
    {OPT_STRING, "--autoexec", "FILE", &autoexec_option, 0.0f, "set autoexec file"},
    {OPT_CHOICE, "-t", TERMINAL_NAMES, &terminal_option, 0.0f, ""},
    {OPT_CHOICE, "--terminal", TERMINAL_NAMES, &terminal_option, 0.0f,
     "the terminal the console acts as (%s; also CPMHOST_TERMINAL)"},
    {OPT_CHOICE, "-k", KEY_MAP_NAMES, &keys_option, 0.0f, ""},
    {OPT_CHOICE, "--keys", KEY_MAP_NAMES, &keys_option, 0.0f,
     "what cursor, editing and function keys give (%s; also CPMHOST_KEYS)"},
    {OPT_SET, "-", nullptr, &help_requested, 1.0f, nullptr},
    {OPT_END, nullptr, nullptr, nullptr, 0.0f, nullptr},
};

namespace {

const char PRINTER_VARIABLE[] = "CPMHOST_PRINTER";
const char TITLE[] = "cpmhost, a CP/M 2.2 simulator, version 0.1";
const char RIGHTS[] = "Copyright (C) 2026 the cpmhost authors";

const char ENVIRONMENT_HELP[] =
    "Environment: CPMHOST_TERMINAL and CPMHOST_KEYS as -t and -k; CPMHOST_PRINTER names the file\n"
    "the printer appends to; CPMHOST_FULL_SPEED=1 starts at full speed (Ctrl-^ switches it).\n";

void print_usage(const char* program_name) {
    out_printf("%s. %s\n", TITLE, RIGHTS);
    out_printf("Usage: %s [options]\n", program_name);
    options_print_help(option_table);
    out_printf("%s", ENVIRONMENT_HELP);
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
    if (options_parse(argc, argv, option_table, ":=#") != 0 || help_requested != 0) {
        print_usage(argc > 0 ? argv[0] : "cpmhost");
        return 0;
    }
    host_get_current_directory(&start_directory);
    // Programs never reach the script, also before it exists: one that made
    // it would have its lines run as the user's at the next restart.
    host_guard_file(autoexec_option);
    apply_console_choices();

    for (;;) {
        try {
            autoexec_path = autoexec_option;
            err_printf("%s\n%s\n", TITLE, RIGHTS);
            host_console_open();
            cold_boot();
        } catch (const RestartPoint&) {
            // BIOS BOOT, the both-Ctrl break, "reset" or an illegal call:
            // everything from the start banner on runs again. A key the break
            // check held was typed for the system abandoned, not for the new
            // prompt; keys from a file or pipe are all meant to be read.
            if (host_input_is_terminal()) lookahead_key = 0;
            // The banner is drawn plainly: no attribute, insert mode or scroll
            // region the program left is still on for it.
            console_restart();
            // The banner starts a row of its own, also after a break in the
            // middle of a line.
            if (screen_present(screen) && screen.x != 0) err_write("\n", 1);
            console.column = 0;
            console.line_open = false;
        } catch (const ProcessExit&) {
            break;  // the keyboard input ended
        }
    }
    host_console_close();
    return 0;
}
