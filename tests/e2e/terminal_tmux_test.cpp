// The simulator on a real terminal: run inside tmux, driven with send-keys and
// read back with capture-pane. Checks raw mode (the control keys reach the
// BDOS), the 80-column row and ESC[2J on the real screen, and that the
// terminal is back in its original mode however the process ends.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/run_cpmhost.h"
#include "e2e/tmux_pane.h"

namespace {

using namespace cpmhost_test;

TEST_F(TerminalTmux, RawModeDeliversControlKeysToTheProgram) {
    disk_.add_program("TERM_KEY");
    disk_.write(cpmhost_test::SCRIPT_PATH, "keys none\nterm_key\n");  // the Up key without a key map
    ASSERT_TRUE(pane_.start(disk_));
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "keys:"); })) << pane_.screen();

    std::vector<std::string> running = pane_.modes();
    for (const char* word : {"-icanon", "-echo", "-isig", "-ixon", "-icrnl", "opost", "onlcr"}) {
        EXPECT_TRUE(has_word(running, word)) << word;
    }
    // The layer's CR LF after column 79 comes before the terminal's own wrap,
    // which stays on at 80 columns.
    EXPECT_EQ(pane_.display("#{wrap_flag}"), "1");

    // Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-Z, Ctrl-\, the Up key
    // (no character), the erase key (DEL), then 'q' to end.
    pane_.send_hex("03 13 11 1a 1c 1b 5b 41 7f");
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "1C 7F"); })) << pane_.screen();
    pane_.send_hex("1b");  // the ESC key alone, with nothing after it
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "7F 1B"); })) << pane_.screen();
    pane_.send_line("q");
    ASSERT_TRUE(wait_until([&] { return last_text_row(pane_.rows()) == "A>"; })) << pane_.screen();
    // DEL (7F) is echoed by the BDOS as padding: nothing is drawn for it.
    EXPECT_TRUE(shows(pane_, "keys:03 13 11 1A 1C 7F 1B q")) << pane_.screen();

    pane_.send_line("exit");
    ASSERT_TRUE(ended());
    EXPECT_EQ(status(), "0\n");
}

// The Backspace key gives DEL: a program reading raw keys gets 0x7F, and the
// prompt erases with it. After "keys bs" it gives BS.
TEST_F(TerminalTmux, BackspaceGivesDelToAProgramAndEditsThePrompt) {
    disk_.add_program("TERM_RAW");
    disk_.write(cpmhost_test::SCRIPT_PATH, "");
    ASSERT_TRUE(pane_.start(disk_));
    ASSERT_TRUE(wait_until([&] { return last_text_row(pane_.rows()) == "A>"; })) << pane_.screen();
    pane_.send_text("usex");
    pane_.send_key("BSpace");
    pane_.send_line("r 0");
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "User: 0\nA>"); })) << pane_.screen();
    EXPECT_TRUE(shows(pane_, "A>user 0\nUser: 0")) << pane_.screen();  // the x erased on the screen too
    EXPECT_FALSE(shows(pane_, "usex")) << pane_.screen();

    pane_.send_line("term_raw");
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "keys:"); })) << pane_.screen();
    pane_.send_key("BSpace");
    pane_.send_key("C-h");
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "keys:7F 08"); })) << pane_.screen();
    pane_.send_text("q");
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "keys:7F 08\nA>"); })) << pane_.screen();

    pane_.send_line("keys bs");
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "Backspace: bs (of del bs)"); })) << pane_.screen();
    pane_.send_line("term_raw");
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "keys:"); })) << pane_.screen();
    pane_.send_key("BSpace");
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "keys:08"); })) << pane_.screen();
    pane_.send_text("q");
    ASSERT_TRUE(wait_until([&] { return last_text_row(pane_.rows()) == "A>"; })) << pane_.screen();
    pane_.send_line("exit");
    ASSERT_TRUE(ended());
}

