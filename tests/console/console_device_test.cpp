// The console device against the in-memory screen: cursor and cells after
// console_out, the escape subset, glyphs, and the keys of console_in and
// console_status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "host/key_map.h"
#include "host/key_state.h"
#include "console/streams.h"
#include "host/terminal.h"
#include "console/screen.h"
#include "machine/machine.h"

namespace {

class ConsoleDevice : public ::testing::Test {
protected:
    void SetUp() override { screen_capture_start(screen, 25, true); }
    void TearDown() override { screen_capture_stop(screen); }

    void put(const std::string& text) {
        for (char c : text) console_out(console, uint8_t(c));
    }

    void expect_cursor(int x, int y) {
        EXPECT_TRUE(screen_present(screen));
        EXPECT_EQ(screen.x, x);
        EXPECT_EQ(screen.y, y);
    }

    // Every cell of the screen holds the letter of its row.
    void fill_screen(int rows) {
        put("\x1b[H");
        for (int row = 0; row < rows; ++row) {
            put("\x1b[" + std::to_string(row + 1) + ";1H");
            put(std::string(SCREEN_COLUMNS - 1, char('A' + row % 26)));
        }
    }

    Machine machine;
    Console console{machine};
    StreamsOnScreen on_screen{console.screen};
    Screen& screen = console.screen;
};

TEST_F(ConsoleDevice, EightyCharactersThenCrLfLeaveNoEmptyRow) {
    put(std::string(80, 'x') + "\r\nnext");
    EXPECT_EQ(screen_row(screen, 0), std::string(80, 'x'));
    EXPECT_EQ(screen_row(screen, 1).substr(0, 5), "next ");
    expect_cursor(4, 1);
}

TEST_F(ConsoleDevice, EightyCharactersThenCrLfOnTheBottomRow) {
    put("\x1b[25;1H" + std::string(80, 'y') + "\r\nz");
    EXPECT_EQ(screen_row(screen, 23), std::string(80, 'y'));
    EXPECT_EQ(screen_row(screen, 24).substr(0, 2), "z ");
    expect_cursor(1, 24);
}

// On the default terminal, as on a VT100, a character in column 79 holds the
// wrap: the cursor stays until the next character goes to the next row.
TEST_F(ConsoleDevice, CharacterInTheLastColumnHoldsTheWrapUntilTheNext) {
    put(std::string(80, 'x'));
    expect_cursor(79, 0);
    EXPECT_EQ(screen.wrap, Wrap::Held);
    put("a");  // no CR or LF: the text goes on in the next row
    expect_cursor(1, 1);
    EXPECT_EQ(screen_cell(screen, 0, 1), 'a');
}

// In the bottom right cell the held wrap scrolls nothing: a full-screen
// program's status line stays on the last row and its first row stays too.
TEST_F(ConsoleDevice, TheBottomRightCellScrollsNothing) {
    put("top\x1b[25;1H" + std::string(80, '='));
    EXPECT_EQ(screen_row(screen, 0).substr(0, 4), "top ");
    EXPECT_EQ(screen_row(screen, 24), std::string(80, '='));
    expect_cursor(79, 24);
    put("\x1b[12;1Hmid");
    EXPECT_EQ(screen_row(screen, 0).substr(0, 4), "top ");
}

// An ADM-3A or a PC console moves on at once, scrolling at the bottom right;
// a CR or LF right after takes that advance back, so that 80 characters and
// CR LF fill one row.
TEST_F(ConsoleDevice, OnAnAdm3aTheLastColumnWrapsAtOnceAndCrLfTakesItBack) {
    console_set_terminal(console, find_terminal("adm3a"));
    put(std::string(80, 'x'));
    expect_cursor(0, 1);
    EXPECT_EQ(screen.wrap, Wrap::Advanced);
    put("\r\nz");
    expect_cursor(1, 1);
    EXPECT_EQ(screen_row(screen, 1).substr(0, 2), "z ");
    put("\x1b=8 " + std::string(80, 'y'));  // the bottom right cell: the screen scrolls
    expect_cursor(0, 24);
    EXPECT_EQ(screen_row(screen, 23), std::string(80, 'y'));
}

// With the wrap held, 80 characters and CR LF need no cursor move to fill one row.
TEST_F(ConsoleDevice, EightyCharactersAndCrLfSendNoMoveWhenTheWrapIsHeld) {
    std::string before = screen_terminal_bytes();
    put(std::string(80, 'x') + "\r\n");
    expect_cursor(0, 1);
    EXPECT_EQ(screen_terminal_bytes().substr(before.size()), std::string(80, 'x') + "\r\n");
}

TEST_F(ConsoleDevice, LoneLineFeedReturnsToColumnZero) {
    put("abc\n");
    expect_cursor(0, 1);
}

TEST_F(ConsoleDevice, CursorPositionForms) {
    struct Case {
        const char* sequence;
        int x, y;
    };
    // clang-format off
    const Case cases[] = {
        {"\x1b[H", 0, 0},     {"\x1b[12;40H", 39, 11}, {"\x1b[;5H", 4, 0},
        {"\x1b[5H", 0, 4},    {"\x1b[0;0H", 0, 0},     {"\x1b[25;80H", 79, 24},
        {"\x1b[ 3; 7H", 6, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence + 1);
        put("\x1b[10;10H");
        put(c.sequence);
        expect_cursor(c.x, c.y);
    }
}

TEST_F(ConsoleDevice, PositionOutsideTheBufferLeavesTheCursor) {
    for (const char* sequence :
         {"\x1b[26;1H", "\x1b[1;81H", "\x1b[-3;1H", "\x1b[99999999999;1H", "\x1b[2147483648;1H"}) {
        SCOPED_TRACE(sequence + 1);
        put("\x1b[3;4H");
        put(sequence);
        expect_cursor(3, 2);
    }
    EXPECT_EQ(screen.captured_err, "");
}

TEST_F(ConsoleDevice, EraseDisplayForms) {
    fill_screen(25);
    put("\x1b[11;11H\x1b[J");  // cursor to the end of the screen
    expect_cursor(10, 10);
    EXPECT_EQ(screen_row(screen, 9), std::string(79, 'J') + " ");
    EXPECT_EQ(screen_row(screen, 10), std::string(10, 'K') + std::string(70, ' '));
    EXPECT_EQ(screen_row(screen, 24), std::string(80, ' '));

    fill_screen(25);
    put("\x1b[3;6H\x1b[1J");  // top left up to the cursor, not its cell
    expect_cursor(5, 2);
    EXPECT_EQ(screen_row(screen, 1), std::string(80, ' '));
    EXPECT_EQ(screen_row(screen, 2), std::string(5, ' ') + std::string(74, 'C') + " ");

    fill_screen(25);
    put("\x1b[3;6H\x1b[2J");
    expect_cursor(0, 0);
    for (int row = 0; row < 25; ++row) EXPECT_EQ(screen_row(screen, row), std::string(80, ' '));
}

TEST_F(ConsoleDevice, EraseLineForms) {
    struct Case {
        const char* sequence;
        std::string row;
    };
    const Case cases[] = {
        {"\x1b[K", std::string(10, 'E') + std::string(70, ' ')},
        {"\x1b[0K", std::string(10, 'E') + std::string(70, ' ')},
        {"\x1b[1K", std::string(10, ' ') + std::string(69, 'E') + " "},
        {"\x1b[10K", std::string(10, ' ') + std::string(69, 'E') + " "},  // only the first digit counts
        {"\x1b[2K", std::string(80, ' ')},
        {"\x1b[5K", std::string(79, 'E') + " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence + 1);
        fill_screen(25);
        put("\x1b[5;11H");
        put(c.sequence);
        expect_cursor(10, 4);
        EXPECT_EQ(screen_row(screen, 4), c.row);
        EXPECT_EQ(screen_row(screen, 3), std::string(79, 'D') + " ");
        EXPECT_EQ(screen_row(screen, 5), std::string(79, 'F') + " ");
    }
    EXPECT_EQ(screen.captured_err, "");
}

// On a terminal taller than 25 rows the erases reach its last row: a clear
// leaves nothing of what was on the window before.
TEST_F(ConsoleDevice, ErasesReachTheLastRowOfATallTerminal) {
    screen_capture_start(screen, 40, true);
    fill_screen(40);
    put("\x1b[31;1H\x1b[J");
    EXPECT_EQ(screen_row(screen, 29), std::string(79, 'D') + " ");
    for (int row = 30; row < 40; ++row) EXPECT_EQ(screen_row(screen, row), std::string(80, ' '));
    for (const char* clear : {"\x1b[2J", "\x1b[H\x1b[J"}) {
        fill_screen(40);
        put(clear);
        for (int row = 0; row < 40; ++row) EXPECT_EQ(screen_row(screen, row), std::string(80, ' ')) << row;
    }
    console_set_terminal(console, find_terminal("adm3a"));
    put("\x1b=G xyz");  // row 39, column 0
    ASSERT_EQ(screen_row(screen, 39).substr(0, 3), "xyz");
    put("\x1a");  // ^Z clears the screen
    EXPECT_EQ(screen_row(screen, 39), std::string(80, ' '));
}

TEST_F(ConsoleDevice, AttributesAndUnknownParametersDoNothing) {
    fill_screen(25);
    put("\x1b[4;4H\x1b[0m\x1b[1;31m\x1b[3J\x1b[5K\x1b[m");
    expect_cursor(3, 3);
    EXPECT_EQ(screen_row(screen, 3), std::string(79, 'D') + " ");
    EXPECT_EQ(screen.captured_err, "");
}

TEST_F(ConsoleDevice, UndefinedSequencesEndWithTheirGrammarAndAreDropped) {
    struct Case {
        std::string sequence;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {"\x1b[?7l", "[?7l"},  // a CSI sequence ends at its final byte
        {"\x1b[5n", "[5n"},
        {"\x1b[1;2$p", "[1;2$p"},
        {"\x1b(B", "(B"},      // intermediate bytes, then the final one
        {"\x1bZ", "Z"},        // any other ESC x ends after x
        {"\x1b\x01", ""},      // a control character cannot be in one: it ends before it
    };
    // clang-format on
    machine.bdos_trace = 1;  // the reports show only where diagnostics may be shown
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        screen_capture_start(screen, 25, true);
        put("ab" + c.sequence + "cd");
        EXPECT_EQ(screen.captured_err, "\nUnsupported ESC sequence \"" + c.message + "\"!\n");
        // The text after the sequence is drawn, after the report on the same screen.
        EXPECT_EQ(screen_row(screen, 0).substr(0, 2), "ab");
        EXPECT_EQ(screen_row(screen, 2).substr(0, 2), "cd");
    }
    machine.bdos_trace = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        screen_capture_start(screen, 25, true);
        put("ab" + c.sequence + "cd");
        EXPECT_EQ(screen.captured_err, "");
        EXPECT_EQ(screen_row(screen, 0).substr(0, 5), "abcd ");
    }
}

