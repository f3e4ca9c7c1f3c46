// The DEC VT52: ESC A / B / C / D move the cursor up, down, right, left,
// ESC H homes it, ESC J and ESC K erase to the end of the screen and line,
// ESC Y row+32 column+32 addresses the cursor, and ESC I moves up a row,
// scrolling down at the top.
#include "console/terminal_dialect.h"

#include "console/ascii.h"
#include "host/terminal.h"

namespace {

int vt52_length(uint8_t x) { return x == 'Y' ? 4 : 0; }

SequenceEnd vt52_grammar(const uint8_t* bytes, int length) {
    return fixed_length_grammar(bytes, length, vt52_length);
}

bool vt52_sequence(const uint8_t* bytes, int length) {
    if (bytes[1] == 'Y') {
        terminal_address(bytes[2], bytes[3]);
        return true;
    }
    if (length != 2) return false;
    switch (bytes[1]) {
    case 'A':
        terminal_move_by(0, -1);
        return true;
    case 'B':
        terminal_move_by(0, 1);
        return true;
    case 'C':
        terminal_move_by(1, 0);
        return true;
    case 'D':
        terminal_move_by(-1, 0);
        return true;
    case 'H':
        terminal_home();
        return true;
    case 'J':
        terminal_erase_to_screen_end();
        return true;
    case 'K':
        terminal_erase_to_line_end();
        return true;
    case 'I':
        host_screen_reverse_index();
        return true;
    default:
        return false;
    }
}

bool vt52_control(uint8_t c) {
    if (c == LF) {
        terminal_line_down();
        return true;
    }
    return terminal_common_control(c);
}

}  // namespace

const TerminalDialect VT52_TERMINAL = {"vt52", vt52_grammar, vt52_sequence, vt52_control, false, true};
