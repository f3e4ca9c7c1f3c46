// Sessions with small programs that behave like the real CP/M software a user
// runs: a copier over every file of a drive, a BASIC with its line input,
// break check, printer and random-record SAVE and LOAD, and a full-screen
// editor for a Kaypro terminal, driven on a real terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/run_cpmhost.h"
#include "e2e/tmux_pane.h"

namespace {

using namespace cpmhost_test;

std::string record_padded(std::string bytes, char fill) {
    bytes.append((128 - bytes.size() % 128) % 128, fill);
    return bytes;
}

std::string pattern_bytes(size_t size, unsigned variant) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 131 + variant * 7 + i / 251) & 0xFF);
    return bytes;
}

// A copier collects all names with search first and next, then copies each
// file record by record to B: (another directory, set with cd), compares the
// sizes and makes the copy read-only. Files of several extents, a short last
// record and an empty file all arrive whole.
TEST(RealSoftware, ACopierCopiesEveryFileOfADriveToAnother) {
    ScratchDisk disk;
    disk.add_program("QCOPY");
    const std::vector<std::pair<std::string, size_t>> files = {
        {"BIG.DAT", 100000}, {"EMPTY.TXT", 0}, {"EXACT.16K", 16384}, {"HUGE.DAT", 300000}, {"ODD.BIN", 1000}};
    for (size_t i = 0; i < files.size(); ++i)
        disk.write(files[i].first, pattern_bytes(files[i].second, unsigned(i)));
    disk.write("copies/.keep", "");
    RunResult run = run_piped(disk, "b:\rcd copies\ra:\rqcopy *.*\rexit\r");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& [name, size] : files) {
        SCOPED_TRACE(name);
        std::string original = disk.read(name);
        std::string copy = disk.read("copies/" + name);
        ASSERT_EQ(copy.size(), (size + 127) / 128 * 128);
        EXPECT_EQ(copy.substr(0, size), original);
        auto permissions = std::filesystem::status(disk.file("copies/" + name)).permissions();
        EXPECT_EQ(permissions & std::filesystem::perms::owner_write, std::filesystem::perms::none);
    }
    EXPECT_EQ(count_of(run.out, " A00 OK"), 6) << run.out;  // the five files and QCOPY.COM
    EXPECT_EQ(count_of(run.out, "SIZE"), 0) << run.out;
}

// The drives above D: do not exist. A copy "to E:" must not find the source
// files there and delete them: it fails and every file stays as it was.
TEST(RealSoftware, ACopyToADriveAboveDLosesNothing) {
    ScratchDisk disk;
    disk.add_program("QCOPY");
    disk.write("DATA.TXT", "precious data\r\n");
    RunResult run = run_piped(disk, "qcopy *.txt e:\rdir e:\rera e:*.txt\rexit\r");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(disk.read("DATA.TXT"), "precious data\r\n");
    EXPECT_EQ(count_of(run.out, "DATA    .TXT FAIL"), 1) << run.out;
    EXPECT_EQ(count_of(run.out, "E: DATA"), 0) << run.out;
    EXPECT_EQ(disk.names(), (std::vector<std::string>{"DATA.TXT", "QCOPY.COM"}));
}

// A BASIC session from piped keys: program lines typed in, SAVE with random
// writes last record first, NEW, LOAD with the file size and random reads,
// LPRINT to the printer file, RUN broken by Ctrl-C, and SYSTEM.
// Piped keys do not reach a program while it prints: RUN, which looks for a
// key after every character, runs to its end, and SYSTEM waits for the next
// prompt.
TEST(RealSoftware, ABasicSavesLoadsPrintsAndRuns) {
    ScratchDisk disk;
    disk.add_program("QBASIC");
    std::string program;
    for (int line = 10; line <= 400; line += 10)
        program +=
            std::to_string(line) + " PRINT \"LINE NUMBER " + std::to_string(line) + " OF THE PROGRAM\"\r\n";
    std::string typed;
    for (char c : program)
        if (c != '\n') typed += c;
    std::string keys = "qbasic\r" + typed +
                       "SAVE\rNEW\rLIST\rLOAD\rLIST\rLPRINT HELLO PRINTER\rLPRINT SECOND\r"
                       "RUN\rSYSTEM\rexit\r";
    setenv("CPMHOST_PRINTER", disk.file("printer.txt").c_str(), 1);
    RunResult run = run_piped(disk, keys);
    unsetenv("CPMHOST_PRINTER");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(disk.read("PROG.BAS"), record_padded(program, char(0x1A)));
    EXPECT_EQ(count_of(run.out, "SAVED 0E"), 1) << run.out;
    EXPECT_EQ(count_of(run.out, "LOADED 0E"), 1) << run.out;
    // The program listed once after LOAD (NEW left nothing to list), each
    // line echoed once as typed.
    EXPECT_EQ(count_of(run.out, "LINE NUMBER 230 OF"), 2) << run.out;
    EXPECT_EQ(count_of(run.out, "Break"), 0) << run.out;
    EXPECT_EQ(count_of(run.out, "LINE 0400"), 1) << run.out;
    EXPECT_EQ(disk.read("printer.txt"), "HELLO PRINTER\r\nSECOND\r\n");
}