TEST_F(ConsoleDevice, EscapeInsideASequenceRestartsIt) {
    put("\x1b[12\x1b[3;3H");
    expect_cursor(2, 2);
    EXPECT_EQ(screen_row(screen, 0), std::string(80, ' '));
    EXPECT_EQ(screen.captured_err, "");
}

TEST_F(ConsoleDevice, OverlongSequenceIsDroppedAndWhatFollowsIsText) {
    machine.bdos_trace = 1;
    put("\x1b[" + std::string(30, '1'));  // 32 bytes, no letter
    EXPECT_EQ(screen.captured_err, "\nUnsupported ESC sequence \"[" + std::string(30, '1') + "\"!\n");
    screen_capture_start(screen, 25, true);
    put("2;3H");
    EXPECT_EQ(screen_row(screen, 0).substr(0, 5), "2;3H ");
    EXPECT_EQ(screen.captured_err, "");
    machine.bdos_trace = 0;
}

TEST_F(ConsoleDevice, ThirtyTwoByteSequenceStillWorks) {
    put("\x1b[" + std::string(26, '0') + "5;7H");  // 32 bytes with the letter
    expect_cursor(6, 4);
    EXPECT_EQ(screen.captured_err, "");
}

TEST_F(ConsoleDevice, EscapeSequencesLeaveTheWrapState) {
    put(std::string(80, 'x'));
    put("\x1b[0m\r\n");
    expect_cursor(0, 1);
    EXPECT_EQ(screen_row(screen, 2), std::string(80, ' '));
}

