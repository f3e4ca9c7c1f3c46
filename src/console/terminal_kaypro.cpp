// The Kaypro's terminal: the ADM-3A's codes, and ^W / ^X erase to the end of
// the screen / line, ESC E / ESC R insert / delete a line, and ESC B n /
// ESC C n switch video attribute n on / off (0 reverse, 1 half intensity,
// 2 blinking, 3 underline), the cursor (4: on with B, off with C) and the
// saved cursor position (6: B saves, C returns to it). The pixel and line
// drawing sequences (ESC * r c, ESC blank r c, ESC L and ESC D with two
// points) are read to their end and dropped.
#include "console/terminal_dialect.h"

#include "console/ascii.h"

namespace {

constexpr uint8_t CTRL_W = 0x17;

// SGR codes that switch Kaypro attribute n on and off.
constexpr int ATTRIBUTE_ON[] = {7, 2, 5, 4};
constexpr int ATTRIBUTE_OFF[] = {27, 22, 25, 24};
constexpr int CURSOR_CHOICE = 4;
constexpr int SAVED_POSITION_CHOICE = 6;

int kaypro_length(uint8_t x) {
    switch (x) {
    case '=':
    case '*':
    case ' ': return 4;
    case 'B':
    case 'C': return 3;
    case 'L':
    case 'D': return 6;
    default: return 0;
    }
}

SequenceEnd kaypro_grammar(const uint8_t* bytes, int length) {
    return fixed_length_grammar(bytes, length, kaypro_length);
}

bool video_choice(Screen& s, bool on, uint8_t choice) {
    int n = choice - '0';
    if (n >= 0 && n < int(sizeof ATTRIBUTE_ON / sizeof ATTRIBUTE_ON[0])) {
        screen_act(s, {ScreenOp::Attributes, 1, 0, on ? &ATTRIBUTE_ON[n] : &ATTRIBUTE_OFF[n]});
        return true;
    }
    if (n == CURSOR_CHOICE) {
        screen_act(s, {ScreenOp::ShowCursor, on ? 1 : 0});
        return true;
    }
    if (n == SAVED_POSITION_CHOICE) {
        if (on) {
            screen_act(s, {ScreenOp::SaveCursor});
        } else {
            screen_act(s, {ScreenOp::RestoreCursor});
        }
        return true;
    }
    return false;
}

bool kaypro_sequence(Screen& s, const uint8_t* bytes, int length) {
    switch (bytes[1]) {
    case 'E': screen_act(s, {ScreenOp::InsertLines, 1}); return true;
    case 'R': screen_act(s, {ScreenOp::DeleteLines, 1}); return true;
    case 'B':
    case 'C': return video_choice(s, bytes[1] == 'B', bytes[2]);
    default: return adm3a_sequence(s, bytes, length);
    }
}

bool kaypro_control(Screen& s, uint8_t c) {
    switch (c) {
    case CTRL_W: screen_act(s, {ScreenOp::EraseToScreenEnd}); return true;
    case CTRL_X: screen_act(s, {ScreenOp::EraseToLineEnd}); return true;
    default: return adm3a_control(s, c);
    }
}

}  // namespace

const TerminalDialect KAYPRO_TERMINAL = {"kaypro", kaypro_grammar, kaypro_sequence, kaypro_control,
                                         false,    false,          SCREEN_ROWS};