TEST_F(TerminalTmux, CtrlSPausesOutputAndCtrlCThenWarmBoots) {
    disk_.add_program("TERM_FLD");
    disk_.write(cpmhost_test::SCRIPT_PATH, "term_fld\n");
    ASSERT_TRUE(pane_.start(disk_));
    ASSERT_TRUE(wait_until([&] { return shows(pane_, std::string(80, '.')); })) << pane_.screen();

    pane_.send_hex("13");
    pause_ms(300);
    std::string paused_at = pane_.display("#{cursor_x},#{cursor_y}");
    std::string paused_screen = pane_.screen();
    pause_ms(500);
    EXPECT_EQ(pane_.display("#{cursor_x},#{cursor_y}"), paused_at);
    EXPECT_EQ(pane_.screen(), paused_screen);

    pane_.send_hex("03");
    ASSERT_TRUE(wait_until([&] { return last_text_row(pane_.rows()) == "A>"; })) << pane_.screen();
    EXPECT_TRUE(disk_.read(".status").empty());  // the Ctrl-C was a key, not a signal

    pane_.send_line("exit");
    ASSERT_TRUE(ended());
    EXPECT_EQ(status(), "0\n");
}

TEST_F(TerminalTmux, FullRowThenCrLfAndClearScreen) {
    disk_.add_program("TERM_80");
    disk_.write(cpmhost_test::SCRIPT_PATH, "term pc\nterm_80\n");  // glyphs for 0xB3 and 0x01
    ASSERT_TRUE(pane_.start(disk_));
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "NEXT") && last_text_row(pane_.rows()) == "A>"; }))
        << pane_.screen();

    std::vector<std::string> rows = pane_.rows();
    ASSERT_GE(rows.size(), 4u) << pane_.screen();
    // ESC[2J homed the cursor and cleared the banner and the sign-on.
    EXPECT_EQ(rows[0], "TOP");
    EXPECT_EQ(rows[1], std::string(80, 'x'));
    EXPECT_EQ(rows[2], "NEXT\u2502\u263A");  // code page 437 0xB3 and 0x01 in UTF-8
    // The program's last line end left the BDOS's column at 0, so the prompt
    // follows at once, and nothing notes the program's end.
    EXPECT_EQ(rows[3], "A>");
    EXPECT_EQ(pane_.screen().find("CP/M vers 2.2"), std::string::npos) << pane_.screen();

    pane_.send_line("exit");
    ASSERT_TRUE(ended());
}

// An interactive session ended by "exit" typed at the terminal ends with 0,
// whatever failed in it: the exit status is for runs from scripts.
TEST_F(TerminalTmux, ExitTypedAtTheTerminalEndsWithStatusZero) {
    disk_.write(cpmhost_test::SCRIPT_PATH, "nosuch\n");
    ASSERT_TRUE(pane_.start(disk_));
    ASSERT_TRUE(wait_until([&] { return last_text_row(pane_.rows()) == "A>"; })) << pane_.screen();
    pane_.send_line("other");
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "A>other"); })) << pane_.screen();
    pane_.send_line("exit");
    ASSERT_TRUE(ended());
    EXPECT_EQ(status(), "0\n");
}

// A command given to cpmhost that the user breaks off with Ctrl-] did not end
// normally: the run ends with a failing status, not with 0.
TEST_F(TerminalTmux, ACommandBrokenOffEndsWithAFailingStatus) {
    disk_.add_program("CPULOOP");
    pane_.set_arguments("--freq 1000 cpuloop 1000");
    ASSERT_TRUE(pane_.start(disk_));
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "A>cpuloop 1000"); })) << pane_.screen();
    pane_.send_hex("1d");  // Ctrl-], the break
    ASSERT_TRUE(ended()) << pane_.screen();
    EXPECT_EQ(status(), "4\n");
}

