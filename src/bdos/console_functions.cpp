// BDOS console functions 0 to 12 and the console routines that the command
// processor shares: the column count, the Ctrl-S / Ctrl-C break check and the
// echo of typed characters.
#include "console/ascii.h"
#include "bdos/bdos.h"
#include "bdos/console_keys.h"
#include "console/character_devices.h"
#include "console/console.h"
#include "console/streams.h"
#include "host/clock.h"
#include "host/terminal.h"
#include "machine/machine.h"

namespace {

constexpr uint8_t STRING_END = '$';
constexpr uint16_t CPM_VERSION = 0x0022;

// Characters that are echoed as they are; other control characters are not
// echoed by function 1 and shown as ^X by the line editor.
bool echoes_plainly(uint8_t c) { return c >= 0x20 || c == TAB || c == CR || c == LF || c == BS; }

void write_char(Bdos& bdos, uint8_t c) { bdos_console_output(bdos, c); }

// The column as the BDOS counts it: printable characters advance it, BS and
// LF move it back, every other control character (CR included) and DEL keep it.
void count_column(Console& console, uint8_t c) {
    if (c >= 0x20 && c != DEL) {
        ++console.column;
    } else if (c == BS) {
        if (console.column > 0) --console.column;
    } else if (c == LF) {
        console.column = 0;
    }
}

}  // namespace

uint8_t take_key(Bdos& bdos) {
    uint8_t key = bdos.lookahead_key != 0 ? bdos.lookahead_key : console_in(bdos.console);
    bdos.lookahead_key = 0;
    bdos.previous_key = key;
    return key;
}

namespace {

// Keys from a file or a pipe are all there at once. A program that looks for
// a key while it works (to let the user break off a listing or a copy)
// would take the keys meant for its next prompt, so such a key is offered to
// a poll only when the program has done nothing since its previous poll but
// wait: no console output and no file call. Keys typed at a terminal arrive
// when they are typed and are offered to every poll.
bool poll_may_take_key(Console& console, bool* waited) {
    *waited = !console.busy_since_poll;
    console.busy_since_poll = false;
    return *waited || host_keys_come_as_typed();
}

// Once the input has ended, a program that goes on polling with nothing in
// between waits for a key that will never come: after this long of host time
// the run ends, as at the end of the keyboard input. A program that prints or
// works on files between its polls is never cut off.
constexpr uint32_t ENDLESS_WAIT_MS = 500;
constexpr char ENDLESS_WAIT[] = "The input has ended while the program waits for a key: the run ends\n";

void end_an_endless_wait(Bdos& bdos, bool waited, bool found) {
    if (!waited || found || host_keys_come_as_typed() || !host_input_ended()) {
        bdos.endless_wait_seen = false;
        return;
    }
    uint32_t now = host_coarse_ms();
    if (!bdos.endless_wait_seen) {
        bdos.endless_wait_seen = true;
        bdos.endless_wait_since = now;
        return;
    }
    if (now - bdos.endless_wait_since < ENDLESS_WAIT_MS) return;
    bdos.endless_wait_seen = false;
    err_printf("%s", ENDLESS_WAIT);
    throw ProcessExit{};
}

// The break check of console output, and of function 11: a key is read
// ahead into bdos.lookahead_key, Ctrl-S pauses the output.
int break_check(Bdos& bdos, bool may_take_key) {
    if (bdos.lookahead_key != 0) return 1;
    if (!may_take_key || console_status(bdos.console) == 0) return 0;
    bdos.lookahead_key = console_in(bdos.console);
    if (bdos.lookahead_key != CTRL_S) return 1;
    // Output pauses until the next key; Ctrl-C then breaks off the program.
    // Neither key is kept: a Ctrl-C held over the warm boot would break off
    // the next line input, or reach the next program, as well. Ctrl-Q is the
    // usual key to resume.
    uint8_t key = console_in(bdos.console);
    bdos.lookahead_key = 0;
    bdos.previous_key = key;
    if (key == CTRL_C) resume_warm_restart_point();
    return 0;
}

}  // namespace

bool key_waiting(Bdos& bdos) {
    bool waited = false;
    bool may_take_key = poll_may_take_key(bdos.console, &waited);
    bool found = bdos.lookahead_key != 0 || (may_take_key && console_status(bdos.console) != 0);
    end_an_endless_wait(bdos, waited, found);
    return found;
}

