// The terminal personalities: how the console reads the bytes a program
// writes, one dialect of codes per terminal, all drawn through the screen
// model. The console device collects escape sequences and hands complete ones
// to the chosen dialect; this header is what the dialects share.
#pragma once
#include <cstdint>

#include "console/screen.h"

// Where an escape sequence stands after its last byte.
enum class SequenceEnd {
    More,            // it needs more bytes
    Complete,        // its grammar ends here
    Broken,          // the last byte cannot belong to it: the sequence ends before that byte
    CompleteBefore,  // the sequence is complete without the last byte, which is then taken for itself
};

struct TerminalDialect {
    const char* name;
    // The bytes collected so far, ESC first.
    SequenceEnd (*grammar)(const uint8_t* bytes, int length);
    // Carries out a complete sequence; false when the terminal does not define it.
    bool (*sequence)(Screen& s, const uint8_t* bytes, int length);
    // Carries out a control character other than ESC, NUL and DEL; false when
    // it has no meaning for the terminal.
    bool (*control)(Screen& s, uint8_t c);
    // Control characters without a meaning and bytes 0x80-0xFF show as code
    // page 437 glyphs; otherwise the former are not drawn and the latter lose bit 7.
    bool cp437;
    // A character written in column 79 holds the wrap until the next one, as
    // on a VT100 or VT52; otherwise the cursor moves on at once, as on a PC
    // console or an ADM-3A, and at the bottom right the screen scrolls.
    bool held_wrap;
    // The screen's height, unless --rows chooses another.
    int rows;
    // For auto only: the terminal whose family a complete sequence belongs
    // to, or -1; the console then acts as that terminal, which carries the
    // sequence out. Null for the terminals themselves.
    int (*family)(const uint8_t* bytes, int length) = nullptr;
};

extern const TerminalDialect ANSI_TERMINAL;
extern const TerminalDialect ADM3A_TERMINAL;
extern const TerminalDialect KAYPRO_TERMINAL;
extern const TerminalDialect VT52_TERMINAL;
extern const TerminalDialect PC_TERMINAL;
extern const TerminalDialect AUTO_TERMINAL;

// The personality by index (console.h), and the one `auto` recognised.
const TerminalDialect& terminal_dialect(int index);
// `auto` has seen a sequence of `index`'s family: it acts as that terminal
// until the program ends.
struct Console;
void console_recognise(Console& console, int index);

// The ADM-3A's sequences and control characters, which the Kaypro's extend.
bool adm3a_sequence(Screen& s, const uint8_t* bytes, int length);
bool adm3a_control(Screen& s, uint8_t c);

// Shared by the dialects: the grammar of ESC and one byte, with the lengths
// of the longer sequences the dialect names (the row and column bytes of a
// cursor address, for example). `length_of` gives 0 for a plain ESC x.
SequenceEnd fixed_length_grammar(const uint8_t* bytes, int length, int (*length_of)(uint8_t x));

// Shared by the dialects, on top of the screen's actions.
// Cursor address of the ADM-3A family: row and column plus 32.
void terminal_address(Screen& s, uint8_t row, uint8_t column);
// LF of a real terminal: the column stays, scrolls at the bottom. Without a
// screen the LF goes out as it is, as every byte does there.
void terminal_line_down(Screen& s);
// The control characters every dialect knows: CR, BS, TAB, BEL, and LF as the
// text-mode line end. False for the others.
bool terminal_common_control(Screen& s, uint8_t c);