TEST_F(TerminalTmux, BreakKeyRestartsTheWholeSystem) {
    disk_.add_program("TERM_FLD");
    disk_.write(cpmhost_test::SCRIPT_PATH, "term_fld\n");
    ASSERT_TRUE(pane_.start(disk_));
    const std::string row_of_dots(80, '.');
    ASSERT_TRUE(wait_until([&] { return count_of(pane_.screen(), row_of_dots) >= 3; })) << pane_.screen();
    pane_.send_hex("1d");  // Ctrl-], the break
    // The screen is cleared, the start banner and the sign-on come again at
    // its top, and the script runs again.
    ASSERT_TRUE(wait_until([&] {
        std::vector<std::string> rows = pane_.rows();
        return !rows.empty() && rows[0] == "cpmhost, a CP/M 2.2 simulator, version 0.1" &&
               count_of(pane_.screen(), row_of_dots) < 3 && shows(pane_, "A>term_fld\n.");
    })) << pane_.screen();
    EXPECT_EQ(count_of(pane_.screen(), "CP/M vers 2.2"), 1);
    EXPECT_TRUE(disk_.read(".status").empty());
}

// The screen keeps its 24 rows on a taller terminal: TERM_LOW's move to row
// 35 is refused there, and nothing is drawn below row 24. With
// CPMHOST_ROWS=40 the screen is as tall as that terminal.
TEST_F(TerminalTmux, ScreenHeightIsItsOwnWhateverTheTerminals) {
    for (const char* environment : {"", "CPMHOST_ROWS=40"}) {
        SCOPED_TRACE(environment);
        ScratchDisk disk;
        TmuxPane pane;
        pane.set_environment(environment);
        disk.add_program("TERM_LOW");
        disk.write(cpmhost_test::SCRIPT_PATH, "");
        ASSERT_TRUE(pane.start(disk));
        ASSERT_TRUE(wait_until([&] { return last_text_row(pane.rows()) == "A>"; })) << pane.screen();
        pane.resize(40);
        ASSERT_TRUE(wait_until([&] { return pane.rows().size() == 40; }));
        pane.send_line("term_low");
        ASSERT_TRUE(wait_until([&] { return shows(pane, "LOW") && last_text_row(pane.rows()) == "A>"; }))
            << pane.screen();
        std::vector<std::string> rows = pane.rows();
        ASSERT_EQ(rows.size(), 40u);
        if (environment[0] == '\0') {
            for (size_t row = 24; row < 40; ++row) EXPECT_EQ(rows[row], "") << row;
            auto command = std::find(rows.begin(), rows.end(), "A>term_low");
            ASSERT_NE(command, rows.end()) << pane.screen();
            EXPECT_EQ(command[1], "LOW") << pane.screen();  // where the cursor stood
        } else {
            // Function 9 counts the column as function 2 does: the prompt
            // comes on the next row.
            EXPECT_EQ(rows[34], "LOW") << pane.screen();
            EXPECT_EQ(rows[35], "A>") << pane.screen();
        }
        pane.send_line("exit");
        ASSERT_TRUE(wait_until([&] { return !disk.read(".after").empty(); }));
    }
}

TEST_F(TerminalTmux, StopAndContinueGiveTheTerminalBackAndTakeItAgain) {
    if (std::system("bash -c true 2>/dev/null") != 0) GTEST_SKIP() << "no bash for job control";
    disk_.write(cpmhost_test::SCRIPT_PATH, "");
    ASSERT_TRUE(pane_.start_as_job(disk_));
    ASSERT_TRUE(wait_until([&] { return last_text_row(pane_.rows()) == "A>"; })) << pane_.screen();
    pid_t pid = std::stoi(disk_.read(".pid"));
    // At 80 columns the terminal's own wrap never comes into play and stays
    // on; a narrower terminal loses it once the simulator draws again.
    EXPECT_EQ(pane_.display("#{wrap_flag}"), "1");
    pane_.resize(25, 60);
    pane_.send_line("user 0");
    EXPECT_TRUE(wait_until([&] { return pane_.display("#{wrap_flag}") == "0"; }));
    std::vector<std::string> raw = pane_.modes();
    ASSERT_TRUE(has_word(raw, "-icanon"));

    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(wait_until([&] { return !disk_.read(".stopped").empty(); })) << pane_.screen();
    EXPECT_EQ(disk_.read(".stopped"), disk_.read(".before"));
    EXPECT_EQ(pane_.display("#{wrap_flag}"), "1");

    disk_.write(".resume", "");  // the shell's "fg" continues the job
    EXPECT_TRUE(wait_until([&] { return pane_.modes() == raw; }));
    EXPECT_EQ(pane_.display("#{wrap_flag}"), "0");
    pane_.send_line("dir");
    EXPECT_TRUE(wait_until([&] { return shows(pane_, "A>dir"); })) << pane_.screen();
    pane_.send_line("exit");
    ASSERT_TRUE(ended());
    EXPECT_EQ(status(), "0\n");
    EXPECT_EQ(disk_.read(".after"), disk_.read(".before"));
}

