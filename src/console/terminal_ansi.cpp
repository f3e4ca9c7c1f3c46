// The ANSI terminal (the default): the sequences a PC console's ANSI driver
// and VT100-configured CP/M software send. ESC [ parameters final is a CSI
// sequence, ending at its final byte 0x40-0x7E; any other ESC x ends after x,
// with intermediate bytes 0x20-0x2F before it (ESC ( B). The `pc` personality
// reads the same sequences and shows code page 437 glyphs for the rest.
#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "console/terminal_dialect.h"
#include "host/terminal.h"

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
// clamped: a position outside the buffer leaves the cursor.
void cursor_position(const Parameters& parameters) {
    int64_t row = parameters.values[0];
    int64_t column = parameters.count > 1 ? parameters.values[1] : 0;
    terminal_move_to(column != 0 ? column - 1 : 0, row != 0 ? row - 1 : 0);
}

// Only the first character after ESC [ chooses the erase: ESC[10K acts as
// ESC[1K, and other choices do nothing.
void erase_in_display(uint8_t mode) {
    ScreenInfo info;
    if (!host_screen_info(&info)) return;
    switch (mode) {
    case '0':
    case 'J':
        terminal_erase_to_screen_end();
        break;
    case '1':
        host_fill_cells(0, 0, uint32_t(info.cursor_x + SCREEN_COLUMNS * info.cursor_y));
        break;
    case '2':
        terminal_clear_screen();
        break;
    default:
        break;
    }
}

void erase_in_line(uint8_t mode) {
    ScreenInfo info;
    if (!host_screen_info(&info)) return;
    switch (mode) {
    case '0':
    case 'K':
        terminal_erase_to_line_end();
        break;
    case '1':
        host_fill_cells(0, info.cursor_y, uint32_t(info.cursor_x));
        break;
    case '2':
        host_fill_cells(0, info.cursor_y, SCREEN_COLUMNS);
        break;
    default:
        break;
    }
}

void erase_characters(int count) {
    ScreenInfo info;
    if (!host_screen_info(&info)) return;
    host_fill_cells(info.cursor_x, info.cursor_y, uint32_t(std::min(count, SCREEN_COLUMNS - info.cursor_x)));
}

void scroll_region(const Parameters& parameters) {
    ScreenInfo info;
    if (!host_screen_info(&info)) return;
    int64_t top = parameters.values[0] != 0 ? int64_t(parameters.values[0]) - 1 : 0;
    int64_t bottom = parameters.count > 1 && parameters.values[1] != 0 ? int64_t(parameters.values[1]) - 1
                                                                       : info.rows - 1;
    if (top < 0 || bottom >= info.rows) return;
    host_screen_set_region(int(top), int(bottom));  // an empty region is ignored
}

void attributes(const Parameters& parameters) {
    host_screen_attributes(parameters.values, parameters.count);  // ESC[m is ESC[0m
}

bool private_mode(const Parameters& parameters, uint8_t final_byte) {
    if (parameters.count != 1 || parameters.values[0] != 25) return false;
    host_screen_show_cursor(final_byte == 'h');
    return true;
}

void cursor_up(int count) { terminal_move_by(0, -count); }
void cursor_down(int count) { terminal_move_by(0, count); }
void cursor_right(int count) { terminal_move_by(count, 0); }
void cursor_left(int count) { terminal_move_by(-count, 0); }

// The sequences that act on a count (ESC[5A moves up five rows), by final byte.
struct CountedSequence {
    uint8_t final_byte;
    void (*act)(int count);
};
constexpr CountedSequence COUNTED_SEQUENCES[] = {
    {'A', cursor_up},
    {'B', cursor_down},
    {'C', cursor_right},
    {'D', cursor_left},
    {'L', host_screen_insert_lines},
    {'M', host_screen_delete_lines},
    {'P', host_screen_delete_chars},
    {'@', host_screen_insert_chars},
    {'X', erase_characters},
};

bool control_sequence(const uint8_t* bytes, int length) {
    uint8_t final_byte = bytes[length - 1];
    if (bytes[2] == '?') {
        Parameters parameters = read_parameters(bytes, length, 3);
        return parameters.valid && (final_byte == 'h' || final_byte == 'l') && private_mode(parameters, final_byte);
    }
    // J and K look at their first character only, whatever follows it.
    if (final_byte == 'J') {
        erase_in_display(bytes[2]);
        return true;
    }
    if (final_byte == 'K') {
        erase_in_line(bytes[2]);
        return true;
    }
    Parameters parameters = read_parameters(bytes, length, 2);
    if (!parameters.valid) return false;
    for (const CountedSequence& counted : COUNTED_SEQUENCES) {
        if (counted.final_byte == final_byte) {
            counted.act(count_of(parameters));
            return true;
        }
    }
    switch (final_byte) {
    case 'H':
    case 'f':
        cursor_position(parameters);
        return true;
    case 'r':
        scroll_region(parameters);
        return true;
    case 's':
        terminal_save_cursor();
        return true;
    case 'u':
        terminal_restore_cursor();
        return true;
    case 'h':
    case 'l':
        if (parameters.count != 1 || parameters.values[0] != 4) return false;
        host_screen_set_insert_mode(final_byte == 'h');
        return true;
    case 'm':
        attributes(parameters);
        return true;
    default:
        return false;
    }
}

void next_line() {
    terminal_plain('\r');
    terminal_line_down();
}

bool ansi_sequence(const uint8_t* bytes, int length) {
    if (bytes[1] == '[') return control_sequence(bytes, length);
    if (length != 2) return false;
    switch (bytes[1]) {
    case '7':
        terminal_save_cursor();
        return true;
    case '8':
        terminal_restore_cursor();
        return true;
    case 'D':
        terminal_line_down();
        return true;
    case 'M':
        host_screen_reverse_index();
        return true;
    case 'E':
        next_line();
        return true;
    default:
        return false;
    }
}

}  // namespace

const TerminalDialect ANSI_TERMINAL = {"ansi", ansi_grammar, ansi_sequence, terminal_common_control, false, true};
const TerminalDialect PC_TERMINAL = {"pc", ansi_grammar, ansi_sequence, terminal_common_control, true, false};