TEST_F(ConsoleDevice, ControlCharactersTheConsoleProcesses) {
    put("abc\b\bX");
    EXPECT_EQ(screen_row(screen, 0).substr(0, 4), "aXc ");
    put("\r\b\b");  // BS stops at column 0
    expect_cursor(0, 0);
    put("\a");
    expect_cursor(0, 0);
    put("ab\t");
    expect_cursor(8, 0);
    put("\t");
    expect_cursor(16, 0);
    put("\x1b[1;79H\t");  // as on a VT100: no further than the last column
    expect_cursor(79, 0);
    put("\tz");  // a character there holds the wrap
    expect_cursor(79, 0);
    EXPECT_EQ(screen_cell(screen, 79, 0), 'z');
}

// Whether the bytes written left the cursor inside a line, as the prompt
// asks before it starts: a CR or an LF ends the line, and bytes that draw
// nothing keep what the bytes before them left.
TEST_F(ConsoleDevice, LineOpenFollowsTheLastDrawingByte) {
    struct Case {
        std::string bytes;
        bool open;
    };
    // clang-format off
    const Case cases[] = {
        {"abc", true},
        {"abc\r\n", false},
        {"abc\n\r", false},
        {"abc\r", true},  // back at the start of a line that holds text
        {"\r\n\t", true},
        {"\r\n\x1b[5C", true},    // a sequence may move the cursor anywhere
        {"\r\n\xc1", true},       // drawn as 'A'
        {"ab\x8d\x8a", false},     // bit 7 is dropped: CR LF
        {"\r\n\a", false},        // BEL, BS, ESC and padding keep the state
        {"\r\n\b", false},
        {"ab\b", true},
        {"ab\x1b", true},
        {std::string("abc\r\n\0\x7f", 7), false},
    };
    // clang-format on
    for (const Case& c : cases) {
        console.line_open = false;
        put(c.bytes);
        EXPECT_EQ(console.line_open, c.open) << c.bytes;
        console_restart(console);
    }
}