enum class Ending { ExitCommand, EndOfInput, Terminate, HangUp, Interrupt };

class TerminalRestored : public TerminalTmux, public ::testing::WithParamInterface<Ending> {};

TEST_P(TerminalRestored, AfterTheProcessEnds) {
    disk_.add_program("TERM_80");
    disk_.write(cpmhost_test::SCRIPT_PATH, "");
    std::string keys_file;
    if (GetParam() == Ending::EndOfInput) {
        keys_file = disk_.file(".keys");
        disk_.write(".keys", "term pc\nterm_80\n");  // the keys run out after these lines
    }
    ASSERT_TRUE(pane_.start(disk_, keys_file));
    if (GetParam() != Ending::EndOfInput) {
        ASSERT_TRUE(wait_until([&] { return last_text_row(pane_.rows()) == "A>"; })) << pane_.screen();
        EXPECT_NE(disk_.read(".before"), "");
    }
    switch (GetParam()) {
    case Ending::ExitCommand: pane_.send_line("exit"); break;
    case Ending::EndOfInput: break;
    case Ending::Terminate: ASSERT_EQ(kill(std::stoi(disk_.read(".pid")), SIGTERM), 0); break;
    case Ending::HangUp: ASSERT_EQ(kill(std::stoi(disk_.read(".pid")), SIGHUP), 0); break;
    case Ending::Interrupt: ASSERT_EQ(kill(std::stoi(disk_.read(".pid")), SIGINT), 0); break;
    }
    ASSERT_TRUE(ended()) << pane_.screen();
    const char* expected_status[] = {"0\n", "0\n", "143\n", "129\n", "130\n"};  // 128 + the signal
    EXPECT_EQ(status(), expected_status[int(GetParam())]);
    EXPECT_EQ(disk_.read(".after"), disk_.read(".before"));
    EXPECT_EQ(pane_.display("#{wrap_flag}"), "1");
    if (GetParam() == Ending::EndOfInput) {
        EXPECT_TRUE(shows(pane_, "NEXT\u2502\u263A")) << pane_.screen();
    }
    // The cursor is on a fresh line below the picture, where the shell
    // writes its note of the signal, if any, and then its prompt.
    std::vector<std::string> rows = pane_.rows();
    size_t last = rows.size();
    while (last > 0 &&
           (rows[last - 1].empty() || rows[last - 1] == "Terminated" || rows[last - 1] == "Hangup")) {
        --last;
    }
    ASSERT_GT(last, 0u) << pane_.screen();
    bool noted = last < rows.size() && !rows[last].empty();
    EXPECT_EQ(pane_.display("#{cursor_x},#{cursor_y}"), "0," + std::to_string(last + (noted ? 1 : 0)))
        << pane_.screen();
    EXPECT_EQ(rows[last - 1].find("A>"), 0u) << pane_.screen();  // the picture's last row: the prompt
}

std::string ending_name(const ::testing::TestParamInfo<Ending>& ending) {
    const char* names[] = {"ExitCommand", "EndOfInput", "Terminate", "HangUp", "Interrupt"};
    return names[int(ending.param)];
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalRestored,
                         ::testing::Values(Ending::ExitCommand, Ending::EndOfInput, Ending::Terminate,
                                           Ending::HangUp, Ending::Interrupt),
                         ending_name);

}  // namespace

