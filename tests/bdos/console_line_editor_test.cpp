// BDOS function 10, the line editor: key sequences, the buffer they leave,
// and what the screen shows.
#include "bdos/console_fixture.h"

#include <cctype>

namespace {

constexpr uint16_t BUFFER = 0x0400;

struct EditCase {
    const char* name;
    const char* keys;
    uint8_t maximum;
    std::string stored;  // the characters at DE+2
    std::string row0;    // the screen's first row afterwards (trailing blanks cut)
    std::string row1;
    int column;  // console.column afterwards
    bool list_echo_after;
};

class LineEditor : public BdosConsole, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEditor, KeysGiveBufferAndScreen) {
    const EditCase& c = GetParam();
    host_script_keys(c.keys);
    output(">");
    ram[BUFFER] = c.maximum;
    EXPECT_EQ(bdos_call(bdos, 10, BUFFER), 0);
    uint8_t count = ram[BUFFER + 1];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ram[BUFFER + 2]), count), c.stored);
    EXPECT_EQ(row(0), c.row0);
    EXPECT_EQ(row(1), c.row1);
    EXPECT_EQ(console.column, c.column);
    EXPECT_EQ(bdos.list_echo, c.list_echo_after);
    // The closing CR without a line feed: the cursor stands at the start of its row.
    EXPECT_EQ(cursor_x(), 0);
}

// clang-format off
const EditCase EDIT_CASES[] = {
    {"plain line", "dir\r", 20, "dir", ">dir", "", 4, false},
    {"full buffer ends without CR", "abcd", 3, "abc", ">abc", "", 4, false},
    {"maximum 0 still takes one key", "xy", 0, "x", ">x", "", 2, false},
    {"maximum 0 ends at a first LF", "\nxy", 0, "", ">", "", 1, false},
    {"maximum 0 ends at a first BS", "\bxy", 0, "", ">", "", 1, false},
    {"LF first ends an empty line", "\na\r", 20, "", ">", "", 1, false},
    {"LF after a character ends", "a\nb", 20, "a", ">a", "", 2, false},
    {"BS erases", "ab\bc\r", 20, "ac", ">ac", "", 3, false},
    {"BS on an empty line does nothing", "\b\bq\r", 20, "q", ">q", "", 2, false},
    {"DEL erases as BS does", "ab\x7f" "c\r", 20, "ac", ">ac", "", 3, false},
    {"DEL on an empty line does nothing", "\x7fq\r", 20, "q", ">q", "", 2, false},
    {"DEL after Ctrl-A erases two positions", "\x01\x7fz\r", 20, "z", ">z", "", 2, false},
    {"DEL after a TAB erases to where it began", "ab\t\x7f" "c\r", 20, "abc", ">abc", "", 4, false},
    {"Ctrl-U discards the line", "ab\x15" "c\r", 20, "c", ">ab#", " c", 2, false},
    {"Ctrl-X erases to the start", "abc\x18" "d\r", 20, "d", ">d", "", 2, false},
    {"Ctrl-R types the line again", "ab\x12" "c\r", 20, "abc", ">ab#", " abc", 4, false},
    {"Ctrl-E breaks the physical line", "ab\x05" "c\r", 20, "abc", ">ab", " c", 2, false},
    {"Ctrl-A is stored and shown with a caret", "\x01z\r", 20, "\x01z", ">^Az", "", 4, false},
    {"BS after Ctrl-A erases two positions", "\x01\bz\r", 20, "z", ">z", "", 2, false},
    {"Ctrl-C after a character is stored", "x\x03\r", 20, "x\x03", ">x^C", "", 4, false},
    {"Ctrl-P toggles the list echo", "\x10" "a\r", 20, "a", ">a", "", 2, true},
    {"Ctrl-P twice", "\x10\x10" "a\r", 20, "a", ">a", "", 2, false},
    // BS and Ctrl-X erase back to the column the shortened line ends at, so
    // a TAB's erase takes back as many positions as its expansion took.
    {"BS after a TAB erases its expansion", "a\t\b\bz\r", 20, "z", ">z", "", 2, false},
    {"BS before a TAB keeps its expansion", "x\tY\b\r", 20, "x\t", ">x", "", 8, false},
    {"BS twice after TAB and a character", "x\tY\b\b\r", 20, "x", ">x", "", 2, false},
    {"TAB after three characters", "abc\td\b\b\be\r", 20, "abe", ">abe", "", 4, false},
    {"TAB after a caret character", "\x01\t\bz\r", 20, "\x01z", ">^Az", "", 4, false},
    {"Ctrl-X after a TAB erases to the start", "a\tb\x18Z\r", 20, "Z", ">Z", "", 2, false},
    {"ESC is stored and shown as ^[", "\x1b\r", 20, "\x1b", ">^[", "", 3, false},
};
// clang-format on

