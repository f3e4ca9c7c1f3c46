// The screen a program expects on a real terminal: 24 rows at the top of the
// tmux pane whatever the pane's height, a line feed on row 24 scrolling only
// them, and the picture drawn again whole when the pane is resized.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/run_cpmhost.h"
#include "e2e/tmux_pane.h"

namespace {

using namespace cpmhost_test;

std::vector<std::string> lines(char first, char last) {
    std::vector<std::string> result;
    for (char letter = first; letter <= last; ++letter) result.push_back(std::string("line ") + letter);
    return result;
}

// The rows of `pane` from `from` on hold nothing.
void expect_empty_below(const std::vector<std::string>& rows, size_t from) {
    for (size_t row = from; row < rows.size(); ++row) EXPECT_EQ(rows[row], "") << "row " << row;
}

class ScreenTmux : public TerminalTmux, public ::testing::WithParamInterface<int> {};

// SCRL24 scrolls by a line feed on row 24 and writes its status line there.
TEST_P(ScreenTmux, LineFeedOnRow24ScrollsTheScreenAndTheStatusLineStaysOnRow24) {
    const size_t pane_rows = size_t(GetParam());
    pane_.set_rows(GetParam());
    disk_.add_program("SCRL24");
    disk_.write(SCRIPT_PATH, "scrl24\n");
    ASSERT_TRUE(pane_.start(disk_));
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "-- STATUS 1 --"); })) << pane_.screen();
    std::vector<std::string> first = lines('A', 'W');
    first.push_back("-- STATUS 1 --");
    std::vector<std::string> rows = pane_.rows();
    ASSERT_EQ(rows.size(), pane_rows);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 24), first) << pane_.screen();
    expect_empty_below(rows, 24);

    pane_.send_hex("71");
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "-- STATUS 2 --"); })) << pane_.screen();
    std::vector<std::string> second = lines('B', 'X');
    second.push_back("-- STATUS 2 --");
    rows = pane_.rows();
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 24), second) << pane_.screen();
    expect_empty_below(rows, 24);

    pane_.send_hex("71");
    ASSERT_TRUE(wait_until([&] { return last_text_row(pane_.rows()) == "A>"; })) << pane_.screen();
    EXPECT_EQ(pane_.rows()[23], "A>");  // the prompt's line end scrolled the 24 rows alone
    expect_empty_below(pane_.rows(), 24);
    pane_.send_line("exit");
    ASSERT_TRUE(ended());
    EXPECT_EQ(status(), "0\n");
}

// SIGTERM in the middle of the picture: the shell's prompt would come on a
// fresh line below it, with the attributes reset.
TEST_P(ScreenTmux, TerminatedMidPictureLeavesTheCursorBelowIt) {
    pane_.set_rows(GetParam());
    disk_.add_program("SCRL24");
    disk_.write(SCRIPT_PATH, "scrl24\n");
    ASSERT_TRUE(pane_.start(disk_));
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "-- STATUS 1 --"); })) << pane_.screen();
    ASSERT_EQ(kill(std::stoi(disk_.read(".pid")), SIGTERM), 0);
    ASSERT_TRUE(ended()) << pane_.screen();
    // The shell's note comes on the row below the status line (which, on a
    // terminal of 25 rows, is its last: the note's line end scrolls it).
    std::vector<std::string> rows = pane_.rows();
    auto status_line = std::find(rows.begin(), rows.end(), "-- STATUS 1 --");
    ASSERT_NE(status_line, rows.end()) << pane_.screen();
    size_t at = size_t(status_line - rows.begin());
    EXPECT_EQ(at, GetParam() == 25 ? 22u : 23u);
    EXPECT_EQ(rows[at - 1], "line W");
    EXPECT_EQ(rows[at + 1], "Terminated") << pane_.screen();
    std::string note = pane_.rows_with_attributes()[at + 1];
    EXPECT_EQ(note.find("\x1b[7m"), std::string::npos) << note;  // the attributes were reset
}

INSTANTIATE_TEST_SUITE_P(PaneHeights, ScreenTmux, ::testing::Values(25, 40),
                         [](const ::testing::TestParamInfo<int>& height) {
                             return "Rows" + std::to_string(height.param);
                         });

}  // namespace