namespace {

using cpmhost_test::count_of;

std::string hex_bytes(const std::string& text) {
    std::string hex;
    char digits[4];
    for (unsigned char c : text) {
        std::snprintf(digits, sizeof digits, "%02x ", c);
        hex += digits;
    }
    return hex;
}

class TerminalKeys : public TerminalTmux {
protected:
    bool at_prompt() {
        return wait_until([&] { return last_text_row(pane_.rows()) == "A>"; });
    }
    int sign_ons() { return count_of(pane_.history(), "CP/M vers 2.2"); }
};

// A burst typed while a program writes arrives whole and in order, whatever
// reader takes it: the key the output's break check holds comes first.
TEST_F(TerminalKeys, BurstTypedDuringOutputArrivesWholeAtEveryReader) {
    disk_.add_program("KEYBURST");
    disk_.write(cpmhost_test::SCRIPT_PATH, "");
    ASSERT_TRUE(pane_.start(disk_));
    ASSERT_TRUE(at_prompt()) << pane_.screen();
    int round = 0;
    for (const char* reader : {"L", "1", "B", "6"}) {
        SCOPED_TRACE(reader);
        ++round;
        pane_.send_line(std::string("keyburst ") + reader);
        ASSERT_TRUE(wait_until([&] { return count_of(pane_.history(), "ready:") == round; }))
            << pane_.screen();
        pane_.send_hex(hex_bytes("ABCDEFGHIJ\r"));
        ASSERT_TRUE(wait_until([&] { return count_of(pane_.history(), "got:") == round; })) << pane_.screen();
        EXPECT_EQ(count_of(pane_.history(), "got:ABCDEFGHIJ<"), round) << pane_.screen();
        ASSERT_TRUE(at_prompt()) << pane_.screen();
    }
}

// Twenty lines pasted at once into a program that answers each line it reads
// before it reads the next, as a BASIC takes a program in: with function 10,
// and with a line editor of its own on the BIOS.
TEST_F(TerminalKeys, PastedLinesArriveWholeLineByLine) {
    disk_.add_program("LINEIN");
    disk_.write(cpmhost_test::SCRIPT_PATH, "");
    ASSERT_TRUE(pane_.start(disk_));
    ASSERT_TRUE(at_prompt()) << pane_.screen();
    std::string paste;
    for (int n = 1; n <= 20; ++n)
        paste += std::to_string(n * 10) + " PRINT \"LINE " + std::to_string(n) + "\"\r";
    paste += "END\r";
    int round = 0;
    for (const char* reader : {"", " b"}) {
        SCOPED_TRACE(reader);
        ++round;
        pane_.send_line(std::string("linein") + reader);
        ASSERT_TRUE(wait_until([&] { return last_text_row(pane_.rows()) == "?"; })) << pane_.screen();
        pane_.send_hex(hex_bytes(paste));
        ASSERT_TRUE(wait_until([&] { return count_of(pane_.history(), "lines:15") == round; }))  // 21 lines
            << pane_.history();
        std::string history = pane_.history();
        for (int n = 1; n <= 20; ++n) {
            std::string answer =
                "=[" + std::to_string(n * 10) + " PRINT \"LINE " + std::to_string(n) + "\"] ok";
            EXPECT_EQ(count_of(history, answer), round) << answer << "\n" << history;
        }
        ASSERT_TRUE(at_prompt()) << pane_.screen();
    }
}

enum class BreakFrom { Prompt, LineInput, KeyWait, BusyLoop, Output, Pause };

class TerminalBreak : public TerminalKeys, public ::testing::WithParamInterface<BreakFrom> {};

// Ctrl-] restarts the whole system from every state, also behind keys typed
// before it that nobody read; those keys do not reach the new prompt.
TEST_P(TerminalBreak, RestartsTheSystem) {
    disk_.add_program("TERM_KEY");
    disk_.add_program("CPULOOP");
    disk_.add_program("TERM_FLD");
    disk_.write(cpmhost_test::SCRIPT_PATH, "");
    ASSERT_TRUE(pane_.start(disk_));
    ASSERT_TRUE(at_prompt()) << pane_.screen();
    pane_.send_line("user 0");  // text on the screen that the break clears
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "User: 0\nA>"); })) << pane_.screen();
    switch (GetParam()) {
    case BreakFrom::Prompt: break;
    case BreakFrom::LineInput:
        pane_.send_hex(hex_bytes("dir"));
        ASSERT_TRUE(wait_until([&] { return shows(pane_, "A>dir"); })) << pane_.screen();
        break;
    case BreakFrom::KeyWait:
        pane_.send_line("term_key");
        ASSERT_TRUE(wait_until([&] { return shows(pane_, "keys:"); })) << pane_.screen();
        break;
    case BreakFrom::BusyLoop:
        pane_.send_line("cpuloop 250");  // about 40 s of work
        pause_ms(300);
        pane_.send_hex(hex_bytes("abc"));  // queued behind the loop, never read
        pause_ms(100);
        break;
    case BreakFrom::Output:
        pane_.send_line("term_fld");
        ASSERT_TRUE(wait_until([&] { return shows(pane_, std::string(80, '.')); })) << pane_.screen();
        pane_.send_hex(hex_bytes("q"));  // held by the output's break check
        pause_ms(200);
        break;
    case BreakFrom::Pause:
        pane_.send_line("term_fld");
        ASSERT_TRUE(wait_until([&] { return shows(pane_, std::string(80, '.')); })) << pane_.screen();
        pane_.send_hex("13");
        pause_ms(200);
        break;
    }
    ASSERT_EQ(sign_ons(), 1);
    pane_.send_hex("1d");
    // The new start banner comes on a cleared screen, at its top.
    ASSERT_TRUE(wait_until([&] { return !shows(pane_, "User: 0") && last_text_row(pane_.rows()) == "A>"; }))
        << pane_.history();
    EXPECT_EQ(pane_.rows()[0], "cpmhost, a CP/M 2.2 simulator, version 0.1") << pane_.screen();
    EXPECT_EQ(sign_ons(), 1) << pane_.screen();
    pane_.send_line("xdir");  // the new prompt reads the next keys, and only those
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "A>xdir"); })) << pane_.screen();
    EXPECT_FALSE(shows(pane_, "qxdir")) << pane_.screen();
    EXPECT_TRUE(disk_.read(".status").empty());
}

