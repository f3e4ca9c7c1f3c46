// The screen-buffer model and the terminal bytes it sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/streams.h"
#include "console/screen.h"

namespace {

class ScreenModel : public ::testing::Test {
protected:
    void SetUp() override { screen_capture_start(screen, 5, true); }
    void TearDown() override { screen_capture_stop(screen); }

    static void text(const std::string& bytes) { out_write(bytes.data(), bytes.size()); }

    Screen screen;
    StreamsOnScreen on_screen{screen};
};

TEST_F(ScreenModel, KeepsTheCursorAndTheHeight) {
    text("ab\ncd");
    EXPECT_EQ(screen.x, 2);
    EXPECT_EQ(screen.y, 1);
    EXPECT_EQ(screen.rows, 5);
    // The line end leaves as CR LF, so the terminal returns to column 0 too.
    EXPECT_EQ(screen_terminal_bytes(), "ab\r\ncd");
}

// A line end leaves as CR LF, or as LF alone where the cursor already is in
// column 0 (after a CR, a line end or a move there).
TEST_F(ScreenModel, LineEndAtColumnZeroSendsTheLineFeedAlone) {
    text("ab\r\n\ncd\n");
    screen_act(screen, {ScreenOp::MoveTo, 0, 4});
    text("\n");
    EXPECT_EQ(screen_terminal_bytes(), "ab\r\n\ncd\r\n\x1b[5;1H\n");
    EXPECT_EQ(screen_row(screen, 1), "cd" + std::string(78, ' '));  // the last line end scrolled
    EXPECT_EQ(screen.y, 4);
}

TEST_F(ScreenModel, ScrollsAtTheBottom) {
    text("1\n2\n3\n4\n5\n6");
    EXPECT_EQ(screen_row(screen, 0).substr(0, 2), "2 ");
    EXPECT_EQ(screen_row(screen, 4).substr(0, 2), "6 ");
    EXPECT_EQ(screen.y, 4);
}

// Moving on at once: the terminal is told to go to the next row, whatever its
// own width, and at the bottom right the screen scrolls.
TEST_F(ScreenModel, WrapsAfterColumn79ByItselfWhenTheWrapIsNotHeld) {
    screen.held_wrap = false;
    text(std::string(79, '-') + "+");
    EXPECT_EQ(screen.x, 0);
    EXPECT_EQ(screen.y, 1);
    EXPECT_EQ(screen_terminal_bytes(), std::string(79, '-') + "+\r\n");
    screen_act(screen, {ScreenOp::MoveTo, 0, 4});
    text(std::string(80, '='));
    EXPECT_EQ(screen.y, 4);
    EXPECT_EQ(screen_row(screen, 3), std::string(80, '='));
}

// Holding the wrap: the cursor stays in column 79 until the next printable
// character, which goes to the next row; anything else ends the hold there.
TEST_F(ScreenModel, AHeldWrapWaitsForTheNextCharacter) {
    text(std::string(79, '-') + "+");
    EXPECT_EQ(screen.x, 79);
    EXPECT_EQ(screen.y, 0);
    EXPECT_EQ(screen_terminal_bytes(), std::string(79, '-') + "+");
    text("a");
    EXPECT_EQ(screen.x, 1);
    EXPECT_EQ(screen.y, 1);
    EXPECT_EQ(screen_terminal_bytes(), std::string(79, '-') + "+\r\na");
    // The bottom right cell scrolls nothing.
    screen_act(screen, {ScreenOp::MoveTo, 0, 4});
    text(std::string(80, '='));
    EXPECT_EQ(screen.y, 4);
    EXPECT_EQ(screen_row(screen, 4), std::string(80, '='));
    EXPECT_EQ(screen_row(screen, 0).substr(0, 1), "-");
    // A BS ends the hold and acts on column 79's row.
    text("\bZ");
    EXPECT_EQ(screen_row(screen, 4), std::string(78, '=') + "Z=");
}

TEST_F(ScreenModel, CursorMovesInsideTheBufferOnly) {
    screen_act(screen, {ScreenOp::MoveTo, 79, 4});
    for (auto [x, y] : {std::pair{80, 0}, {0, 5}, {-1, 0}}) screen_act(screen, {ScreenOp::MoveTo, x, y});
    EXPECT_EQ(screen.x, 79);
    EXPECT_EQ(screen.y, 4);
    output_flush();
    EXPECT_EQ(screen_terminal_bytes(), "\x1b[5;80H");
}

TEST_F(ScreenModel, ErasesRunAcrossRowsStopAtTheEndAndKeepTheCursor) {
    for (int row = 0; row < 5; ++row) {
        screen_act(screen, {ScreenOp::MoveTo, 0, row});
        text(std::string(79, char('a' + row)));
    }
    screen_act(screen, {ScreenOp::MoveTo, 10, 2});
    std::string before = screen_terminal_bytes();
    screen_act(screen, {ScreenOp::EraseFromScreenStart});  // rows 0 and 1, and row 2 up to the cursor
    EXPECT_EQ(screen_row(screen, 0), std::string(80, ' '));
    EXPECT_EQ(screen_row(screen, 1), std::string(80, ' '));
    EXPECT_EQ(screen_row(screen, 2), std::string(10, ' ') + std::string(69, 'c') + " ");
    EXPECT_EQ(screen.x, 10);
    screen_act(screen, {ScreenOp::MoveTo, 78, 4});
    screen_act(screen, {ScreenOp::EraseToScreenEnd});  // stops at the end of the screen
    EXPECT_EQ(screen_row(screen, 4), std::string(78, 'e') + "  ");
    EXPECT_EQ(screen.x, 78);
    EXPECT_EQ(screen.y, 4);
    EXPECT_EQ(screen_terminal_bytes().substr(before.size()),
              "\x1b[1;1H\x1b[K\x1b[2;1H\x1b[K\x1b[3;1H\x1b[10X\x1b[3;11H"
              "\x1b[5;79H\x1b[5;79H\x1b[K\x1b[5;79H");
}

// Standard output waits in the buffer until a flush, or leaves at once when
// the buffer is full; the bytes keep their order either way.
TEST_F(ScreenModel, OutputIsBufferedUntilFlushedOrFull) {
    text("abc");
    screen_act(screen, {ScreenOp::MoveTo, 0, 2});
    EXPECT_EQ(output.write_count, 0);
    output_flush();
    EXPECT_EQ(output.write_count, 1);
    std::string many;
    for (int i = 0; i < 6000; ++i) many += char('a' + i % 26);
    text(many);
    EXPECT_GE(output.write_count, 2);  // without a flush
    std::string sent = screen_terminal_bytes();
    std::string letters;
    for (char c : sent.substr(sent.find("\x1b[3;1H") + 6)) {
        if (c >= 'a' && c <= 'z') letters += c;
    }
    EXPECT_EQ(letters, many);
}

// A report is written whole before the call returns; one longer than the
// output buffer leaves in parts as it is added, all of it and in order.
TEST_F(ScreenModel, ReportLongerThanTheBufferArrivesWholeInParts) {
    std::string report;
    for (int i = 0; i < 50000; ++i) report += char('a' + i % 26);
    err_write(report.data(), report.size());
    EXPECT_GE(output.write_count, 2);
    std::string letters;
    for (char c : screen_terminal_bytes()) {
        if (c >= 'a' && c <= 'z') letters += c;
    }
    EXPECT_EQ(letters, report);
}

TEST_F(ScreenModel, EmptyEraseSendsNothing) {
    screen_act(screen, {ScreenOp::EraseChars, 0});
    screen_act(screen, {ScreenOp::EraseFromLineStart});  // in column 0
    output_flush();
    EXPECT_EQ(screen_terminal_bytes(), "");
    EXPECT_EQ(output.write_count, 0);
}

// Decodes UTF-8; false on a malformed sequence.
bool decode_utf8(const std::string& bytes, std::vector<uint32_t>* codes) {
    for (size_t i = 0; i < bytes.size();) {
        uint8_t lead = uint8_t(bytes[i]);
        int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : -1;
        if (extra < 0 || i + size_t(extra) >= bytes.size() + (extra == 0 ? 1 : 0)) return false;
        uint32_t code = extra == 0 ? lead : extra == 1 ? lead & 0x1Fu : lead & 0x0Fu;
        for (int k = 1; k <= extra; ++k) {
            uint8_t next = uint8_t(bytes[i + size_t(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3Fu);
        }
        codes->push_back(code);
        i += size_t(extra) + 1;
    }
    return true;
}

TEST_F(ScreenModel, NoProgramByteReachesTheTerminalAsAControlSequence) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += char(c);
    for (bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8);
        screen_capture_start(screen, 5, utf8);
        text(all);
        std::vector<uint32_t> codes;
        ASSERT_TRUE(decode_utf8(screen_terminal_bytes(), &codes));
        for (uint32_t code : codes) {
            // Only the processed controls and the CR LF of line ends; no C1 controls.
            bool processed = code == 0x07 || code == 0x08 || code == 0x0D || code == 0x0A;
            EXPECT_TRUE(code >= 0x20 || processed) << code;
            EXPECT_FALSE(code >= 0x7F && code <= 0x9F) << code;
            if (!utf8) {
                EXPECT_LT(code, 0x80u);
            }
        }
    }
}

// The sign-on's form feed, say: a terminal leaves it undrawn, the pc
// terminal shows its glyph.
TEST_F(ScreenModel, ControlCharactersAreDrawnOnlyAsPcGlyphs) {
    // clang-format off
    text("a\x0c\x01" "b");
    // clang-format on
    EXPECT_EQ(screen_row(screen, 0).substr(0, 3), "ab ");
    EXPECT_EQ(screen_terminal_bytes(), "ab");
    screen.control_glyphs = true;
    text("\x0c");
    EXPECT_EQ(screen_cell(screen, 2, 0), 0x0C);
    EXPECT_EQ(screen_terminal_bytes(), "ab\u2640");
}

TEST_F(ScreenModel, AsciiTerminalGetsQuestionMarks) {
    screen_capture_start(screen, 5, false);
    screen.control_glyphs = true;
    text("\x01\xc4\xe9z");
    EXPECT_EQ(screen_terminal_bytes(), "???z");
    EXPECT_EQ(screen_cell(screen, 1, 0), 0xC4);
}

TEST(StreamsWithoutTerminal, CaptureKeepsBytesUnchanged) {
    Screen screen;
    StreamsOnScreen on_screen{screen};
    streams_capture_start();
    out_write("a\nb\x1b[2J", 7);
    err_printf("%s=%d\n", "x", 5);
    streams_capture_stop();
    EXPECT_EQ(streams_captured_out(), "a\nb\x1b[2J");
    EXPECT_EQ(streams_captured_err(), "x=5\n");
    streams_capture_start();
    EXPECT_FALSE(screen_present(screen));
    streams_capture_stop();
}

// The drawing operations send the terminal the same operation, then the
// cursor the model holds, so that both agree whatever the terminal does.
TEST_F(ScreenModel, DrawingOperationsSendTheirSequencesAndTheCursor) {
    struct Case {
        void (*operation)(Screen&);
        const char* sent;
    };
    // clang-format off
    const Case cases[] = {
        {[](Screen& s) { screen_act(s, {ScreenOp::InsertLines, 2}); }, "\x1b[2L\x1b[3;1H"},
        {[](Screen& s) { screen_act(s, {ScreenOp::DeleteLines, 9}); }, "\x1b[3M\x1b[3;1H"},  // no further than the bottom
        {[](Screen& s) { screen_act(s, {ScreenOp::InsertChars, 3}); }, "\x1b[3@\x1b[3;5H"},
        {[](Screen& s) { screen_act(s, {ScreenOp::DeleteChars, 90}); }, "\x1b[76P\x1b[3;5H"},
        {[](Screen& s) { screen_act(s, {ScreenOp::LineDown}); }, "\x1b" "D\x1b[4;5H"},
        {[](Screen& s) { screen_act(s, {ScreenOp::ReverseIndex}); }, "\x1bM\x1b[2;5H"},
        {[](Screen& s) { screen_act(s, {ScreenOp::SetRegion, 1, 3}); }, "\x1b[2;4r\x1b[1;1H"},
        {[](Screen& s) { screen_act(s, {ScreenOp::SetRegion, 3, 3}); }, ""},
        {[](Screen& s) { screen_act(s, {ScreenOp::InsertMode, 1}); }, "\x1b[4h"},
        {[](Screen& s) { screen_act(s, {ScreenOp::ShowCursor, 0}); }, "\x1b[?25l"},
        {[](Screen& s) { screen_act(s, {ScreenOp::ResetModes}); }, ""},  // nothing was changed
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        screen_capture_start(screen, 5, true);
        screen_act(screen, {ScreenOp::MoveTo, 4, 2});
        output_flush();
        std::string before = screen_terminal_bytes();
        c.operation(screen);
        output_flush();
        EXPECT_EQ(screen_terminal_bytes().substr(before.size()), c.sent);
    }
}

TEST_F(ScreenModel, InsertModePushesTheRowAndRegionsScrollAlone) {
    text("abc");
    screen_act(screen, {ScreenOp::MoveTo, 0, 0});
    screen_act(screen, {ScreenOp::InsertMode, 1});
    text("XY");
    EXPECT_EQ(screen_row(screen, 0).substr(0, 6), "XYabc ");
    screen_act(screen, {ScreenOp::InsertMode, 0});
    screen_act(screen, {ScreenOp::SetRegion, 1, 2});
    text("\n1\n2\n3\n4");
    EXPECT_EQ(screen_row(screen, 0).substr(0, 6), "XYabc ");  // above the region: kept
    EXPECT_EQ(screen_row(screen, 1).substr(0, 2), "3 ");
    EXPECT_EQ(screen_row(screen, 2).substr(0, 2), "4 ");
    screen_act(screen, {ScreenOp::ResetModes});
    text("\n\n\n5");  // the whole screen scrolls again
    EXPECT_EQ(screen_row(screen, 0).substr(0, 2), "3 ");
    EXPECT_EQ(screen_row(screen, 4).substr(0, 2), "5 ");
}

}  // namespace

