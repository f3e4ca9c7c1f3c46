// The terminal personalities on a real terminal: for each one a picture in
// its codes, sent by a program through BIOS CONOUT, must appear on the tmux
// pane exactly; attributes must reach the terminal and end with the program;
// the cursor keys must reach a program as the key map says.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/run_cpmhost.h"
#include "e2e/tmux_pane.h"

namespace {

using namespace cpmhost_test;

constexpr int PANE_ROWS = 25;  // one more than the screen of every terminal but pc

bool has_row(const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// Row and column bytes of the ADM-3A family's and the VT52's cursor address.
std::string at(int row, int column) { return {char(32 + row), char(32 + column)}; }

std::string nul(int count) { return std::string(size_t(count), '\0'); }

// The picture file: CP/M fills a short last record with ^Z, which clears an
// ADM-3A's screen, so the picture fills it with NULs, padding to any terminal.
std::string picture_file(const std::string& codes) {
    return codes + nul(int((128 - codes.size() % 128) % 128));
}

// All 25 rows: the ones given, then empty ones.
std::vector<std::string> full_screen(std::vector<std::string> rows) {
    rows.resize(PANE_ROWS);
    return rows;
}

struct Picture {
    const char* terminal;
    std::string codes;
    std::vector<std::string> rows;
};

std::vector<Picture> pictures() {
    // clang-format off
    return {
        {"ansi",
         "\x1b[2J\x1b[HTERMINAL ANSI"
         "\x1b[3;5H+----+\x1b[4;5H|\x1b[4C|\x1b[5;5H+----+"
         "\x1b[7;1Hleft\x1b[?1049h right"              // an unknown sequence mid-line
         "\x1b[8;1Hpad" + nul(10) + "ded"              // NUL padding
         "\x1b[10;1Hline A\r\nline C\x1b[11;1H\x1b[Lline B"
         "\x1b[13;1Hxxabcd\x1b[13;1H\x1b[2P"
         "\x1b[14;1Hbd\x1b[14;2H\x1b[1@c"
         "\x1b[15;1H12345\x1b[15;2H\x1b[3X"
         "\x1b[17;1H\x1b" "7\x1b[20;70Hfar\x1b" "8saved"
         "\x1b[22;23r\x1b[22;1Hone\r\ntwo\r\nthree\x1b[r"
         "\x1b[5;1H\x1b[2B\x1b[3A\x1b[79C\x1b[78D!"    // counted moves: row 3, column 1
         "\x01\x1a\x0e\xc1"                           // no glyphs; bit 7 stripped
         "\x1b[24;1Hend",
         full_screen({"TERMINAL ANSI", "", "    +----+", " !A |    |", "    +----+", "", "left right", "padded",
                      "", "line A", "line B", "line C", "abcd", "bcd", "1   5", "", "saved", "", "",
                      std::string(69, ' ') + "far", "", "two", "three", "end"})},
        {"adm3a",
         "\x1a" "ADM-3A"
         "\x1b=" + at(2, 4) + "+--+\x1b=" + at(3, 4) + "|\x0c\x0c|\x1b=" + at(4, 4) + "+--+"
         "\x1b=" + at(6, 0) + "down\nup\x0b\x0bX"
         "\x1b=" + at(9, 0) + "abc\x08\x08" "B"
         "\x1b=" + at(11, 0) + "left\x1bZright"
         "\x1b=" + at(12, 0) + "pad" + nul(8) + "ded"
         "\x1b=" + at(13, 0) + "a\x01\x02" "b"
         "\x1e*"
         "\x1b=" + at(23, 0) + "end",
         full_screen({"*DM-3A", "", "    +--+", "    |  |", "    +--+", "      X", "down", "    up", "", "aBc",
                      "", "leftright", "padded", "ab", "", "", "", "", "", "", "", "", "", "end"})},
        {"kaypro",
         "\x1a" "KAYPRO"
         "\x1b=" + at(2, 0) + "line 1\r\nline 3\x1b=" + at(3, 0) + "\x1b" "Eline 2"
         "\x1b=" + at(6, 0) + "gone\r\nstays\x1b=" + at(6, 0) + "\x1bR"
         "\x1b=" + at(9, 0) + "keep this part\x1b=" + at(9, 4) + "\x18"
         "\x1b=" + at(11, 0) + "\x1b" "B0REV\x1b" "C0"
         "\x1b=" + at(12, 0) + "a\x1b*" + at(5, 5) + "b"
         "\x1b=" + at(20, 0) + "junk\r\njunk\x1b=" + at(20, 0) + "\x17"
         "\x1b=" + at(23, 0) + "end",
         full_screen({"KAYPRO", "", "line 1", "line 2", "line 3", "", "stays", "", "", "keep", "", "REV", "ab",
                      "", "", "", "", "", "", "", "", "", "", "end"})},
        {"vt52",
         "\x1bH\x1bJsecond\x1bH\x1bIVT52"
         "\x1bY" + at(3, 4) + "+--+\x1bY" + at(4, 4) + "|\x1b" "C\x1b" "C|\x1bY" + at(5, 4) + "+--+"
         "\x1bY" + at(7, 0) + "abc\x1b" "D\x1b" "DX"
         "\x1bY" + at(8, 2) + "v\x1b" "B\x1b" "Dw"
         "\x1bY" + at(11, 0) + "erase me\x1bY" + at(11, 5) + "\x1bK"
         "\x1bY" + at(13, 0) + "left\x1b[right"
         "\x1bY" + at(23, 0) + "end",
         full_screen({"VT52", "second", "", "    +--+", "    |  |", "    +--+", "", "aXc", "  v", "  w", "",
                      "erase", "", "leftright", "", "", "", "", "", "", "", "", "", "end"})},
        {"pc",
         "\x1b[2J\x1b[HPC"
         "\x1b[3;1H\xda\xc4\xc4\xbf\x1b[4;1H\xb3\x01\x02\xb3\x1b[5;1H\xc0\xc4\xc4\xd9"
         "\x1b[7;1Harrow\x1a"
         "\x1b[25;1Hend",
         full_screen({"PC", "", "\u250C\u2500\u2500\u2510", "\u2502\u263A\u263B\u2502",
                      "\u2514\u2500\u2500\u2518", "", "arrow\u2192", "", "", "", "", "", "", "", "", "", "", "",
                      "", "", "", "", "", "", "end"})},
    };
    // clang-format on
}

// Reverse video and underline at `position` of a capture with attributes, as
// its SGR sequences before that position leave them: "reverse", "underline",
// both, or "".
std::string attributes_at(const std::string& text, size_t position) {
    bool reverse = false;
    bool underline = false;
    for (size_t at = text.find("\x1b["); at < position; at = text.find("\x1b[", at + 1)) {
        size_t end = text.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || text[end] != 'm') continue;
        std::string codes = text.substr(at + 2, end - at - 2);
        size_t start = 0;
        do {
            size_t next = codes.find(';', start);
            std::string code =
                codes.substr(start, next == std::string::npos ? std::string::npos : next - start);
            if (code.empty() || code == "0") reverse = underline = false;
            if (code == "7") reverse = true;
            if (code == "27") reverse = false;
            if (code == "4") underline = true;
            if (code == "24") underline = false;
            start = next == std::string::npos ? std::string::npos : next + 1;
        } while (start != std::string::npos);
    }
    if (reverse && underline) return "reverse underline";
    return reverse ? "reverse" : underline ? "underline" : "";
}

class TerminalPersonalityTmux : public TerminalTmux {
protected:
    // Runs TERM_DRW with `codes` under terminal `terminal`; true once the
    // program drew its last row and waits for a key.
    bool draw(const std::string& terminal, const std::string& codes, const std::string& last_row = "end") {
        disk_.add_program("TERM_DRW");
        disk_.write("PIC.TXT", picture_file(codes));
        disk_.write(SCRIPT_PATH, "term " + terminal + "\nterm_drw pic.txt\n");
        if (!pane_.start(disk_)) return false;
        return wait_until([&] {
            std::vector<std::string> rows = pane_.rows();
            return rows.size() == PANE_ROWS && has_row(rows, last_row);
        });
    }
};

TEST_F(TerminalPersonalityTmux, EachTerminalDrawsItsPicture) {
    for (const Picture& picture : pictures()) {
        SCOPED_TRACE(picture.terminal);
        ScratchDisk disk;
        TmuxPane pane;
        disk.add_program("TERM_DRW");
        disk.write("PIC.TXT", picture_file(picture.codes));
        disk.write(SCRIPT_PATH, std::string("term ") + picture.terminal + "\nterm_drw pic.txt\n");
        ASSERT_TRUE(pane.start(disk));
        ASSERT_TRUE(wait_until([&] {
            std::vector<std::string> rows = pane.rows();
            return rows.size() == PANE_ROWS && has_row(rows, "end");
        })) << pane.screen();
        EXPECT_EQ(pane.rows(), picture.rows) << pane.screen();
        pane.send_hex("71");  // 'q' ends the program
        ASSERT_TRUE(wait_until([&] { return shows(pane, "A>"); })) << pane.screen();
        pane.send_line("exit");
        ASSERT_TRUE(wait_until([&] { return !disk.read(".after").empty(); }));
        EXPECT_EQ(disk.read(".status"), "0\n");
    }
}

TEST_F(TerminalPersonalityTmux, AttributesReachTheTerminalAndEndWithTheProgram) {
    ASSERT_TRUE(draw("ansi", "\x1b[2J\x1b[H\x1b[1;31mRED\x1b[0m plain \x1b[7mREV\x1b[4mend\r\n", ""));
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "REVend"); })) << pane_.screen();
    std::string first = pane_.rows_with_attributes()[0];
    size_t red = first.find("RED");
    size_t reverse = first.find("REV");
    ASSERT_NE(red, std::string::npos) << first;
    ASSERT_NE(reverse, std::string::npos) << first;
    EXPECT_NE(first.substr(0, red).find("31m"), std::string::npos) << first;  // red
    EXPECT_NE(first.substr(0, red).find("1m"), std::string::npos) << first;   // bold
    EXPECT_NE(first.substr(red, reverse - red).find("7m"), std::string::npos) << first;

    pane_.send_hex("71");  // 'q': the program ends with reverse and underline still on
    ASSERT_TRUE(wait_until([&] { return pane_.rows().size() > 1 && pane_.rows()[1] == "A>"; }))
        << pane_.screen();
    // The prompt after it has the terminal's normal attributes. The capture
    // gives only changes of attributes, so they are followed from the start.
    std::string text = pane_.screen_with_attributes();
    size_t prompt = text.find("A>");
    ASSERT_NE(prompt, std::string::npos) << text;
    EXPECT_EQ(attributes_at(text, prompt), "") << text;
    EXPECT_EQ(attributes_at(text, text.find("REV")), "reverse") << text;
    EXPECT_EQ(attributes_at(text, text.find("end")), "reverse underline") << text;
    pane_.send_line("exit");
    ASSERT_TRUE(ended());
}