TEST_F(ConsoleDevice, PcTerminalShowsOtherBytesAsCodePage437Glyphs) {
    struct Case {
        uint8_t byte;
        const char* utf8;
    };
    // clang-format off
    const Case cases[] = {
        {0x01, "\u263A"}, {0x0C, "\u2640"}, {0x1A, "\u2192"}, {0x1B, "\u2190"}, {0x7F, "\u2302"},
        {0x80, "\u00C7"}, {0xB3, "\u2502"}, {0xDB, "\u2588"}, {0xFF, "\u00A0"},
        {0x00, " "},
    };
    // clang-format on
    console_set_terminal(console, find_terminal("pc"));
    for (bool utf8 : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(int(c.byte));
            screen_capture_start(screen, 25, utf8);
            console_out(console, '<');
            if (c.byte == 0x1B || c.byte == 0x00 || c.byte == 0x7F) {
                // ESC through console_out opens a sequence, NUL and DEL are padding;
                // through the stream they are glyphs.
                out_char_on(screen, c.byte);
            } else {
                console_out(console, c.byte);
            }
            console_out(console, '>');
            expect_cursor(3, 0);
            EXPECT_EQ(screen_cell(screen, 1, 0), c.byte);
            std::string shown = utf8 || c.byte == 0x00 ? c.utf8 : "?";
            EXPECT_EQ(screen_terminal_bytes(), "<" + shown + ">");
        }
    }
}

// Output is buffered: a thousand characters and a cursor move leave in a
// write or two (one more when the 20 ms limit passes meanwhile), and a flush
// sends the rest.
TEST_F(ConsoleDevice, OutputLeavesInFewWrites) {
    int before = output.write_count;
    put(std::string(1000, 'h'));
    put("\x1b[3;3H");
    EXPECT_LE(output.write_count, before + 2);
    output_flush();
    std::string bytes = screen_terminal_bytes();
    EXPECT_EQ(bytes.substr(bytes.size() - 6), "\x1b[3;3H");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 'h'), 1000);
}

TEST_F(ConsoleDevice, ReportFollowsTheOutputBeforeIt) {
    put("ab");
    int before = output.write_count;
    err_printf("cd");  // a report is never held back, and what came first goes first
    EXPECT_EQ(output.write_count, before + 1);
    EXPECT_EQ(screen_terminal_bytes(), "abcd");
}

