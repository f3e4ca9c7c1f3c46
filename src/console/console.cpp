// The console device: key status and key input from the console input queue,
// and output of one byte with the ANSI cursor and erase subset that CP/M
// programs send.
#include "console/ascii.h"
#include "console/console.h"

#include "host/streams.h"
#include "host/terminal.h"
#include "machine/machine.h"

int wrap_pending = 0;

namespace {

constexpr uint32_t BOTH_CTRL = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

// The screen as CP/M programs see it, whatever the terminal's size.
constexpr int SCREEN_ROWS = 25;
constexpr uint32_t SCREEN_CELLS = SCREEN_COLUMNS * SCREEN_ROWS;

constexpr int ESC_BUFFER_SIZE = 32;
uint8_t esc_buffer[ESC_BUFFER_SIZE + 1];  // one more for the terminating NUL of the message
int esc_length = 0;

bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void report_unsupported() {
    esc_buffer[esc_length] = 0;
    err_printf("\nUnsupported ESC sequence \"%s\"!\n", reinterpret_cast<const char*>(&esc_buffer[1]));
}

// ESC[row;colH: parameters count from 1; 0 or a missing one is the first.
void cursor_position() {
    const char* text = reinterpret_cast<const char*>(&esc_buffer[2]);
    int32_t row = 0;
    int32_t column = 0;
    text += parse_decimal(text, &row);
    if (*text == ';') ++text;
    parse_decimal(text, &column);
    int64_t y = row != 0 ? int64_t(row) - 1 : 0;
    int64_t x = column != 0 ? int64_t(column) - 1 : 0;
    ScreenInfo info;
    if (!host_screen_info(&info)) return;
    int64_t buffer_y = info.window_top + y;
    // A position outside the buffer is refused and the cursor stays.
    if (x < 0 || x >= SCREEN_COLUMNS || buffer_y < 0 || buffer_y >= info.rows) return;
    host_set_cursor(int(x), int(buffer_y));
}

// Cell counts are taken as unsigned 32-bit numbers, as the console's fill
// operation takes them: below the 25th row "to the end of the screen" runs
// on to the end of the buffer.
void erase_in_display(uint8_t mode) {
    ScreenInfo info;
    if (!host_screen_info(&info)) return;
    int64_t offset = info.cursor_x + int64_t(SCREEN_COLUMNS) * (info.cursor_y - info.window_top);
    switch (mode) {
    case '0':
    case 'J':
        host_fill_cells(info.cursor_x, info.cursor_y, uint32_t(int64_t(SCREEN_CELLS) - offset));
        break;
    case '1':
        host_fill_cells(0, info.window_top, uint32_t(offset));
        break;
    case '2':
        host_set_cursor(0, info.window_top);
        host_fill_cells(0, info.window_top, SCREEN_CELLS);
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
        host_fill_cells(info.cursor_x, info.cursor_y, uint32_t(SCREEN_COLUMNS - info.cursor_x));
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

void carry_out_sequence() {
    if (esc_buffer[1] != '[') {
        report_unsupported();
        return;
    }
    uint8_t final_letter = esc_buffer[esc_length - 1];
    uint8_t parameter = esc_buffer[2];  // only the first character is looked at
    switch (final_letter) {
    case 'H':
        cursor_position();
        break;
    case 'J':
        erase_in_display(parameter);
        break;
    case 'K':
        erase_in_line(parameter);
        break;
    case 'm':
        break;  // character attributes are not shown
    default:
        report_unsupported();
        break;
    }
}

void collect_sequence_byte(uint8_t c) {
    esc_buffer[esc_length++] = c;
    if (is_letter(c)) {
        carry_out_sequence();
        esc_length = 0;
    } else if (esc_length == ESC_BUFFER_SIZE) {
        // No letter in sight: the sequence is dropped, and what follows is text.
        report_unsupported();
        esc_length = 0;
    }
}

// The console moves to the next row as soon as a printable character lands
// in column 79; a CR or LF right after it takes that advance back, so that
// 80 characters and CR LF fill exactly one row.
void plain_character(uint8_t c) {
    ScreenInfo info;
    bool on_screen = host_screen_info(&info);
    if (on_screen && wrap_pending && (c == CR || c == LF)) {
        host_set_cursor(info.cursor_x, info.cursor_y - 1);
    }
    out_char(c);
    wrap_pending = on_screen && info.cursor_x == SCREEN_COLUMNS - 1 && c > 0x1F ? 1 : 0;
}

// The both-Ctrl break restarts the whole system at once, from whatever state
// it finds: the prompt, a line input, a program waiting for a key or polling.
void check_break(const KeyEvent& event) {
    if ((event.control_state & BOTH_CTRL) != BOTH_CTRL) return;
    break_requested = 1;
    resume_restart_point();
}

// Console output whose reader has gone (a closed pipe) ends the process as
// the end of keyboard input does.
void check_output() {
    if (host_output_closed()) throw ProcessExit{};
}

}  // namespace

uint8_t console_status() {
    check_output();
    KeyEvent event;
    if (!host_peek_key_event(&event)) return 0x00;
    uint8_t result = 0xFF;
    if (!event.key_down || event.character == 0) {
        host_read_key_event(&event);
        result = 0x00;
    }
    check_break(event);
    return result;
}

uint8_t console_in() {
    for (;;) {
        check_output();
        KeyEvent event;
        if (!host_read_key_event(&event)) {
            // Keys from a file or pipe that has ended will never come.
            if (host_input_ended()) throw ProcessExit{};
            host_wait_for_input();
            continue;
        }
        check_break(event);
        if (event.key_down && event.character != 0) return event.character;
    }
}

void console_out(uint8_t c) {
    check_output();
    if (c == ESC) {
        esc_buffer[0] = ESC;
        esc_length = 1;
        return;
    }
    if (esc_length != 0) {
        collect_sequence_byte(c);
    } else {
        plain_character(c);
    }
}

int parse_decimal(const char* text, int32_t* value) {
    const char* p = text;
    while (*p >= 0x01 && *p <= 0x20) ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    uint32_t number = 0;  // wraps in 32 bits
    while (*p >= '0' && *p <= '9') {
        number = number * 10 + uint32_t(*p - '0');
        ++p;
    }
    if (negative) number = 0u - number;
    *value = int32_t(number);
    return int(p - text);
}