// A break in the middle of a program that left reverse video and insert mode
// on: the start banner after it is drawn plainly, on a cleared screen.
TEST_F(TerminalPersonalityTmux, TheBannerAfterABreakHasNoAttributesLeftOn) {
    disk_.add_program("TERM_DRW");
    disk_.write("PIC.TXT", picture_file("\x1b[2J\x1b[H\x1b[7m\x1b[4hREV"));
    disk_.write(SCRIPT_PATH, "");
    ASSERT_TRUE(pane_.start(disk_));
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "A>"); })) << pane_.screen();
    pane_.send_line("term_drw pic.txt");
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "REV"); })) << pane_.screen();
    pane_.send_hex("1d");  // Ctrl-]
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "Digital Research"); })) << pane_.screen();
    ASSERT_TRUE(wait_until([&] {
        std::string screen = pane_.screen();
        size_t executing = screen.find("Executing");
        return executing != std::string::npos && screen.find("A>", executing) != std::string::npos;
    })) << pane_.screen();
    std::string text = pane_.screen_with_attributes();
    size_t banner = text.find("CP/M 2.2 simulator");
    ASSERT_NE(banner, std::string::npos) << text;
    EXPECT_EQ(attributes_at(text, banner), "") << text;
    EXPECT_EQ(pane_.rows()[0], "cpmhost, a CP/M 2.2 simulator, version 0.1")
        << text;                                             // the cleared screen's top
    EXPECT_EQ(text.find("REV"), std::string::npos) << text;  // the program's picture is gone
    pane_.send_line("exit");
    ASSERT_TRUE(ended());
}

