// The ANSI terminal (the default): the sequences a PC console's ANSI driver
// and VT100-configured CP/M software send. ESC [ parameters final is a CSI
// sequence, ending at its final byte 0x40-0x7E; any other ESC x ends after x,
// with intermediate bytes 0x20-0x2F before it (ESC ( B). The `pc` personality
// reads the same sequences and shows code page 437 glyphs for the rest.
#include <algorithm>
#include <cstring>

#include "console/ascii.h"
#include "console/console.h"
#include "console/streams.h"
#include "console/terminal_dialect.h"

namespace {

constexpr int MAX_PARAMETERS = 16;

struct Parameters {
    int32_t values[MAX_PARAMETERS] = {};
    int count = 0;       // the numbers given, an empty one counting as 0
    bool valid = false;  // nothing but numbers, ';' and blanks before the final byte
};

bool is_final_byte(uint8_t c) { return c >= 0x40 && c <= 0x7E; }

SequenceEnd ansi_grammar(const uint8_t* bytes, int length) {
    if (length < 2) return SequenceEnd::More;
    uint8_t introducer = bytes[1];
    uint8_t last = bytes[length - 1];
    if (introducer == '[') {
        if (length == 2) return SequenceEnd::More;
        if (is_final_byte(last)) return SequenceEnd::Complete;
        return last >= 0x20 && last <= 0x3F ? SequenceEnd::More : SequenceEnd::Broken;
    }
    if (last >= 0x30 && last <= 0x7E) return SequenceEnd::Complete;
    return last >= 0x20 && last <= 0x2F ? SequenceEnd::More : SequenceEnd::Broken;
}

// The numbers between ESC [ (and a private '?') and the final byte.
Parameters read_parameters(const uint8_t* bytes, int length, int start) {
    char text[40];
    int size = std::min(length - 1 - start, int(sizeof text) - 1);
    std::memcpy(text, bytes + start, size_t(size));
    text[size] = '\0';
    Parameters result;
    const char* p = text;
    for (;;) {
        int32_t value = 0;
        p += parse_decimal(p, &value);
        if (result.count < MAX_PARAMETERS) result.values[result.count++] = value;
        while (*p == ' ') ++p;
        if (*p != ';') break;
        ++p;
    }
    result.valid = *p == '\0';
    return result;
}

// A count of 0 or none is 1; beyond the screen's size every count has the same effect.
constexpr int MAX_COUNT = 1000;
int count_of(const Parameters& parameters) { return std::clamp(parameters.values[0], 1, MAX_COUNT); }

// Row and column count from 1; 0 or a missing one is the first. Nothing is
// clamped: a position outside the screen leaves the cursor.
void cursor_position(Screen& s, const Parameters& parameters) {
    int64_t row = parameters.values[0];
    int64_t column = parameters.count > 1 ? parameters.values[1] : 0;
    screen_act(s, {ScreenOp::MoveTo, column != 0 ? column - 1 : 0, row != 0 ? row - 1 : 0});
}

// Only the first character after ESC [ chooses the erase: ESC[10K acts as
// ESC[1K, and other choices do nothing.
void erase_in_display(Screen& s, uint8_t mode) {
    switch (mode) {
    case '0':
    case 'J': screen_act(s, {ScreenOp::EraseToScreenEnd}); break;
    case '1': screen_act(s, {ScreenOp::EraseFromScreenStart}); break;
    case '2': screen_act(s, {ScreenOp::Clear}); break;
    default: break;
    }
}

void erase_in_line(Screen& s, uint8_t mode) {
    switch (mode) {
    case '0':
    case 'K': screen_act(s, {ScreenOp::EraseToLineEnd}); break;
    case '1': screen_act(s, {ScreenOp::EraseFromLineStart}); break;
    case '2': screen_act(s, {ScreenOp::EraseLine}); break;
    default: break;
    }
}

void scroll_region(Screen& s, const Parameters& parameters) {
    if (!screen_present(s)) return;
    int64_t top = parameters.values[0] != 0 ? int64_t(parameters.values[0]) - 1 : 0;
    int64_t bottom =
        parameters.count > 1 && parameters.values[1] != 0 ? int64_t(parameters.values[1]) - 1 : s.rows - 1;
    screen_act(s, {ScreenOp::SetRegion, top, bottom});  // an empty region is ignored
}

bool private_mode(Screen& s, const Parameters& parameters, uint8_t final_byte) {
    if (parameters.count != 1 || parameters.values[0] != 25) return false;
    screen_act(s, {ScreenOp::ShowCursor, final_byte == 'h' ? 1 : 0});
    return true;
}

// The sequences that act on a count (ESC[5A moves up five rows), by final
// byte: the cursor moves by the count in its direction, the others take it.
struct CountedSequence {
    uint8_t final_byte;
    ScreenOp op;
    int dx = 0;
    int dy = 0;
};
// clang-format off
constexpr CountedSequence COUNTED_SEQUENCES[] = {
    {'A', ScreenOp::MoveBy, 0, -1},
    {'B', ScreenOp::MoveBy, 0, 1},
    {'C', ScreenOp::MoveBy, 1, 0},
    {'D', ScreenOp::MoveBy, -1, 0},
    {'L', ScreenOp::InsertLines},
    {'M', ScreenOp::DeleteLines},
    {'P', ScreenOp::DeleteChars},
    {'@', ScreenOp::InsertChars},
    {'X', ScreenOp::EraseChars},
};
// clang-format on

void counted(Screen& s, const CountedSequence& sequence, int count) {
    if (sequence.op == ScreenOp::MoveBy) {
        screen_act(s, {ScreenOp::MoveBy, sequence.dx * count, sequence.dy * count});
    } else {
        screen_act(s, {sequence.op, count});
    }
}

bool control_sequence(Screen& s, const uint8_t* bytes, int length) {
    uint8_t final_byte = bytes[length - 1];
    if (bytes[2] == '?') {
        Parameters parameters = read_parameters(bytes, length, 3);
        return parameters.valid && (final_byte == 'h' || final_byte == 'l') &&
               private_mode(s, parameters, final_byte);
    }
    // J and K look at their first character only, whatever follows it.
    if (final_byte == 'J') {
        erase_in_display(s, bytes[2]);
        return true;
    }
    if (final_byte == 'K') {
        erase_in_line(s, bytes[2]);
        return true;
    }
    Parameters parameters = read_parameters(bytes, length, 2);
    if (!parameters.valid) return false;
    for (const CountedSequence& counted_sequence : COUNTED_SEQUENCES) {
        if (counted_sequence.final_byte == final_byte) {
            counted(s, counted_sequence, count_of(parameters));
            return true;
        }
    }
    switch (final_byte) {
    case 'H':
    case 'f': cursor_position(s, parameters); return true;
    case 'r': scroll_region(s, parameters); return true;
    case 's': screen_act(s, {ScreenOp::SaveCursor}); return true;
    case 'u': screen_act(s, {ScreenOp::RestoreCursor}); return true;
    case 'h':
    case 'l':
        if (parameters.count != 1 || parameters.values[0] != 4) return false;
        screen_act(s, {ScreenOp::InsertMode, final_byte == 'h' ? 1 : 0});
        return true;
    case 'm':
        screen_act(s, {ScreenOp::Attributes, parameters.count, 0, parameters.values});  // ESC[m is ESC[0m
        return true;
    default: return false;
    }
}

void next_line(Screen& s) {
    out_char_on(s, CR);
    terminal_line_down(s);
}

bool ansi_sequence(Screen& s, const uint8_t* bytes, int length) {
    if (bytes[1] == '[') return control_sequence(s, bytes, length);
    if (length != 2) return false;
    switch (bytes[1]) {
    case '7': screen_act(s, {ScreenOp::SaveCursor}); return true;
    case '8': screen_act(s, {ScreenOp::RestoreCursor}); return true;
    case 'D': terminal_line_down(s); return true;
    case 'M': screen_act(s, {ScreenOp::ReverseIndex}); return true;
    case 'E': next_line(s); return true;
    default: return false;
    }
}

}  // namespace

const TerminalDialect ANSI_TERMINAL = {"ansi", ansi_grammar, ansi_sequence, terminal_common_control,
                                       false,  true,         SCREEN_ROWS};
const TerminalDialect PC_TERMINAL = {"pc", ansi_grammar, ansi_sequence, terminal_common_control,
                                     true, false,        PC_SCREEN_ROWS};