// The Kaypro editor on a real terminal: the screen shows the text drawn with
// ESC = row col, keys and ^Q/^K commands and the arrow keys (through the
// WordStar key map) edit it, a burst typed while it redraws arrives whole,
// and ^K D saves with NAME.$$$ and NAME.BAK, with nothing else on the screen.
TEST(RealSoftware, AKayproEditorEditsAndSavesOnATerminal) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    ScratchDisk disk;
    disk.add_program("QED");
    disk.write("NOTES.TXT", record_padded("first line\r\nsecond line\r\n", char(0x1A)));
    disk.write("NOTES.BAK", "an old backup\r\n");
    disk.write("scripts/run.cpm", "");
    TmuxPane pane;
    ASSERT_TRUE(pane.start(disk));
    ASSERT_TRUE(wait_until([&] { return pane.screen().find("A>") != std::string::npos; })) << pane.screen();
    pane.send_line("term kaypro");
    pane.send_line("qed notes.txt");
    ASSERT_TRUE(wait_until([&] { return pane.rows()[0].rfind("QED NOTES   .TXT L=01 C=01", 0) == 0; }))
        << pane.screen();
    // Down, End, type; a new line; Up, Home, type.
    pane.send_hex("1b 5b 42");        // Down
    pane.send_hex("1b 5b 46");        // End
    pane.send_line(" more");          // ... and Enter splits
    pane.send_hex("74 68 69 72 64");  // third
    pane.send_hex("1b 5b 41");        // Up
    pane.send_hex("1b 5b 48");        // Home
    pane.send_hex("3e");              // >
    pane.send_hex("11 72");           // ^Q R: top
    std::string burst;
    for (int i = 0; i < 6; ++i) burst += "[top" + std::to_string(i) + "]";
    std::string hex;
    for (char c : burst) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02x ", unsigned(uint8_t(c)));
        hex += digits;
    }
    pane.send_hex(hex);
    pane.send_hex("03");              // ^C (Page Down): to the end
    pane.send_hex("5b 65 6e 64 5d");  // [end]
    std::vector<std::string> expected = {"QED NOTES   .TXT L=03 C=0B", "", burst + "first line",
                                         ">second line more", "third[end]"};
    ASSERT_TRUE(wait_until([&] {
        auto rows = pane.rows();
        return rows.size() > 5 && std::vector<std::string>(rows.begin(), rows.begin() + 5) == expected;
    })) << pane.screen();
    for (size_t row = 5; row < 25; ++row) EXPECT_EQ(pane.rows()[row], "") << row;
    pane.send_hex("0b 64");  // ^K D: save and exit
    ASSERT_TRUE(wait_until([&] {
        return pane.screen().find("M00 W00 C00 D00 R00 R00") != std::string::npos;
    })) << pane.screen();
    ASSERT_TRUE(wait_until([&] { return pane.rows().size() > 1 && pane.rows()[1] == "A>"; }))
        << pane.screen();
    EXPECT_EQ(pane.rows()[0].rfind("M00 W00 C00 D00 R00 R00", 0), 0u);
    for (size_t row = 2; row < 25; ++row) EXPECT_EQ(pane.rows()[row], "") << row;
    EXPECT_EQ(disk.read("NOTES.TXT"),
              record_padded(burst + "first line\r\n>second line more\r\nthird[end]\r\n", char(0x1A)));
    EXPECT_EQ(disk.read("NOTES.BAK"), record_padded("first line\r\nsecond line\r\n", char(0x1A)));
    EXPECT_FALSE(disk.exists("NOTES.$$$"));
}

