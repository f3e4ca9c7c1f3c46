// The terminal personalities against the in-memory screen: for each one a
// table of byte strings a program writes, with the rows and the cursor they
// leave, and the bytes the host terminal receives for attributes and modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "host/terminal.h"
#include "console/screen.h"
#include "console/streams.h"
#include "machine/machine.h"

namespace {

struct Case {
    const char* terminal;
    std::string input;
    std::vector<std::string> rows;  // the top rows, trailing blanks dropped
    int x, y;                       // the cursor afterwards
};

std::string trimmed(std::string row) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

// Row and column bytes of the ADM-3A family's cursor address.
std::string at(int row, int column) { return {char(32 + row), char(32 + column)}; }

std::string nul(int count) { return std::string(size_t(count), '\0'); }

class TerminalPersonality : public ::testing::Test {
protected:
    void SetUp() override { start("ansi"); }
    void TearDown() override { screen_capture_stop(screen); }
    void start(const char* terminal) {
        screen_capture_start(screen, 25, true);
        console_set_terminal(console, find_terminal(terminal));
        console_restart(console);
    }
    void put(const std::string& text) {
        for (char c : text) console_out(console, uint8_t(c));
    }
    void check(const Case& c) {
        SCOPED_TRACE(std::string(c.terminal) + ": " + c.input);
        start(c.terminal);
        put(c.input);
        for (size_t row = 0; row < c.rows.size(); ++row) {
            EXPECT_EQ(trimmed(screen_row(screen, int(row))), c.rows[row]) << "row " << row;
        }
        ASSERT_TRUE(screen_present(screen));
        EXPECT_EQ(screen.x, c.x);
        EXPECT_EQ(screen.y, c.y);
        EXPECT_EQ(screen.captured_err, "");
    }