namespace {

// A screen shorter than the terminal keeps the rows below it out of every
// scroll: its "whole" scroll region is its own rows.
TEST(ScreenOnATallerTerminal, ScrollsItsOwnRowsOnly) {
    Screen screen;
    StreamsOnScreen on_screen{screen};
    screen_capture_start(screen, 24, true, 40);
    screen_act(screen, {ScreenOp::SetRegion, 2, 5});
    std::string before = screen_terminal_bytes();
    screen_act(screen, {ScreenOp::ResetModes});
    EXPECT_EQ(screen_terminal_bytes().substr(before.size()), "\x1b[0m\x1b[?25h\x1b[4l\x1b[1;24r\x1b[1;1H");
    before = screen_terminal_bytes();
    screen_redraw(screen);
    EXPECT_EQ(screen_terminal_bytes().substr(before.size(), 15), "\x1b[0m\x1b[4l\x1b[1;24r");
    screen_capture_stop(screen);
}

// A terminal narrower than the screen shows each row's start: with its wrap
// off it would write whatever lies past its edge into its last column, so
// those cells stay in the model only, and the cursor is put right before the
// next character it shows.
TEST(ScreenOnANarrowerTerminal, ShowsEachRowsStartAndNothingPastItsEdge) {
    Screen screen;
    StreamsOnScreen on_screen{screen};
    screen_capture_start(screen, 24, true, 24, 60);
    auto sent_by = [&](const std::string& bytes) {
        std::string before = screen_terminal_bytes();
        out_write(bytes.data(), bytes.size());
        return screen_terminal_bytes().substr(before.size());
    };
    screen_act(screen, {ScreenOp::MoveTo, 69, 2});
    EXPECT_EQ(sent_by("FAR"), "");
    EXPECT_EQ(screen_row(screen, 2).substr(69, 3), "FAR");
    screen_act(screen, {ScreenOp::MoveTo, 0, 4});
    EXPECT_EQ(sent_by(std::string(79, 'x') + "Z"), std::string(60, 'x'));
    EXPECT_EQ(screen_row(screen, 4), std::string(79, 'x') + "Z");
    EXPECT_EQ(sent_by("\r\ny"), "\r\ny");
    // Back over the edge: the terminal's cursor stood in its last column.
    EXPECT_EQ(sent_by(std::string(60, 'a') + "\b\bb"), std::string(59, 'a') + "\x1b[6;60Hb");
    // Erasing, inserting and deleting past the edge leave the terminal's last
    // column alone, and a move there leaves its cursor out of step until a
    // character shows.
    screen_act(screen, {ScreenOp::MoveTo, 0, 7});
    sent_by(std::string(60, 'k'));
    screen_act(screen, {ScreenOp::MoveTo, 70, 7});
    std::string before_edits = screen_terminal_bytes();
    screen_act(screen, {ScreenOp::EraseToLineEnd});
    screen_act(screen, {ScreenOp::InsertChars, 3});
    screen_act(screen, {ScreenOp::DeleteChars, 2});
    std::string edits = screen_terminal_bytes().substr(before_edits.size());
    EXPECT_EQ(edits.find("\x1b[K"), std::string::npos) << edits;
    EXPECT_EQ(edits.find("@"), std::string::npos) << edits;
    EXPECT_EQ(edits.find("P"), std::string::npos) << edits;
    EXPECT_EQ(sent_by("\b\b\b\b\b\b\b\b\b\b\bq"), "\x1b[8;60Hq");
    EXPECT_EQ(screen_row(screen, 7).substr(55, 6), "kkkkq ");
    // A picture drawn again sends each row's first 60 cells.
    std::string before = screen_terminal_bytes();
    screen_redraw(screen);
    std::string redrawn = screen_terminal_bytes().substr(before.size());
    size_t row = redrawn.find("\x1b[5;1H");
    ASSERT_NE(row, std::string::npos);
    EXPECT_EQ(redrawn.substr(row + 6, 61), std::string(60, 'x') + "\x1b");
    screen_capture_stop(screen);
}

// A terminal shorter than the screen shows its top part: what the model
// draws reaches it only as whole pictures of those rows, never a move below them.
TEST(ScreenOnAShorterTerminal, ShowsItsTopPartDrawnWhole) {
    Screen screen;
    StreamsOnScreen on_screen{screen};
    screen_capture_start(screen, 24, true, 20);
    screen_act(screen, {ScreenOp::MoveTo, 0, 3});
    out_write("top", 3);
    screen_act(screen, {ScreenOp::MoveTo, 5, 22});
    out_write("low\n", 4);
    screen_catch_up(screen);
    std::string sent = screen_terminal_bytes();
    EXPECT_EQ(sent.find("low"), std::string::npos);
    EXPECT_EQ(sent.find("\x1b[21;"), std::string::npos);
    EXPECT_EQ(sent.find("\x1b[23;"), std::string::npos);
    size_t last = sent.rfind("\x1b[4;1H");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(sent.substr(last + 6, 3), "top");
    EXPECT_EQ(sent.substr(sent.size() - 7), "\x1b[20;1H");  // the cursor on the last row shown
    EXPECT_EQ(screen_row(screen, 22).substr(0, 8), "     low");
    EXPECT_FALSE(screen.stale);
    screen_capture_stop(screen);
}

}  // namespace
