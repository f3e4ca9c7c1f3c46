// The terminal recognised by itself (auto): until a program's output shows
// which terminal it was installed for, the console understands the codes of
// the ANSI, ADM-3A/Kaypro and VT52 families; the first sequence that only one
// family has (ESC [ for ANSI, ESC = or a Kaypro sequence for the Kaypro, ESC Y
// for the VT52, and the others below) chooses that terminal, which then reads
// the program's output until the program ends. The codes the families give
// different meanings are read, before the choice, as the table in the README
// says: the VT52's cursor moves and erases (ESC B, C, D, H, J, K), the
// ADM-3A's control characters (^K, ^L, ^Z, ^^) and the Kaypro's (^W, ^X and
// ESC E), and LF as the text-mode line end; none of them chooses.
#include "console/ascii.h"
#include "console/console.h"
#include "console/terminal_dialect.h"

namespace {

// The terminal that a sequence's second byte shows, or -1 when the
// families share it. ESC B and ESC C with a digit after them are the
// Kaypro's video attributes; without one the VT52's cursor moves.
int family_of(const uint8_t* bytes, int length) {
    switch (bytes[1]) {
    case '[':
    case '7':
    case '8':
    case 'M': return find_terminal("ansi");
    case '=':
    case 'R':
    case '*':
    case ' ':
    case 'L': return find_terminal("kaypro");
    case 'B':
    case 'C': return length == 3 ? find_terminal("kaypro") : -1;
    case 'Y':
    case 'A':
    case 'I': return find_terminal("vt52");
    default: return -1;
    }
}

bool is_video_choice(uint8_t c) { return c >= '0' && c <= '7'; }

SequenceEnd auto_grammar(const uint8_t* bytes, int length) {
    if (length < 2) return SequenceEnd::More;
    switch (bytes[1]) {
    case '[': return ANSI_TERMINAL.grammar(bytes, length);
    case 'B':
    case 'C':
        if (length == 2) return SequenceEnd::More;
        return is_video_choice(bytes[2]) ? SequenceEnd::Complete : SequenceEnd::CompleteBefore;
    case 'D':  // the VT52's cursor left, not the Kaypro's line of six bytes
        return SequenceEnd::Complete;
    case 'Y': return VT52_TERMINAL.grammar(bytes, length);
    default: return KAYPRO_TERMINAL.grammar(bytes, length);
    }
}

bool auto_sequence(Screen& s, const uint8_t* bytes, int length) {
    switch (bytes[1]) {
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'J':
    case 'K': return VT52_TERMINAL.sequence(s, bytes, length);
    case 'E': return KAYPRO_TERMINAL.sequence(s, bytes, length);
    default: return false;
    }
}

bool auto_control(Screen& s, uint8_t c) {
    if (c == LF) return terminal_common_control(s, c);
    return KAYPRO_TERMINAL.control(s, c);
}

}  // namespace

// Before the choice the wrap is held, as on the ANSI terminal and the VT52.
const TerminalDialect AUTO_TERMINAL = {"auto", auto_grammar, auto_sequence, auto_control,
                                       false,  true,         SCREEN_ROWS,   family_of};
