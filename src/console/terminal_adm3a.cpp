// The Lear Siegler ADM-3A: control characters move the cursor (^H left, ^J
// down, ^K up, ^L right, ^^ home), ^Z clears the screen, and ESC = row+32
// column+32 addresses the cursor. The Kaypro terminal builds on these.
#include "console/terminal_dialect.h"

#include "console/ascii.h"

namespace {

constexpr uint8_t CTRL_K = 0x0B;
constexpr uint8_t CTRL_L = 0x0C;
constexpr uint8_t CTRL_Z = 0x1A;
constexpr uint8_t CTRL_CARET = 0x1E;

int adm3a_length(uint8_t x) { return x == '=' ? 4 : 0; }

SequenceEnd adm3a_grammar(const uint8_t* bytes, int length) {
    return fixed_length_grammar(bytes, length, adm3a_length);
}

}  // namespace

bool adm3a_sequence(Screen& s, const uint8_t* bytes, int length) {
    if (bytes[1] != '=' || length != 4) return false;
    terminal_address(s, bytes[2], bytes[3]);
    return true;
}

bool adm3a_control(Screen& s, uint8_t c) {
    switch (c) {
    case LF: terminal_line_down(s); return true;
    case CTRL_K: screen_act(s, {ScreenOp::MoveBy, 0, -1}); return true;
    case CTRL_L: screen_act(s, {ScreenOp::MoveBy, 1, 0}); return true;
    case CTRL_Z: screen_act(s, {ScreenOp::Clear}); return true;
    case CTRL_CARET: screen_act(s, {ScreenOp::MoveTo, 0, 0}); return true;
    default: return terminal_common_control(s, c);
    }
}

const TerminalDialect ADM3A_TERMINAL = {"adm3a", adm3a_grammar, adm3a_sequence, adm3a_control,
                                        false,   false,         SCREEN_ROWS};
