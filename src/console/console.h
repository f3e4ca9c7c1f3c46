// The console device: key status, key input, and output as a terminal.
#pragma once
#include <cstdint>

#include "console/screen.h"

struct Machine;

// The terminal personalities, by index: ansi, adm3a, kaypro, vt52, pc, and
// auto (the program's default), which recognises one of the first four by
// the program's output.
constexpr int TERMINAL_COUNT = 6;
constexpr int TERMINAL_AUTO = 5;

// The console's state: the personality that reads a program's bytes, the
// escape sequence being collected, where the console's line stands, and the
// screen it draws on. It is the console of one machine, whose trace decides
// whether its reports may be painted into a program's picture.
struct Console {
    const Machine& machine;
    Screen screen;
    static constexpr int SEQUENCE_SIZE = 32;
    int terminal = 0;
    // What auto recognised in the running program's output (-1: nothing
    // yet), and in the last program that showed it, for "term".
    int recognised = -1;
    int last_recognised = -1;
    uint8_t sequence[SEQUENCE_SIZE + 1] = {};  // one more for the terminating NUL of the message
    int sequence_length = 0;
    // The cursor stands away from the start of a line, as the bytes written
    // left it, whatever wrote them (BDOS functions 2, 6 and 9, BIOS CONOUT,
    // the command processor): a drawn character, a TAB or the characters of
    // an escape sequence (it may move the cursor anywhere) set it, an LF
    // clears it, and other bytes (a CR, which goes back over the line's text,
    // padding, BEL, BS, an ESC) leave it as it was.
    bool line_open = false;
    uint8_t column = 0;  // the cursor's column as the BDOS counts it
    // Console output (or, as the BDOS notes it, a file call) since the
    // program last looked for a key: the program is working, not waiting.
    bool busy_since_poll = true;
    int rows = 0;  // the screen's height --rows chose; 0 for the terminal's own
    // The break key (Ctrl-]) was read. The flag is the console's because only
    // the console reads keys and sets it, as it restarts the system; the
    // runner (which clears it at a program's start and looks at it between
    // slices) and the start-up (which tells a break from other restarts) read
    // it from the console they use.
    bool break_requested = false;

    explicit Console(const Machine& of) : machine(of) {}
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    // As made: ansi, nothing collected, no screen known yet.
    void reset();
};

uint8_t console_status(Console& console);       // 0xFF when a key is waiting, else 0; never blocks
uint8_t console_in(Console& console);           // blocks until a key
void console_out(Console& console, uint8_t c);  // one byte, read as the chosen terminal reads it

const char* terminal_name(int index);
int find_terminal(const char* name);  // the index, in any case; -1 for an unknown name
int console_terminal(const Console& console);
// The terminal that reads the output now: the one chosen, or the one auto
// recognised; auto itself while it has recognised none.
int console_terminal_in_use(const Console& console);
int console_last_recognised(const Console& console);  // -1 when auto has recognised none yet
// Chooses the personality; the screen follows its wrap and glyph rules.
void console_set_terminal(Console& console, int index);
// The screen's height for every terminal from now on (0: each terminal's own,
// 24 rows, 25 for pc); false, and nothing changes, outside 1 to 200.
bool console_set_rows(Console& console, int rows);
// The key maps (host/key_map.h) by name, in any case; -1 for an unknown name.
int find_key_map(const char* name);
// What the Backspace key gives, by index: del (DEL, the default), bs (BS).
constexpr int BACKSPACE_COUNT = 2;
const char* backspace_name(int index);
int find_backspace(const char* name);  // in any case; -1 for an unknown name
int console_backspace();
void console_set_backspace(int index);
// A program starts or the system restarts: no sequence is open, and the
// terminal's attributes, cursor, insert mode and scroll region are back to
// their defaults.
void console_restart(Console& console);

// Optional '-' and decimal digits after blanks and control characters;
// returns the characters consumed.
int parse_decimal(const char* text, int32_t* value);