std::string break_name(const ::testing::TestParamInfo<BreakFrom>& from) {
    const char* names[] = {"Prompt", "LineInput", "KeyWait", "BusyLoop", "Output", "Pause"};
    return names[int(from.param)];
}

INSTANTIATE_TEST_SUITE_P(States, TerminalBreak,
                         ::testing::Values(BreakFrom::Prompt, BreakFrom::LineInput, BreakFrom::KeyWait,
                                           BreakFrom::BusyLoop, BreakFrom::Output, BreakFrom::Pause),
                         break_name);

// The system's own notes (the close of a file made, the warm boot) stay off
// the screen: it shows the command and the program's output only.
TEST_F(TerminalKeys, ProgramThatCreatesAFileLeavesOnlyItsOwnOutput) {
    disk_.add_program("MKFILE");
    disk_.write(cpmhost_test::SCRIPT_PATH, "");
    ASSERT_TRUE(pane_.start(disk_));
    ASSERT_TRUE(at_prompt()) << pane_.screen();
    pane_.send_line("mkfile");
    ASSERT_TRUE(wait_until([&] { return shows(pane_, "made") && last_text_row(pane_.rows()) == "A>"; }))
        << pane_.screen();
    EXPECT_TRUE(disk_.exists("MADE.TXT"));
    std::vector<std::string> rows = pane_.rows();
    size_t at = 0;
    while (at < rows.size() && rows[at] != "A>mkfile") ++at;
    ASSERT_LT(at + 2, rows.size()) << pane_.screen();
    EXPECT_EQ(rows[at + 1], "made");
    EXPECT_EQ(rows[at + 2], "A>");
    EXPECT_EQ(pane_.screen().find("BDOS"), std::string::npos) << pane_.screen();
    EXPECT_EQ(pane_.screen().find("BIOS"), std::string::npos) << pane_.screen();
}

}  // namespace
