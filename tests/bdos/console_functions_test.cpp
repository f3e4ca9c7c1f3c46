// BDOS console functions 0 to 12 through bdos_call, with scripted keys.
#include "bdos/console_fixture.h"

#include "bdos/console_keys.h"
#include "console/streams.h"

namespace {

// Tab stops are counted from console.column. Starting at 5, three spaces reach column 8 and the
// bar after them makes 9; starting at 8, already on a stop, a full eight are written.
TEST_F(BdosConsole, TabExpandsToTheNextMultipleOfEight) {
    struct Case {
        int start_column;
        int spaces;
    };
    for (const Case& c : {Case{0, 8}, Case{5, 3}, Case{8, 8}, Case{7, 1}}) {
        SCOPED_TRACE(c.start_column);
        // Each case needs an empty first row with the cursor at its start. The BDOS's column is
        // kept apart from the screen's cursor, so the next line sets it back as well.
        screen_capture_start(screen, 25, true);
        console.column = 0;
        output(std::string(size_t(c.start_column), 'x'));
        output("\t|");
        EXPECT_EQ(console.column, c.start_column + c.spaces + 1);
        EXPECT_EQ(row(0),
                  std::string(size_t(c.start_column), 'x') + std::string(size_t(c.spaces), ' ') + "|");
    }
}

// Each case sets its own starting column, so the text left on the screen by earlier cases does not
// matter. The ESC case has to come last, because characters written after it would belong to the
// sequence it opens.
TEST_F(BdosConsole, ColumnCounting) {
    struct Case {
        const char* name;
        uint8_t start;
        uint8_t c;
        uint8_t after;
    };
    // clang-format off
    const Case cases[] = {
        {"printable", 3, 'a', 4},  {"CR keeps", 5, '\r', 5}, {"LF resets", 5, '\n', 0},
        {"BS back", 5, '\b', 4},   {"BS at 0", 0, '\b', 0},  {"DEL keeps", 5, 0x7F, 5},
        {"control keeps", 5, 0x01, 5}, {"high byte counts", 5, 0xC4, 6},
        {"wraps at 256", 255, 'z', 0}, {"ESC keeps", 5, 0x1B, 5},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.column = c.start;
        EXPECT_EQ(bdos_call(bdos, 2, c.c), 0);
        EXPECT_EQ(console.column, c.after);
    }
    output("[m");  // closes the sequence the ESC opened, silently
    EXPECT_EQ(screen.captured_err, "");
}

// The counted column starts at 3 while the screen's cursor is at 0, to show which of them guides
// the TAB. After 'a' the count is 4, so four spaces lead to 8 and 'b' makes 9; on the screen the
// same six characters end at cursor column 6.
TEST_F(BdosConsole, PrintStringWritesAsFunctionTwo) {
    const char text[] = "a\tb$c";
    std::memcpy(&ram[0x0200], text, sizeof text);
    console.column = 3;
    EXPECT_EQ(bdos_call(bdos, 9, 0x0200), 0);
    EXPECT_EQ(console.column, 9);  // counted, the TAB to the BDOS's column 8
    EXPECT_EQ(row(0), "a    b");   // expanded from the counted column
    EXPECT_EQ(cursor_x(), 6);
    host_script_keys("\x13\x03");  // Ctrl-S pauses the string, Ctrl-C then ends the program
    EXPECT_THROW(bdos_call(bdos, 9, 0x0200), WarmRestartPoint);
}

// The string's address wraps at 64K: after 'z' at 0xFFFF comes 'A' at 0x0000, and the dollar at
// 0x0001 ends it.
TEST_F(BdosConsole, PrintStringWrapsAroundMemory) {
    ram[0xFFFE] = 'y';
    ram[0xFFFF] = 'z';
    ram[0x0000] = 'A';
    ram[0x0001] = '$';
    bdos_call(bdos, 9, 0xFFFE);
    EXPECT_EQ(row(0), "yzA");
}

// With no dollar anywhere the scan has to end by itself once it has written each of the 0x10000
// bytes, wherever it began.
TEST_F(BdosConsole, PrintStringWithoutDollarStopsAfterAllOfMemory) {
    // The text is far longer than 25 rows can hold, so it is collected from the plain output
    // stream instead of the screen.
    screen_capture_stop(screen);
    std::memset(ram, 'm', sizeof machine.ram);
    streams_capture_start();
    EXPECT_EQ(bdos_call(bdos, 9, 0x1234), 0);
    streams_capture_stop();
    EXPECT_EQ(streams_captured_out(), std::string(0x10000, 'm'));
}

TEST_F(BdosConsole, DollarAtTheStartWritesNothing) {
    ram[0x0300] = '$';
    bdos_call(bdos, 9, 0x0300);
    // The :: is needed because a plain output here names the fixture's helper, not the stream.
    EXPECT_EQ(::output.write_count, 0);
}

TEST_F(BdosConsole, StatusResultsWithAKeyWaiting) {
    host_script_keys("k");
    EXPECT_EQ(bdos_call(bdos, 11, 0), 1);  // 1, not 0xFF: the key is now held by the break check
    EXPECT_EQ(bdos.lookahead_key, 'k');
    EXPECT_EQ(bdos_call(bdos, 11, 0), 1);
    // Function 11 moved the first key into lookahead_key. A fresh key is queued and the held one
    // dropped, so that function 6 is tried with a key in the queue alone.
    host_script_keys("k");
    bdos.lookahead_key = 0;
    EXPECT_EQ(bdos_call(bdos, 6, 0xFE), 0xFF);
    EXPECT_EQ(bdos_call(bdos, 6, 0xFE), 0xFF);  // function 6 leaves the key queued
    EXPECT_EQ(bdos_call(bdos, 6, 0xFF), 'k');
    // With no key left, function 6 answers 0 at once, where function 1 would run into the end of
    // input.
    EXPECT_EQ(bdos_call(bdos, 6, 0xFF), 0);
    EXPECT_EQ(bdos_call(bdos, 6, 0xFE), 0);
    EXPECT_EQ(bdos_call(bdos, 11, 0), 0);
}

// The key the break check took during output is the next key of every kind
// of console read, and every status reports it.
TEST_F(BdosConsole, EveryReadTakesTheHeldKeyFirst) {
    struct Case {
        const char* name;
        uint16_t (*status)(Bdos& bdos);
        uint8_t (*read)(Bdos& bdos);
    };
    // clang-format off
    const Case cases[] = {
        {"function 1", [](Bdos& b) { return bdos_call(b, 11, 0); }, [](Bdos& b) { return uint8_t(bdos_call(b, 1, 0)); }},
        {"function 6", [](Bdos& b) { return bdos_call(b, 6, 0xFE); }, [](Bdos& b) { return uint8_t(bdos_call(b, 6, 0xFF)); }},
        {"function 10",
         [](Bdos& b) { return bdos_call(b, 11, 0); },
         [](Bdos& b) {
             // With a maximum of 1 the line editor returns after a single character and needs no
             // CR, so one call reads one key. The count goes to 0x0201 and the character to
             // 0x0202.
             b.machine.ram[0x0200] = 1;
             bdos_call(b, 10, 0x0200);
             return b.machine.ram[0x0202];
         }},
        {"the key routines of BIOS CONST and CONIN",
         [](Bdos& b) { return uint16_t(key_waiting(b) ? 0xFF : 0x00); },
         [](Bdos& b) { return take_key(b); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_script_keys("AB");
        output("x");  // the break check holds A
        ASSERT_EQ(bdos.lookahead_key, 'A');
        EXPECT_NE(c.status(bdos), 0);
        EXPECT_EQ(c.read(bdos), 'A');
        // B was still in the queue, so this read shows that a held key is handed out once. No key
        // is left afterwards, which the next case relies on.
        EXPECT_EQ(c.read(bdos), 'B');
        EXPECT_EQ(c.status(bdos), 0);
    }
}

// The key exists only in lookahead_key, so a status or read that asked the host alone would miss
// it. The last read gives 0 because taking the key also clears it.
TEST_F(BdosConsole, HeldKeyAloneIsReportedAndRead) {
    host_script_keys("");
    bdos.lookahead_key = 'h';
    EXPECT_EQ(bdos_call(bdos, 6, 0xFE), 0xFF);
    EXPECT_EQ(bdos_call(bdos, 6, 0xFF), 'h');
    EXPECT_EQ(bdos_call(bdos, 6, 0xFF), 0);
}

TEST_F(BdosConsole, DirectConsoleOutputIsRaw) {
    host_script_keys("\x13");  // a Ctrl-S waiting is not looked at
    console.column = 2;
    EXPECT_EQ(bdos_call(bdos, 6, '\t'), 0);
    EXPECT_EQ(bdos_call(bdos, 6, 'q'), 0);
    EXPECT_EQ(console.column, 2);
    // The TAB reaches the screen unexpanded: the screen's own tab stop moves the cursor from 0 to
    // 8, and 'q' moves it to 9, while the BDOS's count stays at 2.
    EXPECT_EQ(cursor_x(), 9);
    EXPECT_EQ(bdos.lookahead_key, 0);
    EXPECT_EQ(console_status(console), 0xFF);
}

TEST_F(BdosConsole, KeyTypedDuringOutputIsHeldForTheNextInput) {
    host_script_keys("x");
    output("ab");
    EXPECT_EQ(bdos.lookahead_key, 'x');
    EXPECT_EQ(bdos_call(bdos, 1, 0), 'x');
    EXPECT_EQ(bdos.lookahead_key, 0);
    EXPECT_EQ(row(0), "abx");  // function 1 echoes it
}

TEST_F(BdosConsole, KeyEndingACtrlSPauseIsLost) {
    // clang-format off
    host_script_keys("\x13" "py");
    // clang-format on
    output("ab");
    // The check before 'a' takes the Ctrl-S and waits; 'p' ends the pause and is dropped, and then
    // 'a' is written.
    EXPECT_EQ(row(0), "ab");
    EXPECT_EQ(bdos.lookahead_key, 'y');  // the second character's check takes the next key
    EXPECT_EQ(bdos_call(bdos, 1, 0), 'y');
}

// The break check runs before the character is written, and its exception leaves function 2 at
// that point.
TEST_F(BdosConsole, CtrlCAfterCtrlSWarmBoots) {
    host_script_keys("\x13\x03");
    EXPECT_THROW(bdos_call(bdos, 2, 'a'), WarmRestartPoint);
    EXPECT_EQ(row(0), "");  // the character was not written
    // The Ctrl-C is not held over for the command processor's next line.
    EXPECT_EQ(bdos.lookahead_key, 0);
}

TEST_F(BdosConsole, CtrlQAfterCtrlSResumesOutput) {
    host_script_keys("\x13\x11z");
    EXPECT_EQ(bdos_call(bdos, 2, 'a'), 0);
    EXPECT_EQ(row(0), "a");
    EXPECT_EQ(bdos_call(bdos, 1, 0), 'z');  // the Ctrl-Q that ended the pause is not read
}

// Ctrl-C ends the program only during a Ctrl-S pause. Without one the break check holds it like
// any other key, for the next read to find.
TEST_F(BdosConsole, CtrlCAloneDuringOutputIsJustHeld) {
    host_script_keys("\x03");
    EXPECT_EQ(bdos_call(bdos, 2, 'a'), 0);
    EXPECT_EQ(bdos.lookahead_key, 0x03);
    EXPECT_EQ(row(0), "a");
}

TEST_F(BdosConsole, ConsoleInputEchoesOnlyPlainCharacters) {
    host_script_keys("a\x01\t\x1b\r");
    EXPECT_EQ(bdos_call(bdos, 1, 0), 'a');
    EXPECT_EQ(bdos_call(bdos, 1, 0), 0x01);
    EXPECT_EQ(bdos_call(bdos, 1, 0), '\t');
    EXPECT_EQ(bdos_call(bdos, 1, 0), 0x1B);
    EXPECT_EQ(bdos_call(bdos, 1, 0), '\r');
    EXPECT_EQ(row(0), "a");
    // 'a' makes the column 1 and the TAB takes it to 8; the Ctrl-A and the ESC add nothing.
    EXPECT_EQ(console.column, 8);  // the TAB's expansion; CR does not count
    EXPECT_EQ(screen.captured_err, "");
}

// SetUp scripts no keys, so the first read meets the end of input and throws instead of waiting.
TEST_F(BdosConsole, ConsoleInputAtTheEndOfInputEndsTheProcess) {
    EXPECT_THROW(bdos_call(bdos, 1, 0), ProcessExit);
}

TEST_F(BdosConsole, SmallFunctions) {
    EXPECT_EQ(bdos_call(bdos, 0, 0), 0);
    EXPECT_EQ(bdos_call(bdos, 12, 0), 0x0022);
    // The parameter is 16 bits wide but the I/O byte has 8, so only the low byte of 0x1295 is
    // stored, and function 7 reads it back.
    EXPECT_EQ(bdos_call(bdos, 8, 0x1295), 0);
    EXPECT_EQ(ram[IOBYTE_ADDR], 0x95);
    EXPECT_EQ(bdos_call(bdos, 7, 0), 0x95);
    EXPECT_EQ(bdos_call(bdos, 3, 0), 0);
    EXPECT_EQ(bdos_call(bdos, 4, 'p'), 0);
    EXPECT_EQ(bdos_call(bdos, 5, 'l'), 0);
    // The characters given to functions 4 and 5 must not turn up on the console.
    EXPECT_EQ(row(0), "");
}

TEST_F(BdosConsole, NumbersWithoutAFunctionReturnZeroAndChangeNothing) {
    ram[0x1000] = 0x5A;
    // The copy covers all of memory and is taken after the marker byte is stored, so a stray write
    // by one of the calls shows wherever it lands.
    uint8_t before[0x10000];
    std::memcpy(before, ram, sizeof machine.ram);
    for (int function : {38, 39, 41, 100, 255}) {
        SCOPED_TRACE(function);
        EXPECT_EQ(bdos_call(bdos, uint8_t(function), 0x1000), 0);
    }
    EXPECT_EQ(std::memcmp(before, ram, sizeof machine.ram), 0);
    EXPECT_EQ(row(0), "");
}

// The CR brings the cursor back to the left edge and the LF sets the counted column to 0; five
// spaces then bring both to 5.
TEST_F(BdosConsole, NewLineWritesCrLfAndPadsToTheColumn) {
    output("abc");
    console_new_line(bdos, 5);
    EXPECT_EQ(console.column, 5);
    EXPECT_EQ(cursor_x(), 5);
    EXPECT_EQ(cursor_y(), 1);
}

TEST_F(BdosConsole, EchoShowsControlCharactersWithACaret) {
    struct Case {
        uint8_t c;
        const char* shown;
    };
    // The letter after the caret is the code plus 0x40: 0x01 gives 'A', 0x1B gives '[' and 0x00
    // gives '@'.
    for (const Case& c : {Case{0x01, "^A"}, Case{0x1B, "^["}, Case{0x00, "^@"}, Case{'q', "q"},
                          Case{0x7F, ""}}) {  // DEL is padding to a terminal
        SCOPED_TRACE(int(c.c));
        screen_capture_start(screen, 25, true);
        console_echo_char(bdos, c.c);
        EXPECT_EQ(row(0), c.shown);
    }
}

// Keys other than the awaited one are read and dropped, here 'a' and 'b'. The message goes to the
// error stream.
TEST_F(BdosConsole, IllegalCallWaitsForCtrlCThenRestarts) {
    host_script_keys("ab\x03z");
    EXPECT_THROW(illegal_call(bdos, "SEC READ"), RestartPoint);
    EXPECT_EQ(screen.captured_err, "\nIllegal call: SEC READ! System halted.\n");
    EXPECT_EQ(console_in(console), 'z');  // keys after the Ctrl-C stay
}

TEST_F(BdosConsole, IllegalCallEndsOnCtrlQToo) {
    host_script_keys("a\x11z");
    EXPECT_THROW(illegal_call(bdos, "HOME"), RestartPoint);
    EXPECT_EQ(console_in(console), 'z');
}

// The queue is empty, so a wait that passed over the held key would end in ProcessExit instead of
// RestartPoint.
TEST_F(BdosConsole, IllegalCallTakesTheHeldKey) {
    host_script_keys("");
    bdos.lookahead_key = 0x03;
    EXPECT_THROW(illegal_call(bdos, "HOME"), RestartPoint);
    EXPECT_EQ(bdos.lookahead_key, 0);
}

// 'q' does not end the wait, and the end of input after it must not leave the loop running
// forever.
TEST_F(BdosConsole, IllegalCallAtTheEndOfInputEndsTheProcess) {
    host_script_keys("q");
    EXPECT_THROW(illegal_call(bdos, "HOME"), ProcessExit);
}

}  // namespace
