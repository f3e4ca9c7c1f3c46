// The screen a program expects on a real terminal: 24 rows at the top of the
// tmux pane whatever the pane's height, a line feed on row 24 scrolling only
// them, and the picture drawn again whole when the pane is resized.
#include <gtest/gtest.h>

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
        ASSERT_TRUE(wait_until([&] { return shows(pane, std::string("Terminal: auto, recognised ") + picture.recognised); })) << pane.screen();
        pane.send_line("exit");
        ASSERT_TRUE(wait_until([&] { return !disk.read(".after").empty(); }));
    }
}

}  // namespace
