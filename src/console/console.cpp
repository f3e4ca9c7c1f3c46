// The console device: key status and key input from the console input queue,
// and output of one byte as the chosen terminal reads it: escape sequences are
// collected by the terminal's grammar and carried out by its dialect, control
// characters mean what they mean to that terminal.
#include <cctype>

#include "console/ascii.h"
#include "console/console.h"
#include "console/terminal_dialect.h"
#include "host/key_map.h"
#include "host/streams.h"
#include "host/terminal.h"
#include "machine/machine.h"

int wrap_pending = 0;
bool console_line_open = false;

namespace {

constexpr uint32_t BOTH_CTRL = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

const TerminalDialect* const DIALECTS[TERMINAL_COUNT] = {
    &ANSI_TERMINAL, &ADM3A_TERMINAL, &KAYPRO_TERMINAL, &VT52_TERMINAL, &PC_TERMINAL,
};
int terminal_index = 0;

constexpr int ESC_BUFFER_SIZE = 32;
uint8_t esc_buffer[ESC_BUFFER_SIZE + 1];  // one more for the terminating NUL of the message
int esc_length = 0;

const TerminalDialect& dialect() { return *DIALECTS[terminal_index]; }

bool names_equal(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

// A sequence the terminal does not define is dropped; the report would land
// in the program's picture, so it is shown only where diagnostics may be.
void report_unsupported(int length) {
    if (!diagnostics_visible()) return;
    esc_buffer[length] = 0;
    err_printf("\nUnsupported ESC sequence \"%s\"!\n", reinterpret_cast<const char*>(&esc_buffer[1]));
}

// A sequence that moves the cursor ends a pending wrap: a CR or LF after it
// must not take back an advance that no longer happened.
void carry_out_sequence(int length) {
    ScreenInfo before;
    bool on_screen = host_screen_info(&before);
    if (!dialect().sequence(esc_buffer, length)) report_unsupported(length);
    ScreenInfo after;
    if (on_screen && host_screen_info(&after) &&
        (after.cursor_x != before.cursor_x || after.cursor_y != before.cursor_y)) {
        wrap_pending = 0;
    }
}

void output_byte(uint8_t c);

void collect_sequence_byte(uint8_t c) {
    esc_buffer[esc_length++] = c;
    switch (dialect().grammar(esc_buffer, esc_length)) {
    case SequenceEnd::More:
        if (esc_length == ESC_BUFFER_SIZE) {
            // No end in sight: the sequence is dropped, and what follows is text.
            report_unsupported(esc_length);
            esc_length = 0;
        }
        break;
    case SequenceEnd::Complete: {
        int length = esc_length;
        esc_length = 0;
        carry_out_sequence(length);
        break;
    }
    case SequenceEnd::Broken:
        // The sequence ended before this byte, which is then taken for itself.
        report_unsupported(esc_length - 1);
        esc_length = 0;
        output_byte(c);
        break;
    }
}

void output_byte(uint8_t c) {
    const TerminalDialect& terminal = dialect();
    if (c >= 0x80 && !terminal.cp437) c &= 0x7F;
    if (c == 0x00 || c == DEL) return;  // padding
    // A line feed leaves the line; a CR alone goes back to its start, where
    // the text still stands, so the line stays open.
    if (c == LF) console_line_open = false;
    if (c == TAB) console_line_open = true;
    if (c == ESC) {
        // An ESC inside a sequence starts a new one; the bytes before it are dropped.
        esc_buffer[0] = ESC;
        esc_length = 1;
    } else if (esc_length != 0) {
        console_line_open = true;  // the sequence's own characters, as a program's last output
        collect_sequence_byte(c);
    } else if (c >= 0x20) {
        console_line_open = true;
        terminal_plain(c);  // in pc, 0x80-0xFF too
    } else if (!terminal.control(c) && terminal.cp437) {
        console_line_open = true;
        terminal_plain(c);
    }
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

// The console moves to the next row as soon as a printable character lands
// in column 79; a CR or LF right after it takes that advance back, so that
// 80 characters and CR LF fill exactly one row.
void terminal_plain(uint8_t c) {
    if (c > 0x1F) {
        // The common case: the screen itself tells whether the row filled up.
        wrap_pending = out_char(c) ? 1 : 0;
        return;
    }
    ScreenInfo info;
    if (host_screen_info(&info) && wrap_pending && (c == CR || c == LF)) {
        host_set_cursor(info.cursor_x, info.cursor_y - 1);
    }
    out_char(c);
    wrap_pending = 0;
}

uint8_t console_status() {
    check_output();
    KeyEvent event;
    if (!host_peek_key_event(&event)) return 0x00;
    uint8_t result = 0xFF;
    if (event.character == 0) {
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
        if (event.character != 0) return event.character;
    }
}

void console_out(uint8_t c) {
    check_output();
    if (c >= 0x20 && c < DEL && esc_length == 0) {
        console_line_open = true;
        terminal_plain(c);  // printable ASCII outside a sequence, the common case
        return;
    }
    output_byte(c);
}

void console_reset() {
    esc_length = 0;
    terminal_forget_saved_cursor();
    host_screen_reset_modes();
}

const char* terminal_name(int index) { return DIALECTS[index]->name; }

int find_terminal(const char* name) {
    for (int i = 0; i < TERMINAL_COUNT; ++i) {
        if (names_equal(name, DIALECTS[i]->name)) return i;
    }
    return -1;
}

int find_key_map(const char* name) {
    for (int i = 0; i < KEY_MAP_COUNT; ++i) {
        if (names_equal(name, key_map_name(i))) return i;
    }
    return -1;
}

int console_terminal() { return terminal_index; }

void console_set_terminal(int index) {
    if (index < 0 || index >= TERMINAL_COUNT || index == terminal_index) return;
    terminal_index = index;
    host_screen_set_control_glyphs(DIALECTS[index]->cp437);
    host_screen_set_held_wrap(DIALECTS[index]->held_wrap);
    console_reset();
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