TEST_F(TerminalPersonalityTmux, StopAndContinueSetTheAttributesAgain) {
    if (std::system("bash -c true 2>/dev/null") != 0) GTEST_SKIP() << "no bash for job control";
    disk_.add_program("TERM_DRW");
    disk_.write("PIC.TXT", picture_file("\x1b[2J\x1b[H\x1b[7mREV"));
    disk_.write(SCRIPT_PATH, "term_drw pic.txt\n");
    ASSERT_TRUE(pane_.start_as_job(disk_));
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "REV"); })) << pane_.screen();
    ASSERT_EQ(kill(std::stoi(disk_.read(".pid")), SIGTSTP), 0);
    ASSERT_TRUE(wait_until([&] { return !disk_.read(".stopped").empty(); })) << pane_.screen();
    disk_.write(".resume", "");  // the shell's "fg" continues the job
    pause_ms(300);
    pane_.send_hex("23");  // '#', echoed by the program after the stop
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "#"); })) << pane_.screen();
    std::string text = pane_.screen_with_attributes();
    EXPECT_EQ(attributes_at(text, text.rfind('#')), "reverse") << text;
    pane_.send_hex("71");
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "A>"); })) << pane_.screen();
    pane_.send_line("exit");
    ASSERT_TRUE(ended());
}

