// The terminal recognised by itself: each family's first sequences choose it,
// the codes the families share act as the README's table says and choose
// nothing, and the choice lasts until the program ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "console/streams.h"
#include "machine/machine.h"

namespace {

std::string trimmed(const std::string& row) { return row.substr(0, row.find_last_not_of(' ') + 1); }

class AutoTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        console_set_terminal(console, TERMINAL_AUTO);
        screen_capture_start(screen, 24, true);
    }
    void TearDown() override { screen_capture_stop(screen); }

    void put(const std::string& text) {
        for (char c : text) console_out(console, uint8_t(c));
    }

    std::string recognised() const {
        int in_use = console_terminal_in_use(console);
        return in_use == TERMINAL_AUTO ? "" : terminal_name(in_use);
    }

    Machine machine;
    Console console{machine};
    StreamsOnScreen on_screen{console.screen};
    Screen& screen = console.screen;
};

struct Case {
    const char* what;
    std::string output;
    const char* chosen;             // "" while undecided
    std::vector<std::string> rows;  // from the top, trailing blanks cut
    int x;
    int y;
};

// clang-format off
const Case CASES[] = {
    // Each family's own sequences choose it.
    {"ANSI cursor address", "\x1b[3;5Hx", "ansi", {"", "", "    x"}, 5, 2},
    {"ANSI erase", "ab\x1b[2J", "ansi", {""}, 0, 0},
    {"ANSI save and restore", "ab\x1b" "7\r\n\x1b" "8x", "ansi", {"abx"}, 3, 0},
    {"ANSI reverse index", "ab\x1bMx", "ansi", {"  x", "ab"}, 3, 0},
    {"ADM-3A address", "\x1b=\"$x", "kaypro", {"", "", "    x"}, 5, 2},
    {"Kaypro delete line", "ab\r\ncd\x1b=  \x1bR", "kaypro", {"cd"}, 0, 0},
    {"Kaypro video attribute", "\x1b" "B1x\x1b" "C1", "kaypro", {"x"}, 1, 0},
    {"Kaypro pixel", "a\x1b*!!b", "kaypro", {"ab"}, 2, 0},
    {"VT52 address", "\x1bY\"$x", "vt52", {"", "", "    x"}, 5, 2},
    {"VT52 cursor up", "ab\r\ncd\x1b" "Ax", "vt52", {"abx", "cd"}, 3, 0},
    {"VT52 reverse line feed", "ab\x1bIx", "vt52", {"  x", "ab"}, 3, 0},
    // The shared codes act as one family's and choose nothing.
    {"ESC B without a digit: down", "ab\x1b" "Bx", "", {"ab", "  x"}, 3, 1},
    {"ESC B before an ESC: down", "ab\x1b" "B\x1b" "Bx", "", {"ab", "", "  x"}, 3, 2},
    {"ESC C without a digit: right", "ab\x1b" "Cx", "", {"ab x"}, 4, 0},
    {"ESC D: left", "ab\x1b" "Dx", "", {"ax"}, 2, 0},
    {"ESC H: home", "ab\r\ncd\x1bHx", "", {"xb", "cd"}, 1, 0},
    {"ESC J: erase to the end of the screen", "ab\r\ncd\x1bH\x1b" "C\x1bJ", "", {"a"}, 1, 0},
    {"ESC K: erase to the end of the line", "abc\x1b" "D\x1b" "D\x1bK\r\nd", "", {"a", "d"}, 1, 1},
    {"ESC E: insert a line", "ab\r\ncd\x1b" "E", "", {"ab", "", "cd"}, 0, 1},
    {"^Z: clear", "ab\r\ncd\x1a", "", {""}, 0, 0},
    {"^K: up", "ab\r\ncd\x0bx", "", {"abx", "cd"}, 3, 0},
    {"^L: right", "ab\x0cx", "", {"ab x"}, 4, 0},
    {"^^: home", "ab\r\ncd\x1ex", "", {"xb", "cd"}, 1, 0},
    {"^W: erase to the end of the screen", "ab\r\ncd\x1e\x0c\x17", "", {"a"}, 1, 0},
    {"^X: erase to the end of the line", "abc\x08\x08\x18\r\nd", "", {"a", "d"}, 1, 1},
    {"LF: column 0 of the next row", "ab\ncd", "", {"ab", "cd"}, 2, 1},
    // After the choice they are the chosen terminal's.
    {"^Z on ANSI: nothing", "\x1b[1;1Hab\x1a", "ansi", {"ab"}, 2, 0},
    {"ESC D on ANSI: index", "\x1b[1;1Hab\x1b" "Dx", "ansi", {"ab", "  x"}, 3, 1},
    {"LF on a Kaypro: the column stays", "\x1b=  ab\ncd", "kaypro", {"ab", "  cd"}, 4, 1},
    {"ESC [ on a Kaypro: not a sequence", "\x1b=  \x1b[2Jx", "kaypro", {"2Jx"}, 3, 0},
    {"^Z on a VT52: nothing", "\x1bY  ab\x1a", "vt52", {"ab"}, 2, 0},
    {"ESC B on a VT52: down", "\x1bY  ab\x1b" "B1", "vt52", {"ab", "  1"}, 3, 1},
};
// clang-format on

TEST_F(AutoTerminal, RecognitionRules) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        console_set_terminal(console, TERMINAL_AUTO);
        screen_capture_start(screen, 24, true);
        console_restart(console);
        put(c.output);
        EXPECT_EQ(recognised(), c.chosen);
        for (size_t row = 0; row < 4; ++row) {
            std::string expected = row < c.rows.size() ? c.rows[row] : "";
            EXPECT_EQ(trimmed(screen_row(screen, int(row))), expected) << "row " << row;
        }
        EXPECT_EQ(screen.x, c.x);
        EXPECT_EQ(screen.y, c.y);
    }
}

// The choice lasts until the program ends; "term" names the one the last
// program showed; choosing a terminal forgets it.
TEST_F(AutoTerminal, TheChoiceEndsWithTheProgram) {
    put("\x1bY  ");
    EXPECT_EQ(recognised(), "vt52");
    put("\x1b[2J");  // read as the VT52 reads it: no recognition again
    EXPECT_EQ(recognised(), "vt52");
    console_restart(console);
    EXPECT_EQ(recognised(), "");
    EXPECT_STREQ(terminal_name(console_last_recognised(console)), "vt52");
    put("\x1b[H");
    EXPECT_EQ(recognised(), "ansi");
    console_set_terminal(console, find_terminal("adm3a"));
    EXPECT_EQ(console_last_recognised(console), -1);
    EXPECT_STREQ(terminal_name(console_terminal_in_use(console)), "adm3a");
}

// A Kaypro or ADM-3A program wraps at once in the last column, as those
// terminals do; before the choice the wrap is held.
TEST_F(AutoTerminal, TheChosenTerminalsWrapRule) {
    put(std::string(80, 'x'));
    EXPECT_EQ(screen.wrap, Wrap::Held);
    put("\x1b=  " + std::string(80, 'y'));
    EXPECT_EQ(screen.wrap, Wrap::Advanced);
    console_restart(console);
    EXPECT_TRUE(screen.held_wrap);
}

}  // namespace
