// The console device: key status and key input from the console input queue,
// and output of one byte as the chosen terminal reads it: escape sequences are
// collected by the terminal's grammar and carried out by its dialect, control
// characters mean what they mean to that terminal.
#include <cctype>

#include "console/ascii.h"
#include "console/console.h"
#include "console/terminal_dialect.h"
#include "console/screen.h"
#include "console/streams.h"
#include "host/key_map.h"
#include "host/output.h"
#include "host/terminal.h"
#include "machine/machine.h"

#include <memory>

void Console::reset() {
    const Machine& of = machine;
    std::destroy_at(this);
    std::construct_at(this, of);
}

namespace {

const TerminalDialect* const DIALECTS[TERMINAL_COUNT] = {
    &ANSI_TERMINAL, &ADM3A_TERMINAL, &KAYPRO_TERMINAL, &VT52_TERMINAL, &PC_TERMINAL, &AUTO_TERMINAL,
};
const TerminalDialect& dialect(const Console& console) { return *DIALECTS[console_terminal_in_use(console)]; }

// The screen follows the wrap and glyph rules of the terminal in use.
void follow_dialect(Screen& screen, const TerminalDialect& terminal) {
    screen.control_glyphs = terminal.cp437;
    screen.held_wrap = terminal.held_wrap;
    if (screen.wrap == Wrap::Held && !terminal.held_wrap) screen.wrap = Wrap::None;
}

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
void report_unsupported(Console& console, int length) {
    if (!diagnostics_visible(console.machine)) return;
    console.sequence[length] = 0;
    err_printf("\nUnsupported ESC sequence \"%s\"!\n", reinterpret_cast<const char*>(&console.sequence[1]));
}

// A sequence of one terminal's family makes auto that terminal first, which
// then carries it out.
void carry_out_sequence(Console& console, int length) {
    const TerminalDialect& terminal = dialect(console);
    if (terminal.family != nullptr) {
        int family = terminal.family(console.sequence, length);
        if (family >= 0) console_recognise(console, family);
    }
    if (!dialect(console).sequence(console.screen, console.sequence, length))
        report_unsupported(console, length);
}

void output_byte(Console& console, uint8_t c);

void collect_sequence_byte(Console& console, uint8_t c) {
    console.sequence[console.sequence_length++] = c;
    switch (dialect(console).grammar(console.sequence, console.sequence_length)) {
    case SequenceEnd::More:
        if (console.sequence_length == Console::SEQUENCE_SIZE) {
            // No end in sight: the sequence is dropped, and what follows is text.
            report_unsupported(console, console.sequence_length);
            console.sequence_length = 0;
        }
        break;
    case SequenceEnd::Complete: {
        int length = console.sequence_length;
        console.sequence_length = 0;
        carry_out_sequence(console, length);
        break;
    }
    case SequenceEnd::CompleteBefore: {
        int length = console.sequence_length - 1;
        console.sequence_length = 0;
        carry_out_sequence(console, length);
        output_byte(console, c);
        break;
    }
    case SequenceEnd::Broken:
        // The sequence ended before this byte, which is then taken for itself.
        report_unsupported(console, console.sequence_length - 1);
        console.sequence_length = 0;
        output_byte(console, c);
        break;
    }
}

void output_byte(Console& console, uint8_t c) {
    const TerminalDialect& terminal = dialect(console);
    if (c >= 0x80 && !terminal.cp437) c &= 0x7F;
    if (c == 0x00 || c == DEL) return;  // padding
    // A line feed leaves the line; a CR alone goes back to its start, where
    // the text still stands, so the line stays open.
    if (c == LF) console.line_open = false;
    if (c == TAB) console.line_open = true;
    if (c == ESC) {
        // An ESC inside a sequence starts a new one; the bytes before it are
        // dropped, unless they were complete without more (auto's ESC B).
        int length = console.sequence_length;
        if (length != 0 && length < Console::SEQUENCE_SIZE) {
            console.sequence[length] = ESC;
            if (dialect(console).grammar(console.sequence, length + 1) == SequenceEnd::CompleteBefore) {
                console.sequence_length = 0;
                carry_out_sequence(console, length);
            }
        }
        console.sequence[0] = ESC;
        console.sequence_length = 1;
    } else if (console.sequence_length != 0) {
        console.line_open = true;  // the sequence's own characters, as a program's last output
        collect_sequence_byte(console, c);
    } else if (c >= 0x20) {
        console.line_open = true;
        out_char_on(console.screen, c);  // in pc, 0x80-0xFF too
    } else if (!terminal.control(console.screen, c) && terminal.cp437) {
        console.line_open = true;
        out_char_on(console.screen, c);
    }
}

// The break restarts the whole system at once, from whatever state it finds:
// the prompt, a line input, a program waiting for a key or polling.
void check_break(Console& console, const KeyEvent& event) {
    if (!event.is_break) return;
    console.break_requested = true;
    resume_restart_point();
}

// Console output whose reader has gone (a closed pipe) ends the process as
// the end of keyboard input does. Before keys are read the picture is
// complete, also on a terminal shorter than the screen.
void check_output(Screen& screen) {
    if (output.closed) throw ProcessExit{};
    if (screen.stale || host_signal_news()) screen_catch_up(screen);
}

}  // namespace