TEST_F(ConsoleDevice, ErrorStreamSharesTheScreen) {
    put("ab");
    err_printf("cd");
    put("e");
    EXPECT_EQ(screen_row(screen, 0).substr(0, 6), "abcde ");
    EXPECT_EQ(screen.captured_err, "cd");
}

TEST_F(ConsoleDevice, WithoutAScreenBytesPassAsTheTerminalReadsThem) {
    struct Case {
        const char* terminal;
        std::string out;
        std::string err;
    };
    // clang-format off
    const Case cases[] = {
        {"pc", std::string(80, 'x') + "\r\n\x01\xff" "A\n", ""},
        {"ansi", std::string(80, 'x') + "\r\nA\n", ""},  // 0x01 means nothing, 0xFF loses bit 7: DEL
        // ESC [ is all of a sequence there, and an undefined one.
        {"adm3a", std::string(80, 'x') + "\r\n2JA\n", "\nUnsupported ESC sequence \"[\"!\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        console_set_terminal(console, find_terminal(c.terminal));
        screen_capture_stop(screen);
        streams_capture_start();
        put(std::string(80, 'x') + "\r\n\x1b[2J\x01\xff" + std::string(1, '\0') + "A\n");
        streams_capture_stop();
        EXPECT_EQ(streams_captured_out(), c.out);
        EXPECT_EQ(streams_captured_err(), c.err);
    }
}

class ConsoleKeys : public ConsoleDevice {
protected:
    void TearDown() override {
        host_set_key_map(0);
        ConsoleDevice::TearDown();
    }
};

TEST_F(ConsoleKeys, CtrlQArrivesAsItself) {
    // clang-format off
    host_script_keys("\x11" "a\x03");
    // clang-format on
    EXPECT_EQ(console_in(console), 0x11);
    EXPECT_EQ(console_in(console), 'a');
    EXPECT_EQ(console_in(console), 0x03);
}

TEST_F(ConsoleKeys, StatusLeavesAKeyQueued) {
    host_script_keys("k");
    EXPECT_EQ(console_status(console), 0xFF);
    EXPECT_EQ(console_status(console), 0xFF);
    EXPECT_EQ(console_in(console), 'k');
    EXPECT_EQ(console_status(console), 0x00);
}

TEST_F(ConsoleKeys, EndOfInputEndsTheProcessInsteadOfWaiting) {
    host_script_keys("");
    EXPECT_EQ(console_status(console), 0x00);
    EXPECT_THROW(console_in(console), ProcessExit);
}

TEST_F(ConsoleKeys, SpecialKeysYieldNoCharacterWithoutAKeyMap) {
    host_set_key_map(find_key_map("none"));
    // Up, F1 (SS3), F5, Ctrl-Right, the Linux console's F1, Delete, Home.
    host_script_terminal_keys("\x1b[A\x1bOP\x1b[15~\x1b[1;5C\x1b[[A\x1b[3~\x1b[Hz");
    EXPECT_EQ(console_in(console), 'z');
    EXPECT_THROW(console_in(console), ProcessExit);
}

TEST_F(ConsoleKeys, SpecialKeysAreDroppedOneByOneByStatus) {
    host_set_key_map(find_key_map("none"));
    host_script_terminal_keys("\x1b[A\x1b[Bq");
    EXPECT_EQ(console_status(console), 0x00);
    EXPECT_EQ(console_status(console), 0x00);
    EXPECT_EQ(console_status(console), 0xFF);
    EXPECT_EQ(console_in(console), 'q');
}

// The erase key gives DEL, as the delete key of the terminals CP/M software
// was installed for, or BS when chosen; Ctrl-H is BS either way.
TEST_F(ConsoleKeys, EscapeKeyAndEraseKey) {
    for (const char* choice : {"del", "BS"}) {
        SCOPED_TRACE(choice);
        console_set_backspace(find_backspace(choice));
        // clang-format off
        host_script_terminal_keys("\x1b" "x\x7f\x08\x1b");
        // clang-format on
        EXPECT_EQ(console_in(console), 0x1B);
        EXPECT_EQ(console_in(console), 'x');
        EXPECT_EQ(console_in(console), choice[0] == 'd' ? 0x7F : 0x08);
        EXPECT_EQ(console_in(console), 0x08);
        EXPECT_EQ(console_in(console), 0x1B);  // a lone ESC at the end of input
    }
    EXPECT_EQ(console_backspace(), find_backspace("bs"));
    console_set_backspace(0);
    EXPECT_EQ(host_erase_key(), 0x7F);
}

// The break restarts the system from the status poll and from a key wait
// alike; the keys typed before it are dropped, those after it stay.
TEST_F(ConsoleKeys, BreakKeyRestartsAtOnceFromStatusAndInput) {
    // clang-format off
    host_script_terminal_keys("xy\x1d" "a");
    // clang-format on
    EXPECT_THROW(console_status(console), RestartPoint);
    EXPECT_EQ(console.break_requested, 1);
    EXPECT_EQ(console_in(console), 'a');

    console.break_requested = 0;
    // clang-format off
    host_script_terminal_keys("\x1d" "b");
    // clang-format on
    EXPECT_THROW(console_in(console), RestartPoint);
    EXPECT_EQ(console_in(console), 'b');
}

TEST_F(ConsoleKeys, PlainInputHasNoSpecialKeys) {
    // Bytes from a file or pipe are keys as they are.
    host_script_keys("\x1b[A\x7f\x1d");
    for (int expected : {0x1B, int('['), int('A'), 0x7F, 0x1D}) EXPECT_EQ(console_in(console), expected);
    EXPECT_EQ(console.break_requested, 0);
}

TEST_F(ConsoleKeys, CtrlCaretFlipsScrollLock) {
    unsetenv("CPMHOST_FULL_SPEED");
    host_full_speed_reset();
    EXPECT_FALSE(host_full_speed_on());
    // clang-format off
    host_script_terminal_keys("\x1e" "c\x1e");
    // clang-format on
    EXPECT_EQ(console_in(console), 'c');  // the flip itself yields no character
    EXPECT_FALSE(host_full_speed_on());   // flipped twice
    host_script_terminal_keys("\x1e");
    EXPECT_TRUE(host_full_speed_on());
    EXPECT_EQ(console_status(console), 0x00);
    host_full_speed_reset();
}

TEST(ScrollLockStart, FullSpeedEnvironment) {
    struct Case {
        const char* value;
        bool on;
    };
    const Case cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"", false}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) {
            setenv("CPMHOST_FULL_SPEED", c.value, 1);
        } else {
            unsetenv("CPMHOST_FULL_SPEED");
        }
        host_full_speed_reset();
        EXPECT_EQ(host_full_speed_on(), c.on);
    }
    unsetenv("CPMHOST_FULL_SPEED");
    host_full_speed_reset();
}

