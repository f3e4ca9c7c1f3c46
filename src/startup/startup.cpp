// Program entry: turns the command line into settings, then either prints the
// usage text or runs the machine, restarting it whenever a full restart is resumed.
#include "startup/startup.h"

#include "bdos/bdos.h"
#include "host/current_directory.h"
#include "host/streams.h"
#include "host/terminal.h"
#include "machine/machine.h"

int help_requested = 0;
const char* autoexec_option = "autoexec.cpm";

const OptionSpec option_table[] = {
    {OPT_INT_OPTIONAL, "-?", nullptr, &help_requested, 1.0f, ""},
    {OPT_INT_OPTIONAL, "--help", nullptr, &help_requested, 1.0f, "print this help"},
    {OPT_STRING, "-a", nullptr, &autoexec_option, 0.0f, ""},
    {OPT_STRING, "--autoexec", "FILE", &autoexec_option, 0.0f, "set autoexec file"},
    {OPT_SET, "-", nullptr, &help_requested, 1.0f, nullptr},
    {OPT_END, nullptr, nullptr, nullptr, 0.0f, nullptr},
};

namespace {

const char TITLE[] = "cpmhost, a CP/M 2.2 simulator, version 0.1";
const char RIGHTS[] = "Copyright (C) 2026 the cpmhost authors";

void print_usage(const char* program_name) {
    out_printf("%s. %s\n", TITLE, RIGHTS);
    out_printf("Usage: %s [options]\n", program_name);
    options_print_help(option_table);
}

}  // namespace

int cpmhost_main(int argc, const char* const* argv) {
    if (options_parse(argc, argv, option_table, ":=#") != 0 || help_requested != 0) {
        print_usage(argc > 0 ? argv[0] : "cpmhost");
        return 0;
    }
    host_get_current_directory(start_directory, PATH_SIZE);

    for (;;) {
        try {
            autoexec_path = autoexec_option;
            err_printf("%s\n%s\n", TITLE, RIGHTS);
            host_console_open();
            cold_boot();
            break;
        } catch (const RestartPoint&) {
            // BIOS BOOT, the both-Ctrl break, "reset" or an illegal call:
            // everything from the start banner on runs again. A key the break
            // check held was typed for the system abandoned, not for the new
            // prompt; keys from a file or pipe are all meant to be read.
            if (host_input_is_terminal()) lookahead_key = 0;
        } catch (const ProcessExit&) {
            break;  // the keyboard input ended
        }
    }
    host_console_close();
    return 0;
}