uint8_t console_status(Console& console) {
    check_output(console.screen);
    KeyEvent event;
    if (!host_peek_key_event(&event)) return 0x00;
    uint8_t result = 0xFF;
    if (event.character == 0) {
        host_read_key_event(&event);
        result = 0x00;
    }
    check_break(console, event);
    return result;
}

uint8_t console_in(Console& console) {
    for (;;) {
        check_output(console.screen);
        KeyEvent event;
        if (!host_read_key_event(&event)) {
            // Keys from a file or pipe that has ended will never come.
            if (host_input_ended()) throw ProcessExit{};
            host_wait_for_input();
            continue;
        }
        check_break(console, event);
        if (event.character != 0) return event.character;
    }
}

void console_out(Console& console, uint8_t c) {
    check_output(console.screen);
    console.busy_since_poll = true;
    if (c >= 0x20 && c < DEL && console.sequence_length == 0) {
        console.line_open = true;
        out_char_on(console.screen, c);  // printable ASCII outside a sequence, the common case
        return;
    }
    output_byte(console, c);
}

void console_restart(Console& console) {
    console.sequence_length = 0;
    if (console.recognised >= 0) {
        console.recognised = -1;
        follow_dialect(console.screen, dialect(console));
    }
    screen_act(console.screen, {ScreenOp::ResetModes});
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

namespace {

struct BackspaceChoice {
    const char* name;
    uint8_t code;
};
constexpr BackspaceChoice BACKSPACE_CHOICES[BACKSPACE_COUNT] = {{"del", ERASE_GIVES_DEL},
                                                                {"bs", ERASE_GIVES_BS}};

}  // namespace

const char* backspace_name(int index) { return BACKSPACE_CHOICES[index].name; }

int find_backspace(const char* name) {
    for (int i = 0; i < BACKSPACE_COUNT; ++i) {
        if (names_equal(name, BACKSPACE_CHOICES[i].name)) return i;
    }
    return -1;
}

int console_backspace() { return host_erase_key() == ERASE_GIVES_BS ? 1 : 0; }

void console_set_backspace(int index) {
    if (index >= 0 && index < BACKSPACE_COUNT) host_set_erase_key(BACKSPACE_CHOICES[index].code);
}

int console_terminal(const Console& console) { return console.terminal; }

int console_terminal_in_use(const Console& console) {
    return console.terminal == TERMINAL_AUTO && console.recognised >= 0 ? console.recognised
                                                                        : console.terminal;
}

int console_last_recognised(const Console& console) { return console.last_recognised; }

const TerminalDialect& terminal_dialect(int index) { return *DIALECTS[index]; }

void console_recognise(Console& console, int index) {
    if (console.terminal != TERMINAL_AUTO || console.recognised >= 0) return;
    console.recognised = index;
    console.last_recognised = index;
    follow_dialect(console.screen, *DIALECTS[index]);
}

void console_set_terminal(Console& console, int index) {
    if (index < 0 || index >= TERMINAL_COUNT) return;
    bool changed = index != console.terminal;
    console.terminal = index;
    console.recognised = -1;
    if (changed) console.last_recognised = -1;
    follow_dialect(console.screen, *DIALECTS[index]);
    screen_set_rows(console.screen, console.rows > 0 ? console.rows : DIALECTS[index]->rows);
    if (changed) console_restart(console);
}

bool console_set_rows(Console& console, int rows) {
    if (rows < 0 || rows > MAX_SCREEN_ROWS) return false;
    console.rows = rows;
    console_set_terminal(console, console.terminal);
    return true;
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