TEST(ParseDecimal, Cases) {
    struct Case {
        const char* text;
        int consumed;
        int32_t value;
    };
    // clang-format off
    const Case cases[] = {
        {"12;40H", 2, 12},   {";5H", 0, 0},          {"  -7x", 4, -7},     {"-", 1, 0},
        {"\t\x01 9", 4, 9},  {"", 0, 0},             {"abc", 0, 0},        {"007", 3, 7},
        {"4294967297", 10, 1},  // wraps in 32 bits
        {"\x80" "5", 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t value = 99;
        EXPECT_EQ(parse_decimal(c.text, &value), c.consumed);
        EXPECT_EQ(value, c.value);
    }
}

}  // namespace

namespace {

// The screen has the height of the terminals CP/M software was installed
// for, 25 rows for pc, unless --rows chose one for all of them.
TEST(ConsoleRows, EachTerminalsHeightUnlessChosen) {
    Machine machine;
    Console console{machine};
    const Screen& screen = console.screen;
    for (int terminal = 0; terminal < TERMINAL_COUNT; ++terminal) {
        console_set_terminal(console, terminal);
        EXPECT_EQ(screen.wanted_rows, std::string(terminal_name(terminal)) == "pc" ? 25 : 24)
            << terminal_name(terminal);
    }
    EXPECT_TRUE(console_set_rows(console, 30));
    EXPECT_EQ(screen.wanted_rows, 30);
    console_set_terminal(console, 0);
    EXPECT_EQ(screen.wanted_rows, 30);
    EXPECT_FALSE(console_set_rows(console, 201));
    EXPECT_EQ(screen.wanted_rows, 30);
    EXPECT_TRUE(console_set_rows(console, 0));
    EXPECT_EQ(screen.wanted_rows, 24);
}

}  // namespace