TEST_F(TerminalPersonalityTmux, ArrowKeyReachesAProgramByTheKeyMap) {
    struct Case {
        const char* map;
        const char* shown;
    };
    for (const Case& c : {Case{"wordstar", "keys:05 11 53 "}, Case{"vt100", "keys:1B 5B 41 1B 5B 31 7E "},
                          Case{"none", "keys:"}}) {
        SCOPED_TRACE(c.map);
        ScratchDisk disk;
        TmuxPane pane;
        disk.add_program("TERM_RAW");
        disk.write(SCRIPT_PATH, std::string("keys ") + c.map + "\nterm_raw\n");
        ASSERT_TRUE(pane.start(disk));
        ASSERT_TRUE(wait_until([&] { return shows(pane, "keys:"); })) << pane.screen();
        pane.send_hex("1b 5b 41");  // Up
        pane.send_hex("1b 5b 48");  // Home
        pane.send_hex("2e");        // a '.' after them shows that they have all arrived
        ASSERT_TRUE(wait_until([&] { return shows(pane, " 2E") || shows(pane, ":2E"); })) << pane.screen();
        EXPECT_TRUE(shows(pane, std::string(c.shown) + "2E")) << pane.screen();
        pane.send_line("q");
        pane.send_line("exit");
        ASSERT_TRUE(wait_until([&] { return !disk.read(".after").empty(); }));
    }
}

TEST(Printer, ListOutputIsAppendedToThePrinterFile) {
    ScratchDisk disk;
    disk.add_program("LPRINT");
    disk.write("paper.txt", "before\n");
    // A name relative to the start directory, which stays the printer's
    // when the current drive's directory changes.
    setenv("CPMHOST_PRINTER", "paper.txt", 1);
    RunResult run = run_script(disk, "cd scripts\r\nb:lprint\r\n");
    unsetenv("CPMHOST_PRINTER");
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("ready"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("not ready"), std::string::npos) << run.out;
    EXPECT_EQ(disk.read("paper.txt"), "before\nLPRINT works\r\n");
    EXPECT_EQ(disk.read("scripts/paper.txt"), "");
    EXPECT_EQ(run.out.find("LPRINT works"), std::string::npos);  // not on the console
}