// The command processor's own lines end with CR LF, as CP/M's do: on a
// terminal whose line feed keeps the column (ADM-3A, Kaypro, VT52) dir,
// an error answer, xdir, xtype and cd still start every line at the left edge.
TEST(RealSoftware, TheCommandProcessorsLinesStartAtTheLeftOnEveryTerminal) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    for (const char* terminal : {"adm3a", "kaypro", "vt52"}) {
        SCOPED_TRACE(terminal);
        ScratchDisk disk;
        disk.write("scripts/run.cpm", std::string("term ") + terminal + "\n");
        for (const char* name : {"A.COM", "B.COM", "C.COM", "D.COM", "E.COM"}) disk.write(name, "");
        disk.write("lines.txt", "dos line\r\nunix line\n");
        TmuxPane pane;
        ASSERT_TRUE(pane.start(disk));
        ASSERT_TRUE(wait_until([&] { return pane.screen().find("A>") != std::string::npos; }))
            << pane.screen();
        pane.send_line("dir *.com");
        pane.send_line("foo.com");
        pane.send_line("xdir scripts");
        pane.send_line("xtype lines.txt");
        pane.send_line("cd");
        std::vector<std::string> rows;
        auto row_of = [&](const std::string& start) {
            for (size_t row = 0; row < rows.size(); ++row)
                if (rows[row].rfind(start, 0) == 0) return int(row);
            return -1;
        };
        ASSERT_TRUE(wait_until([&] {
            rows = pane.rows();
            int cd = row_of("A>cd");
            return cd >= 0 && size_t(cd + 3) < rows.size() && rows[size_t(cd + 3)] == "A>";
        })) << pane.screen();
        int dir = row_of("A>dir");
        ASSERT_GE(dir, 0) << pane.screen();
        EXPECT_EQ(rows[size_t(dir + 1)], "A: A        COM : B        COM : C        COM : D        COM");
        EXPECT_EQ(rows[size_t(dir + 2)], "A: E        COM");
        EXPECT_EQ(rows[size_t(dir + 3)], "A>foo.com");
        EXPECT_EQ(rows[size_t(dir + 4)], "FOO.COM?");
        EXPECT_EQ(rows[size_t(dir + 5)], "A>xdir scripts");
        EXPECT_EQ(rows[size_t(dir + 6)], "List of directory scripts");
        // The listing's lines (".", "..", run.cpm), each at the left edge.
        for (int row = dir + 7; row < dir + 10; ++row)
            EXPECT_TRUE(std::regex_search(rows[size_t(row)], std::regex(R"(^[ 0-9]\d\.[ 0-9]\d\.\d{4} )")))
                << rows[size_t(row)];
        // A host text file with CR LF and with LF line ends.
        EXPECT_EQ(rows[size_t(dir + 10)], "A>xtype lines.txt");
        EXPECT_EQ(rows[size_t(dir + 11)], "dos line");
        EXPECT_EQ(rows[size_t(dir + 12)], "unix line");
        EXPECT_EQ(rows[size_t(dir + 13)], "A>cd");
        EXPECT_EQ(rows[size_t(dir + 14)], std::filesystem::canonical(disk.path()).string());
    }
}

// A drive whose directory is gone: a program's calls on it fail with their
// results only, nothing of the system's is painted into its screen; the user's
// own "b:" is told why the drive stays as it was.
TEST(RealSoftware, AProgramOnADriveWhoseDirectoryIsGoneSeesOnlyItsOwnOutput) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    ScratchDisk disk;
    disk.add_program("QCOPY");
    disk.write("ONE.TXT", "one\r\n");
    disk.write("b/.keep", "");
    disk.write("scripts/run.cpm", "b:\ncd b\na:\n");
    TmuxPane pane;
    ASSERT_TRUE(pane.start(disk));
    ASSERT_TRUE(wait_until([&] { return pane.screen().find("B>a:\nA>") != std::string::npos; }))
        << pane.screen();
    std::filesystem::remove_all(disk.file("b"));
    pane.send_line("qcopy *.txt b:");
    ASSERT_TRUE(wait_until([&] { return pane.screen().find("DONE") != std::string::npos; })) << pane.screen();
    pane.send_line("b:");
    ASSERT_TRUE(wait_until([&] { return pane.screen().find("cannot be entered") != std::string::npos; }))
        << pane.screen();
    auto rows = pane.rows();
    size_t at = 0;
    while (at < rows.size() && rows[at] != "A>qcopy *.txt b:") ++at;
    ASSERT_LT(at + 4, rows.size()) << pane.screen();
    EXPECT_EQ(rows[at + 1], "ONE     .TXT FAIL");
    EXPECT_EQ(rows[at + 2], "DONE");
    EXPECT_EQ(rows[at + 3], "A>b:");
    EXPECT_EQ(rows[at + 4].rfind("Drive B: directory ", 0), 0u) << rows[at + 4];
}

}  // namespace