std::string case_name(const ::testing::TestParamInfo<EditCase>& edit) {
    std::string name;
    for (const char* p = edit.param.name; *p; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Keys, LineEditor, ::testing::ValuesIn(EDIT_CASES), case_name);

// Lines read one after another: CR LF, CR and LF each end one line, and an
// empty line stays a line of its own; only the LF of a CR LF pair is dropped,
// also when another reader (function 1 here) took the CR.
TEST_F(BdosConsole, LineEndsOfPipedInput) {
    struct Case {
        const char* keys;
        const char* lines;  // the lines read, each followed by '|'
        bool cr_by_function_1 = false;
    };
    const Case cases[] = {
        {"ab\r\ncd\r\n", "ab|cd|"},
        {"ab\ncd\n", "ab|cd|"},
        {"ab\rcd\r", "ab|cd|"},
        {"ab\n\nxyz\n", "ab||xyz|"},
        {"ab\r\n\r\nxyz\r\n", "ab||xyz|"},
        {"ab\r\n\nxyz\n", "ab||xyz|"},  // a CR LF line, then an empty LF line
        {"\n\nab\n", "||ab|"},
        {"\r\nab\n", "ab|", true},  // function 1 takes the CR: the LF after it is no line
    };
    for (const Case& c : cases) {
        host_script_keys(c.keys);
        bdos.previous_key = 0;
        std::string lines;
        if (c.cr_by_function_1) {
            EXPECT_EQ(bdos_call(bdos, 1, 0), '\r') << c.keys;
        }
        try {
            for (;;) {
                ram[BUFFER] = 20;
                bdos_call(bdos, 10, BUFFER);
                lines.append(reinterpret_cast<const char*>(&ram[BUFFER + 2]), ram[BUFFER + 1]);
                lines += '|';
            }
        } catch (const ProcessExit&) {}
        EXPECT_EQ(lines, c.lines) << c.keys;
    }
}

TEST_F(BdosConsole, CtrlCAsFirstKeyWarmBoots) {
    host_script_keys("\x03");
    ram[BUFFER] = 20;
    ram[BUFFER + 1] = 0x77;
    EXPECT_THROW(bdos_call(bdos, 10, BUFFER), WarmRestartPoint);
    EXPECT_EQ(ram[BUFFER + 1], 0x77);  // the count was never stored
}

TEST_F(BdosConsole, CtrlCAfterCtrlUWarmBoots) {
    host_script_keys("ab\x15\x03");
    ram[BUFFER] = 20;
    EXPECT_THROW(bdos_call(bdos, 10, BUFFER), WarmRestartPoint);
}

TEST_F(BdosConsole, KeyHeldByTheBreakCheckStartsTheLine) {
    // clang-format off
    host_script_keys("h" "i\r");
    // clang-format on
    output("a");  // the break check takes 'h' and holds it
    ASSERT_EQ(bdos.lookahead_key, 'h');
    ram[BUFFER] = 20;
    bdos_call(bdos, 10, BUFFER);
    EXPECT_EQ(ram[BUFFER + 1], 2);
    EXPECT_EQ(ram[BUFFER + 2], 'h');
    EXPECT_EQ(ram[BUFFER + 3], 'i');
}

TEST_F(BdosConsole, BufferAtTheTopOfMemoryWraps) {
    host_script_keys("abc\r");
    ram[0xFFFE] = 10;  // maximum at 0xFFFE, count at 0xFFFF, text from 0x0000
    ram[0x0003] = 0x99;
    bdos_call(bdos, 10, 0xFFFE);
    EXPECT_EQ(ram[0xFFFF], 3);
    EXPECT_EQ(ram[0x0000], 'a');
    EXPECT_EQ(ram[0x0001], 'b');
    EXPECT_EQ(ram[0x0002], 'c');
    EXPECT_EQ(ram[0x0003], 0x99);
}

TEST_F(BdosConsole, LongestLineFillsTheBuffer) {
    host_script_keys(std::string(300, 'k'));
    ram[0xFF00] = 255;
    bdos_call(bdos, 10, 0xFF00);
    EXPECT_EQ(ram[0xFF01], 255);
    EXPECT_EQ(ram[0xFFFF], 'k');
    EXPECT_EQ(ram[0x0000], 'k');  // 255 characters from 0xFF02 run on to 0x0000
    EXPECT_EQ(ram[0x0001], 0);
}

TEST_F(BdosConsole, StartColumnGuidesCtrlUAndCtrlR) {
    // clang-format off
    host_script_keys("ab\x12\x15" "c\r");
    // clang-format on
    output("A>");
    ram[BUFFER] = 20;
    bdos_call(bdos, 10, BUFFER);
    EXPECT_EQ(row(0), "A>ab#");
    EXPECT_EQ(row(1), "  ab#");
    EXPECT_EQ(row(2), "  c");
    EXPECT_EQ(ram[BUFFER + 1], 1);
}

TEST_F(BdosConsole, LineEditorAtTheEndOfInputEndsTheProcess) {
    host_script_keys("ab");
    ram[BUFFER] = 20;
    EXPECT_THROW(bdos_call(bdos, 10, BUFFER), ProcessExit);
}

}  // namespace