namespace {

using namespace cpmhost_test;

struct AutoPicture {
    const char* program;
    const char* recognised;
    std::vector<std::string> rows;  // the 24 rows of the screen, then the pane's last
};

std::vector<std::string> with_end(std::vector<std::string> rows) {
    rows.resize(23);
    rows.push_back("end");
    rows.push_back("");  // the pane's 25th row is not the screen's
    return rows;
}

// Programs in each family's codes draw right with no -t: the terminal is
// recognised from their output.
TEST_F(TerminalTmux, EachFamilysProgramDrawsRightWithoutChoosingTheTerminal) {
    const AutoPicture pictures[] = {
        {"AUTOANS", "ansi", with_end({"ANSI", "", "    +--+", "    |  |", "    +--+", "", "x", " y"})},
        {"AUTOADM", "kaypro", with_end({"*DM-3A", "", "    +--+", "    |  |", "    +--+", "", "a", " b"})},
        {"AUTOKAY", "kaypro", with_end({"KAYPRO", "", "line 1", "line 2", "line 3", "REV", "keep"})},
        {"AUTOV52", "vt52", with_end({"VT52", "", "    +--+", "    |  |", "    +--+", "", "aXc", "erase"})},
    };
    for (const AutoPicture& picture : pictures) {
        SCOPED_TRACE(picture.program);
        ScratchDisk disk;
        TmuxPane pane;
        disk.add_program(picture.program);
        disk.write(SCRIPT_PATH, std::string(picture.program) + "\n");
        ASSERT_TRUE(pane.start(disk));
        ASSERT_TRUE(wait_until([&] {
            std::vector<std::string> rows = pane.rows();
            return rows.size() == 25 && rows[23] == "end";
        })) << pane.screen();
        EXPECT_EQ(pane.rows(), picture.rows) << pane.screen();
        pane.send_hex("71");
        ASSERT_TRUE(wait_until([&] { return shows(pane, "A>"); })) << pane.screen();
        pane.send_line("term");
        ASSERT_TRUE(wait_until([&] {
            return shows(pane, std::string("Terminal: auto, recognised ") + picture.recognised);
        })) << pane.screen();
        pane.send_line("exit");
        ASSERT_TRUE(wait_until([&] { return !disk.read(".after").empty(); }));
    }
}

}  // namespace

namespace {

using namespace cpmhost_test;

// The rows as captured with their attributes, without the attribute changes
// at their ends, which only say how the blanks after the text were drawn.
std::vector<std::string> without_trailing_resets(std::vector<std::string> rows) {
    for (std::string& row : rows) {
        for (;;) {
            size_t at = row.rfind("\x1b[");
            if (at == std::string::npos || row.back() != 'm' ||
                row.find_first_not_of("0123456789;", at + 2) != row.size() - 1) {
                break;
            }
            row.erase(at);
        }
    }
    return rows;
}

// A resize in the middle of a picture: a shorter, narrower terminal shows the
// screen's top left part, and back at its size the picture is whole again,
// attributes included, without the program drawing anything; on a taller
// terminal the rows below the screen are empty (the terminal may have brought
// back old lines there as it grew).
class ResizeTmux : public TerminalTmux, public ::testing::WithParamInterface<int> {};

TEST_P(ResizeTmux, ResizeMidPictureDrawsItAgainWhole) {
    const int pane_rows = GetParam();
    pane_.set_rows(pane_rows);
    disk_.add_program("SCRL24");
    disk_.write(SCRIPT_PATH, "scrl24\n");
    disk_.write("run.sh", WRAPPER);
    disk_.write("history.sh", "seq 1 60\nexec sh \"$(dirname \"$0\")/run.sh\" \"$@\"\n");
    ASSERT_TRUE(pane_.launch("sh " + disk_.file("history.sh"), ""));  // the terminal has lines to bring back
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "-- STATUS 1 --"); })) << pane_.screen();
    std::vector<std::string> picture = pane_.rows();
    std::vector<std::string> looks = pane_.rows_with_attributes();
    expect_empty_below(picture, 24);

    pane_.resize(12, 60);
    ASSERT_TRUE(wait_until([&] {
        std::vector<std::string> rows = pane_.rows();
        return rows.size() == 12 && rows[0] == "line A" && rows[11] == "line L";
    })) << pane_.screen();

    pane_.resize(pane_rows, 80);
    ASSERT_TRUE(wait_until([&] { return pane_.rows() == picture; })) << pane_.screen();
    EXPECT_EQ(without_trailing_resets(pane_.rows_with_attributes()), without_trailing_resets(looks));
    pane_.send_text("qq");
    ASSERT_TRUE(wait_until([&] { return last_text_row(pane_.rows()) == "A>"; })) << pane_.screen();
    pane_.send_line("exit");
    ASSERT_TRUE(ended());
}

