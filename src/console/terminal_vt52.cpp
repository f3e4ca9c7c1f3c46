// The DEC VT52: ESC A / B / C / D move the cursor up, down, right, left,
// ESC H homes it, ESC J and ESC K erase to the end of the screen and line,
// ESC Y row+32 column+32 addresses the cursor, and ESC I moves up a row,
// scrolling down at the top.
#include "console/terminal_dialect.h"

#include "console/ascii.h"

namespace {

int vt52_length(uint8_t x) { return x == 'Y' ? 4 : 0; }

SequenceEnd vt52_grammar(const uint8_t* bytes, int length) {
    return fixed_length_grammar(bytes, length, vt52_length);
}

bool vt52_sequence(Screen& s, const uint8_t* bytes, int length) {
    if (bytes[1] == 'Y') {
        terminal_address(s, bytes[2], bytes[3]);
        return true;
    }
    if (length != 2) return false;
    switch (bytes[1]) {
    case 'A': screen_act(s, {ScreenOp::MoveBy, 0, -1}); return true;
    case 'B': screen_act(s, {ScreenOp::MoveBy, 0, 1}); return true;
    case 'C': screen_act(s, {ScreenOp::MoveBy, 1, 0}); return true;
    case 'D': screen_act(s, {ScreenOp::MoveBy, -1, 0}); return true;
    case 'H': screen_act(s, {ScreenOp::MoveTo, 0, 0}); return true;
    case 'J': screen_act(s, {ScreenOp::EraseToScreenEnd}); return true;
    case 'K': screen_act(s, {ScreenOp::EraseToLineEnd}); return true;
    case 'I': screen_act(s, {ScreenOp::ReverseIndex}); return true;
    default: return false;
    }
}

bool vt52_control(Screen& s, uint8_t c) {
    if (c == LF) {
        terminal_line_down(s);
        return true;
    }
    return terminal_common_control(s, c);
}

}  // namespace

const TerminalDialect VT52_TERMINAL = {"vt52", vt52_grammar, vt52_sequence, vt52_control,
                                       false,  true,         SCREEN_ROWS};