TEST(Printer, WithoutAPrinterFileNothingIsPrintedAndItIsNeverReady) {
    ScratchDisk disk;
    disk.add_program("LPRINT");
    unsetenv("CPMHOST_PRINTER");
    RunResult run = run_script(disk, "lprint\r\n");
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("not ready"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("LPRINT works"), std::string::npos);
}

TEST(Printer, AFileThatCannotBeOpenedIsReportedAtStart) {
    ScratchDisk disk;
    setenv("CPMHOST_PRINTER", "/nonexistent/dir/paper.txt", 1);
    RunResult run = run_script(disk, "");
    unsetenv("CPMHOST_PRINTER");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("/nonexistent/dir/paper.txt cannot be opened"), std::string::npos) << run.err;
}

// A FIFO as the printer never keeps the system waiting: with no reader the
// system starts and the printer is not ready (what is printed is dropped);
// with one, the printed line reaches it. What is neither a file, a FIFO nor
// a device is refused at start.
TEST(Printer, AFifoPrinterNeverBlocks) {
    struct Case {
        const char* name;
        bool fifo;
        bool reader;
        const char* shown;  // what LPRINT reports
    };
    const Case cases[] = {
        {"a FIFO with no reader", true, false, "not ready"},
        {"a FIFO with a reader", true, true, "ready"},
        {"a directory", false, false, "not ready"},
    };
    for (const Case& c : cases) {
        ScratchDisk disk;
        disk.add_program("LPRINT");
        std::string printer = disk.file("printer");
        if (c.fifo) {
            ASSERT_EQ(mkfifo(printer.c_str(), 0644), 0);
        } else {
            std::filesystem::create_directory(printer);
        }
        int reader = c.reader ? open(printer.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        RunOptions options;
        options.arguments = {"-a", "none"};
        options.input = "lprint\rexit\r";
        options.timeout_seconds = 20;
        options.environment = {{"CPMHOST_PRINTER", printer}};
        RunResult run = run_cpmhost(disk.path(), options);
        ASSERT_FALSE(run.timed_out) << c.name;
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_NE(run.out.find(std::string("A>lprint\r\r\n") + c.shown + "\r\n"), std::string::npos)
            << c.name << run.out;
        if (c.reader) {
            char got[64] = {};
            EXPECT_EQ(read(reader, got, sizeof got), 14) << c.name;
            EXPECT_EQ(std::string(got), "LPRINT works\r\n") << c.name;
            close(reader);
        }
        bool refused = run.err.find("is no file, FIFO or device") != std::string::npos;
        EXPECT_EQ(refused, !c.fifo) << c.name << run.err;
    }
}

TEST(TerminalCommands, TermAndKeysShowAndChange) {
    ScratchDisk disk;
    RunResult run = run_script(disk, "term\r\nterm VT52\r\nterm wyse\r\nkeys\r\nkeys none\r\n");
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("Terminal: auto (of ansi adm3a kaypro vt52 pc auto)\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Terminal: vt52 (of"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Terminal wyse unknown\nTerminal: vt52 (of"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Keys: wordstar (of wordstar vt100 none)\nBackspace: del (of del bs)\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Keys: none (of"), std::string::npos) << run.err;
}

TEST(TerminalCommands, OptionAndEnvironmentChooseTheStartingTerminal) {
    ScratchDisk disk;
    setenv("CPMHOST_TERMINAL", "kaypro", 1);
    disk.write(SCRIPT_PATH, "term\r\n");
    RunOptions options;
    options.arguments = {"-a", SCRIPT_PATH};
    RunResult from_environment = run_cpmhost(disk.path(), options);
    options.arguments = {"-t", "adm3a", "-a", SCRIPT_PATH};
    RunResult from_option = run_cpmhost(disk.path(), options);
    unsetenv("CPMHOST_TERMINAL");
    EXPECT_NE(from_environment.err.find("Terminal: kaypro"), std::string::npos) << from_environment.err;
    EXPECT_NE(from_option.err.find("Terminal: adm3a"), std::string::npos) << from_option.err;
}

}  // namespace
