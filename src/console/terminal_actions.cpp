// The pieces the terminal dialects share.
#include <algorithm>

#include "console/ascii.h"
#include "console/streams.h"
#include "console/terminal_dialect.h"

namespace {

constexpr uint8_t ADDRESS_OFFSET = 32;

}  // namespace

SequenceEnd fixed_length_grammar(const uint8_t* bytes, int length, int (*length_of)(uint8_t x)) {
    if (length < 2) return SequenceEnd::More;
    uint8_t x = bytes[1];
    if (x < 0x20) return SequenceEnd::Broken;
    // A length of 0 still stands for ESC and one byte, hence the floor of 2. With 4 for '=', two
    // or three bytes ask for more and the fourth completes the sequence.
    int needed = std::max(2, length_of(x));
    return length < needed ? SequenceEnd::More : SequenceEnd::Complete;
}

void terminal_address(Screen& s, uint8_t row, uint8_t column) {
    // The address arrives row first, but MoveTo takes the column first. Bytes 37 and 42 give row
    // 5, column 10; a byte below 32 gives a negative position instead of wrapping.
    screen_act(s, {ScreenOp::MoveTo, int64_t(column) - ADDRESS_OFFSET, int64_t(row) - ADDRESS_OFFSET});
}

void terminal_line_down(Screen& s) {
    if (!screen_present(s)) {
        out_char_on(s, LF);
        return;
    }
    screen_act(s, {ScreenOp::LineDown});
}

bool terminal_common_control(Screen& s, uint8_t c) {
    switch (c) {
    case CR:
    case LF:
    case BS:
    case TAB:
    case BEL: out_char_on(s, c); return true;
    default: return false;
    }
}