// The check comes with a character written: the program is printing, and a
// key from a file or pipe is not meant for it.
int console_break_check(Bdos& bdos) { return break_check(bdos, host_keys_come_as_typed()); }

int typed_ahead_check(Bdos& bdos) { return break_check(bdos, true); }

void console_echo_char(Bdos& bdos, uint8_t c) {
    if (echoes_plainly(c)) {
        write_char(bdos, c);
    } else {
        write_char(bdos, '^');
        write_char(bdos, uint8_t(c | 0x40));
    }
}

void console_erase_back_to(Bdos& bdos, uint8_t column) {
    while (bdos.console.column > column) {
        console_out(bdos.console, BS);
        console_out(bdos.console, ' ');
        write_char(bdos, BS);  // counted: the column goes back by one
    }
}

void console_new_line(Bdos& bdos, uint8_t column) {
    write_char(bdos, CR);
    write_char(bdos, LF);
    while (bdos.console.column < column) write_char(bdos, ' ');
}

// The BDOS's column counts only what functions 2 and 9 wrote; BIOS CONOUT and
// function 6 leave it, so the console's own note of the last byte written
// tells whether their output left the cursor inside a line.
void console_start_line(Bdos& bdos) {
    if (bdos.console.column != 0 || bdos.console.line_open) console_new_line(bdos, 0);
}

// 0: the supervisor ends the run after the call.
uint16_t bdos_system_reset(Bdos&, uint16_t) { return 0; }

// 1
uint16_t bdos_console_input(Bdos& bdos, uint16_t) {
    uint8_t key = take_key(bdos);
    if (echoes_plainly(key)) write_char(bdos, key);
    return key;
}

// 2
uint16_t bdos_console_output(Bdos& bdos, uint16_t de) {
    uint8_t c = uint8_t(de);
    if (c == TAB) {
        do {
            write_char(bdos, ' ');
        } while (bdos.console.column % 8 != 0);
        return 0;
    }
    console_break_check(bdos);
    console_out(bdos.console, c);
    if (bdos.list_echo) list_out(c);
    count_column(bdos.console, c);
    return 0;
}

// 3
uint16_t bdos_reader_input(Bdos&, uint16_t) { return reader_in(); }

// 4
uint16_t bdos_punch_output(Bdos&, uint16_t de) {
    punch_out(uint8_t(de));
    return 0;
}

// 5
uint16_t bdos_list_output(Bdos&, uint16_t de) {
    list_out(uint8_t(de));
    return 0;
}

// 6: raw console access, past the column count and the break check. A key
// the break check took during earlier output is still the next key here.
uint16_t bdos_direct_console_io(Bdos& bdos, uint16_t de) {
    uint8_t e = uint8_t(de);
    if (e == 0xFF) return key_waiting(bdos) ? take_key(bdos) : 0;
    if (e == 0xFE) return key_waiting(bdos) ? 0xFF : 0x00;
    console_out(bdos.console, e);
    return 0;
}

// 7
uint16_t bdos_get_iobyte(Bdos& bdos, uint16_t) { return bdos.machine.ram[IOBYTE_ADDR]; }

// 8
uint16_t bdos_set_iobyte(Bdos& bdos, uint16_t de) {
    bdos.machine.ram[IOBYTE_ADDR] = uint8_t(de);
    return 0;
}

// 9: each character as function 2 writes it, as CP/M 2.2 does: TAB expanded,
// the column counted (so the next prompt starts on a line of its own), Ctrl-S
// and Ctrl-C seen. A string without '$' wraps around memory until it meets one.
uint16_t bdos_print_string(Bdos& bdos, uint16_t de) {
    uint8_t* ram = bdos.machine.ram;
    uint16_t address = de;
    for (uint32_t count = 0; count < 0x10000 && ram[address] != STRING_END; ++count) {
        bdos_console_output(bdos, ram[address]);
        address = uint16_t(address + 1);
    }
    return 0;
}

// 11
uint16_t bdos_get_console_status(Bdos& bdos, uint16_t) {
    bool waited = false;
    int found = break_check(bdos, poll_may_take_key(bdos.console, &waited));
    end_an_endless_wait(bdos, waited, found != 0);
    return uint16_t(found);
}

// 12
uint16_t bdos_return_version(Bdos&, uint16_t) { return CPM_VERSION; }
