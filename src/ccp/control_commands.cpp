// Controls of the simulator: help, reset, tpa, bflg, exit, freq.
#include "bdos/bdos.h"
#include "ccp/ccp.h"
#include "ccp/commands.h"
#include "console/console.h"
#include "host/clock.h"
#include "console/streams.h"
#include "machine/machine.h"

void command_help(CommandProcessor&, Bdos& bdos, const CommandArgument&) {
    // One listing on one stream, the bdos.console.
    ccp_print(bdos, "Available commands:");
    console_new_line(bdos, 0);
    for (const Command& command : command_table) {
        ccp_print(bdos, command.name);
        console_new_line(bdos, 0);
    }
}

void command_reset(CommandProcessor&, Bdos&, const CommandArgument&) {
    host_sleep_ms(100);
    resume_restart_point();
}

// Runs the program still in memory at 0x0100 again, with a new tail.
void command_tpa(CommandProcessor&, Bdos& bdos, const CommandArgument& argument) {
    start_program(bdos, argument.tail);
}

void command_bflg(CommandProcessor&, Bdos& bdos, const CommandArgument& argument) {
    int32_t value = 0;
    parse_decimal(argument.text, &value);
    bdos.machine.trace_setting = uint8_t(value);
}

// The process ends as at the end of the keyboard input.
void command_exit(CommandProcessor&, Bdos&, const CommandArgument&) { throw ProcessExit{true}; }

void command_freq(CommandProcessor&, Bdos& bdos, const CommandArgument& argument) {
    Machine& machine = bdos.machine;
    if (argument.text[0] != '\0') {
        int32_t value = 0;
        parse_decimal(argument.text, &value);
        if (value >= MIN_FREQ_KHZ && value <= MAX_FREQ_KHZ) {
            machine.freq_khz = value;
        } else {
            err_printf("Frequency %dkHz refused: it must be from %d to %dkHz\n", value, MIN_FREQ_KHZ,
                       MAX_FREQ_KHZ);
        }
    }
    err_printf("Requested frequency: %dkHz\n", machine.freq_khz);
    if (machine.run_ms != 0) {
        using Figure = unsigned long long;
        // From the microseconds: a run of a millisecond and a half is not taken for one of one.
        uint64_t khz = machine.run_us != 0 ? machine.run_tstates / machine.run_us * 1000 +
                                                 machine.run_tstates % machine.run_us * 1000 / machine.run_us
                                           : machine.run_tstates / machine.run_ms;
        err_printf("Last simulated frequency: %llukHz (%llu cycles in %llu ms)\n", Figure(khz),
                   Figure(machine.run_tstates), Figure(machine.run_ms));
    }
}