INSTANTIATE_TEST_SUITE_P(PaneHeights, ResizeTmux, ::testing::Values(25, 40),
                         [](const ::testing::TestParamInfo<int>& height) {
                             return "Rows" + std::to_string(height.param);
                         });

// The break key's start banner comes on a cleared screen: nothing of the
// program's picture is left.
TEST_F(TerminalTmux, TheBreakKeysBannerComesOnAClearScreen) {
    disk_.add_program("SCRL24");
    disk_.write(SCRIPT_PATH, "");
    ASSERT_TRUE(pane_.start(disk_));
    ASSERT_TRUE(wait_until([&] { return last_text_row(pane_.rows()) == "A>"; })) << pane_.screen();
    pane_.send_line("scrl24");
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "-- STATUS 1 --"); })) << pane_.screen();
    pane_.send_hex("1d");  // Ctrl-]
    ASSERT_TRUE(wait_until([&] { return last_text_row(pane_.rows()) == "A>"; })) << pane_.screen();
    std::vector<std::string> rows = pane_.rows();
    EXPECT_EQ(rows[0], "cpmhost, a CP/M 2.2 simulator, version 0.1") << pane_.screen();
    EXPECT_FALSE(shows(pane_, "line ")) << pane_.screen();
    EXPECT_FALSE(shows(pane_, "STATUS")) << pane_.screen();
    pane_.send_line("exit");
    ASSERT_TRUE(ended());
}

}  // namespace

namespace {

using namespace cpmhost_test;

// Started from a shell prompt at the bottom of a 40-row terminal: the text
// above moves up so that the prompt's row is the screen's last, the screen
// takes the top 24 rows, and the rows below stay empty.
TEST_F(TerminalTmux, StartedLowOnATallTerminalTheScreenIsItsTopRows) {
    pane_.set_rows(40);
    disk_.write(SCRIPT_PATH, "");
    disk_.write("run.sh", WRAPPER);
    disk_.write("low.sh", "seq 1 39\nexec sh \"$(dirname \"$0\")/run.sh\" \"$@\"\n");
    ASSERT_TRUE(pane_.launch("sh " + disk_.file("low.sh"), ""));
    ASSERT_TRUE(wait_until([&] { return last_text_row(pane_.rows()) == "A>"; })) << pane_.screen();
    std::vector<std::string> rows = pane_.rows();
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(rows[23], "A>") << pane_.screen();
    expect_empty_below(rows, 24);
    auto banner = std::find(rows.begin(), rows.end(), "cpmhost, a CP/M 2.2 simulator, version 0.1");
    ASSERT_NE(banner, rows.end()) << pane_.screen();
    EXPECT_EQ(banner[-1], "39") << pane_.screen();  // the shell's last line, moved up with the rest
    pane_.send_line("dir");
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "A>dir"); })) << pane_.screen();
    ASSERT_TRUE(wait_until([&] { return last_text_row(pane_.rows()) == "A>"; })) << pane_.screen();
    EXPECT_EQ(pane_.rows()[23], "A>");  // the line ends scrolled the 24 rows alone
    expect_empty_below(pane_.rows(), 24);
    pane_.send_line("exit");
    ASSERT_TRUE(ended());
    EXPECT_EQ(pane_.display("#{cursor_x},#{cursor_y}"), "0,24");
}

}  // namespace