    Machine machine;
    Console console{machine};
    StreamsOnScreen on_screen{console.screen};
    Screen& screen = console.screen;
};

TEST_F(TerminalPersonality, AnsiCursorMoves) {
    // clang-format off
    const Case cases[] = {
        {"ansi", "ab\x1b[2Dc", {"cb"}, 1, 0},
        {"ansi", "\x1b[5;5H\x1b[10Ax", {"    x"}, 5, 0},     // clamped at the top
        {"ansi", "\x1b[3;3H\x1b[0Cx", {"", "", "   x"}, 4, 2},  // a count of 0 is 1
        {"ansi", "\x1b[3B\x1b[2Cy", {"", "", "", "  y"}, 3, 3},
        {"ansi", "\x1b[1;75H\x1b[20Cz", {std::string(79, ' ') + "z"}, 79, 0},  // the wrap is held
        {"ansi", "\x1b[2;4fq", {"", "   q"}, 4, 1},
        {"ansi", "ab\x1b" "7\x1b[5;5Hx\x1b" "8c", {"abc", "", "", "", "    x"}, 3, 0},
        {"ansi", "ab\x1b[s\x1b[5;5Hx\x1b[uc", {"abc", "", "", "", "    x"}, 3, 0},
        {"ansi", "ab\x1b" "Ec", {"ab", "c"}, 1, 1},
        {"ansi", "ab\x1b" "Dc", {"ab", "  c"}, 3, 1},  // index keeps the column
        // A move after a character in column 79 ends the held wrap.
        {"ansi", std::string(80, 'x') + "\x1b[5;1H\ry", {std::string(80, 'x'), "", "", "", "y"}, 1, 4},
        // As on a VT100, what follows a character in column 79 acts on its row
        // until the next character: BS, cursor up, erase to the end of the line.
        {"ansi", std::string(80, 'x') + "\bZ", {std::string(78, 'x') + "Zx"}, 79, 0},
        {"ansi", "\r\n" + std::string(80, 'x') + "\x1b[AU", {std::string(79, ' ') + "U", std::string(80, 'x')}, 79, 0},
        {"ansi", std::string(80, 'x') + "\x1b[Kn", {std::string(79, 'x') + "n"}, 79, 0},
        {"vt52", std::string(80, 'x') + "\bZ", {std::string(78, 'x') + "Zx"}, 79, 0},
        // An ADM-3A moves on at once.
        {"adm3a", std::string(80, 'x') + "\bZ", {std::string(80, 'x'), "Z"}, 1, 1},
    };
    // clang-format on
    for (const Case& c : cases) check(c);
}

TEST_F(TerminalPersonality, AnsiLinesCharactersAndRegions) {
    const std::string rows = "1\r\n2\r\n3\r\n4";
    // clang-format off
    const Case cases[] = {
        {"ansi", rows + "\x1b[2;3H\x1b[L", {"1", "", "2", "3", "4"}, 0, 1},
        {"ansi", rows + "\x1b[2;1H\x1b[2L", {"1", "", "", "2", "3"}, 0, 1},
        {"ansi", rows + "\x1b[2;1H\x1b[M", {"1", "3", "4", ""}, 0, 1},
        {"ansi", rows + "\x1b[1;1H\x1b[9M", {"", "", "", ""}, 0, 0},
        {"ansi", "abcdef\x1b[1;2H\x1b[2P", {"adef"}, 1, 0},
        {"ansi", "abc\x1b[1;2H\x1b[2@", {"a  bc"}, 1, 0},
        {"ansi", "abcdef\x1b[1;2H\x1b[3X", {"a   ef"}, 1, 0},
        // A region of rows 2 and 3: its bottom scrolls it alone.
        {"ansi", rows + "\x1b[2;3r\x1b[3;1H\nx", {"1", "3", "x", "4"}, 1, 2},
        {"ansi", rows + "\x1b[2;3r\x1b[2;1H\x1b" "Mx", {"1", "x", "2", "4"}, 1, 1},
        {"ansi", rows + "\x1b[2;3r\x1b[2;1H\x1b[L", {"1", "", "2", "4"}, 0, 1},
        {"ansi", rows + "\x1b[3;2r", {"1", "2", "3", "4"}, 1, 3},  // an empty region is ignored
        {"ansi", "a\r\nb\x1b[1;1H\x1b" "M", {"", "a", "b"}, 0, 0},
        {"ansi", "abc\x1b[1;1H\x1b[4hX\x1b[4lY", {"XYbc"}, 2, 0},
        // Inside the region cursor moves stop at its edges; outside it they do not.
        {"ansi", rows + "\x1b[2;3r\x1b[3;1H\x1b[9Bx\x1b[9Ay", {"1", "2y", "x", "4"}, 2, 1},
        {"ansi", rows + "\x1b[2;3r\x1b[5;1H\x1b[9Az", {"z", "2", "3", "4"}, 1, 0},
    };
    // clang-format on
    for (const Case& c : cases) check(c);
}

TEST_F(TerminalPersonality, AnsiDrawsNoControlCharactersAndStripsBitSeven) {
    // clang-format off
    const Case cases[] = {
        {"ansi", "a" + nul(10) + "b\x7f" "c", {"abc"}, 3, 0},  // NUL and DEL are padding
        {"ansi", "a\x01\x1a\x0c\x0e\x1e" "b", {"ab"}, 2, 0},
        {"ansi", "\xc1\xe2\x8d\x8a" "c", {"Ab", "c"}, 1, 1},   // 0x8D 0x8A are CR LF
        {"ansi", "ab\x1b[?1049hcd\x1b(Bef\x1b[5nx", {"abcdefx"}, 7, 0},
        {"ansi", "a\x1b[1" + nul(3) + ";3Hb", {"a b"}, 3, 0},     // padding inside a sequence
    };
    // clang-format on
    for (const Case& c : cases) check(c);
}

TEST_F(TerminalPersonality, Adm3aCodes) {
    // clang-format off
    const Case cases[] = {
        {"adm3a", "\x1b=" + at(2, 5) + "x", {"", "", "     x"}, 6, 2},
        {"adm3a", "abc\r\ndef\x1a", {"", ""}, 0, 0},
        {"adm3a", "ab\r\ncd\x1e" "x", {"xb", "cd"}, 1, 0},
        // ^K up, ^L right, ^H left, ^J down with the column kept.
        {"adm3a", "\x1b=" + at(2, 2) + "x\x0by\x0cz\x08\x08w\nv", {"", "   ywz", "  x  v"}, 6, 2},
        {"adm3a", "ab\x1b[2Jcd", {"ab2Jcd"}, 6, 0},  // ESC [ is a whole (undefined) sequence
        {"adm3a", "\x1b=" + at(30, 0) + "q", {"q"}, 1, 0},  // outside the screen: the cursor stays
        {"adm3a", "a" + nul(4) + "b\x01\x05" "c", {"abc"}, 3, 0},
    };
    // clang-format on
    for (const Case& c : cases) check(c);
}

TEST_F(TerminalPersonality, KayproCodes) {
    const std::string rows = "1\r\n2\r\n3";
    // clang-format off
    const Case cases[] = {
        {"kaypro", "\x1b=" + at(1, 1) + "k", {"", " k"}, 2, 1},
        {"kaypro", rows + "\x1b=" + at(0, 1) + "\x17", {"1", "", ""}, 1, 0},
        {"kaypro", "abcd\x08\x08\x18", {"ab"}, 2, 0},
        {"kaypro", rows + "\x1b=" + at(1, 0) + "\x1b" "E", {"1", "", "2", "3"}, 0, 1},
        {"kaypro", rows + "\x1b=" + at(0, 0) + "\x1bR", {"2", "3", ""}, 0, 0},
        {"kaypro", "ab\x1b" "B6\x1b=" + at(3, 3) + "x\x1b" "C6c", {"abc", "", "", "   x"}, 3, 0},
        // Pixels and lines are read to their end and dropped.
        {"kaypro", "a\x1b*" + at(1, 1) + "b\x1b" "L" + at(1, 1) + at(2, 2) + "c\x1b " + at(0, 0) + "d",
         {"abcd"}, 4, 0},
        {"kaypro", "a\x1b" "B9b", {"ab"}, 2, 0},  // an undefined attribute
        {"kaypro", "\x1a\x1e" "x", {"x"}, 1, 0},
    };
    // clang-format on
    for (const Case& c : cases) check(c);
}

TEST_F(TerminalPersonality, Vt52Codes) {
    // clang-format off
    const Case cases[] = {
        {"vt52", "\x1bY" + at(3, 7) + "v", {"", "", "", "       v"}, 8, 3},
        {"vt52", "\x1bY" + at(2, 2) + "\x1b" "A\x1b" "Ax\x1b" "B\x1b" "D\x1b" "Dy\x1b" "Cz", {"  x", " y z"}, 4, 1},
        {"vt52", "abc\x1bHx", {"xbc"}, 1, 0},
        {"vt52", "abc\r\ndef\x1bY" + at(0, 1) + "\x1bJ", {"a", ""}, 1, 0},
        {"vt52", "abc\r\ndef\x1bY" + at(0, 1) + "\x1bK", {"a", "def"}, 1, 0},
        {"vt52", "a\r\nb\x1bH\x1bIx", {"x", "a", "b"}, 1, 0},  // reverse line feed at the top
        {"vt52", "ab\nc", {"ab", "  c"}, 3, 1},
        {"vt52", "ab\x1b[Hcd", {"abHcd"}, 5, 0},
    };
    // clang-format on
    for (const Case& c : cases) check(c);
}

TEST_F(TerminalPersonality, PcShowsGlyphsAndReadsTheAnsiSequences) {
    // clang-format off
    const Case cases[] = {
        {"pc", "a\x01\x1a" "b\xb3", {"a\x01\x1a" "b\xb3"}, 5, 0},
        {"pc", "xyz\x1b[2J\x1b[2;2Hq", {"", " q"}, 2, 1},
        {"pc", "a" + nul(3) + "b", {"ab"}, 2, 0},
        {"pc", "a\x1b[2\xb3" "b", {"a\xb3" "b"}, 3, 0},  // a glyph cannot be in a sequence: it ends it
    };
    // clang-format on
    for (const Case& c : cases) check(c);
}

TEST_F(TerminalPersonality, AttributesAndModesReachTheTerminalAndAreReset) {
    struct Bytes {
        const char* terminal;
        std::string input;
        std::string sent;  // what the terminal receives, cursor moves aside
    };
    // clang-format off
    const Bytes cases[] = {
        {"ansi", "\x1b[1;31mR\x1b[m", "\x1b[1;31mR\x1b[0m"},
        {"ansi", "\x1b[4;99;7;44m", "\x1b[4;7;44m"},  // 99 means nothing and is dropped
        {"ansi", "\x1b[?25l\x1b[?25h", "\x1b[?25l\x1b[?25h"},
        {"kaypro", "\x1b" "B0\x1b" "B3\x1b" "C0\x1b" "C4", "\x1b[7m\x1b[4m\x1b[27m\x1b[?25l"},
    };
    // clang-format on
    for (const Bytes& c : cases) {
        SCOPED_TRACE(c.input);
        start(c.terminal);
        put(c.input);
        output_flush();
        EXPECT_EQ(screen_terminal_bytes(), c.sent);
        // A program's end puts the terminal's defaults back.
        console_restart(console);
        output_flush();
        EXPECT_EQ(screen_terminal_bytes(), c.sent + "\x1b[0m\x1b[?25h\x1b[4l");
        console_restart(console);  // and only once
        output_flush();
        EXPECT_EQ(screen_terminal_bytes(), c.sent + "\x1b[0m\x1b[?25h\x1b[4l");
    }
}

TEST_F(TerminalPersonality, ResetEndsTheScrollRegion) {
    put("\x1b[2;3r");
    console_restart(console);
    put("\x1b[25;1H\nx");  // the whole screen scrolls again
    EXPECT_EQ(trimmed(screen_row(screen, 24)), "x");
    output_flush();
    EXPECT_NE(screen_terminal_bytes().find("\x1b[2;3r"), std::string::npos);
    EXPECT_NE(screen_terminal_bytes().find("\x1b[r"), std::string::npos);
}

TEST_F(TerminalPersonality, ParserStartsCleanAfterAReset) {
    for (const char* terminal : {"ansi", "adm3a", "kaypro", "vt52", "pc"}) {
        SCOPED_TRACE(terminal);
        start(terminal);
        put("\x1b");
        console_restart(console);
        put("Ab");
        EXPECT_EQ(trimmed(screen_row(screen, 0)), "Ab");
    }
    start("adm3a");
    put("\x1b=");
    console_set_terminal(console, find_terminal("vt52"));  // a change of terminal starts clean too
    put("xy");
    EXPECT_EQ(trimmed(screen_row(screen, 0)), "xy");
}

TEST_F(TerminalPersonality, UndefinedSequencesAreReportedOnlyWhereDiagnosticsShow) {
    machine.bdos_trace = 1;
    start("kaypro");
    put("a\x1b=" + at(0, 3) + "b\x1bZc");
    EXPECT_EQ(screen.captured_err, "\nUnsupported ESC sequence \"Z\"!\n");
    machine.bdos_trace = 0;
    start("kaypro");
    put("a\x1bZc");
    EXPECT_EQ(screen.captured_err, "");
    EXPECT_EQ(trimmed(screen_row(screen, 0)), "ac");
}

TEST(TerminalNames, FoundInAnyCase) {
    EXPECT_EQ(find_terminal("ansi"), 0);
    EXPECT_EQ(find_terminal("ADM3A"), 1);
    EXPECT_EQ(find_terminal("Kaypro"), 2);
    EXPECT_EQ(find_terminal("vt52"), 3);
    EXPECT_EQ(find_terminal("pc"), 4);
    EXPECT_EQ(find_terminal("vt5"), -1);
    EXPECT_EQ(find_terminal(""), -1);
    EXPECT_EQ(find_key_map("WordStar"), 0);
    EXPECT_EQ(find_key_map("vt100"), 1);
    EXPECT_EQ(find_key_map("none"), 2);
    EXPECT_EQ(find_key_map("emacs"), -1);
}

}  // namespace
