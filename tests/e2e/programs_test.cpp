// Programs run by the real binary: how a run starts, how it ends, the BIOS
// entries, the command tail and default FCBs, and the loader's size limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_cpmhost.h"

namespace {

using cpmhost_test::after_banner;
using cpmhost_test::after_sign_on;
using cpmhost_test::count_of;
using cpmhost_test::RunOptions;
using cpmhost_test::RunResult;
using cpmhost_test::ScratchDisk;
using cpmhost_test::run_cpmhost;
using cpmhost_test::run_keys;
using cpmhost_test::run_script;

const char SIGN_ON_LINE[] = "64k CP/M vers 2.2\n";
const char WBOOT_NOTE[] = "\nBIOS WBOOT\n";

// Keys from a pipe are all meant: none is lost at a program's start, so
// every typed-ahead command line arrives whole.
TEST(ProgramRun, PipedCommandLinesArriveWhole) {
    ScratchDisk disk;
    disk.add_program("ARGS");
    RunResult run = run_keys(disk, "args one\rargs two\rexit\r");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("04 [ ONE]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("04 [ TWO]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("A>exit\r"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("Error opening file!"), std::string::npos) << run.err;
}

// Piped command lines may end with CR, LF or CR LF: each gives the same
// session, an empty line included (one more prompt), and the LF of a CR LF
// pair is no empty command line of its own.
TEST(ProgramRun, PipedLineEndsGiveTheSameSession) {
    const char* const inputs[] = {"b:\r\r\na:\r", "b:\n\na:\n", "b:\r\n\r\na:\r\n", "b:\r\n\na:\n"};
    for (const char* keys : inputs) {
        ScratchDisk disk;
        RunResult run = run_keys(disk, keys);
        ASSERT_EQ(run.status, 0) << keys;
        EXPECT_EQ(after_sign_on(run.out), "A>b:\r\r\nB>\r\r\nB>a:\r\r\nA>") << keys;
    }
}

// A program's last words without a line end: the prompt still starts a line
// of its own, since function 9 counts the column as function 2 does.
TEST(ProgramRun, PromptAfterOutputWithoutALineEndStartsANewLine) {
    ScratchDisk disk;
    disk.add_program("DONE");
    RunResult run = run_keys(disk, "done\rexit\r");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("A>done\r\r\nDo      ne\r\nA>exit"), std::string::npos) << run.out;
}

// The prompt starts a new line when a program's last output left the cursor
// inside a line, whichever way it wrote (BIOS CONOUT and function 6 are not
// counted in the BDOS's column), and adds no line after a line end.
TEST(ProgramRun, PromptStartsANewLineAfterOutputOfEveryKind) {
    struct Case {
        const char* tail;
        const char* shown;  // the program's output and the prompt after it
    };
    const Case cases[] = {
        {"b abc", "ABC\r\nA>"},
        {"d abc", "ABC\r\nA>"},
        {"f abc", "ABC\r\nA>"},
        {"b abc/\\", "ABC\r\nA>"},
        {"d abc/\\", "ABC\r\nA>"},
        {"f abc/\\", "ABC\r\nA>"},
        {"b abc/\\!", "ABC\r\n\aA>"},  // a BEL after the line end moves no cursor
        {"d abc/\\!", "ABC\r\n\aA>"},
        {"b abc\\/", "ABC\n\rA>"},
        // A CR alone goes back over the text, which the prompt must not overwrite.
        {"b abc/", "ABC\r\r\nA>"},
        {"d abc/", "ABC\r\r\nA>"},
        {"f abc/", "ABC\r\r\nA>"},
    };
    for (const Case& c : cases) {
        ScratchDisk disk;
        disk.add_program("LASTOUT");
        RunResult run = run_keys(disk, std::string("lastout ") + c.tail + "\r");
        ASSERT_EQ(run.status, 0) << c.tail;
        EXPECT_EQ(after_sign_on(run.out), std::string("A>lastout ") + c.tail + "\r\r\n" + c.shown) << c.tail;
    }
}

TEST(ProgramRun, TraceLineOfTheFirstBdosCall) {
    ScratchDisk disk;
    disk.add_program("TRACE");
    RunResult run = run_script(disk, "bflg 1\ntrace\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // LD DE (10), LD C (7), CALL (17), the JPs at 0005h and F000h (10 each), HALT (4).
    EXPECT_NE(run.err.find("\nBDOS(0C, 0000)=0022 from 0108 after 58 states\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("version registers ok\r\n"), std::string::npos) << run.out;
    // The print call is traced too; then the final RET reaches WBOOT.
    EXPECT_NE(run.err.find("BDOS(09, "), std::string::npos);
    EXPECT_LT(run.err.find("BDOS(09, "), run.err.find(WBOOT_NOTE));
}

TEST(ProgramRun, BflgOneTracesEveryRunAndBflgTwoOnlyTheNext) {
    struct Case {
        const char* setting;
        int traced_runs;
    };
    const Case cases[] = {{"bflg 0", 0}, {"bflg 1", 3}, {"bflg 2", 1}, {"bflg 257", 3}};
    for (const Case& c : cases) {
        ScratchDisk disk;
        disk.add_program("TRACE");
        RunResult run = run_script(disk, std::string(c.setting) + "\ntrace\ntrace\ntrace\n");
        EXPECT_EQ(count_of(run.err, "BDOS(0C, 0000)=0022"), c.traced_runs) << c.setting;
        EXPECT_EQ(count_of(run.out, "version registers ok"), 3) << c.setting;
    }
}

// Every way a program ends by a warm boot comes back to the prompt, and the
// script goes on with its next line, without a new sign-on.
TEST(ProgramRun, EndsByWarmBoot) {
    struct Case {
        const char* program;
        const char* out_part;
        const char* err_part;
        bool wboot_note;
        int status = 0;  // an illegal call is a program stopped
    };
    // clang-format off
    const Case cases[] = {
        {"TRACE", "version registers ok", "", true},                         // final RET
        {"JPZERO", "leaving by JP 0", "", true},                             // JP 0000h
        {"SYSRESET", "system reset next", "", true},                         // BDOS function 0 jumps to 0000h
        {"HALTCALL", "before HALT\r\nafter HALT\r\n", "Illegal BIOS/BDOS call! (F101)\n", false, 4},
        {"HALTTOP", "", "Illegal BIOS/BDOS call! (F000)\n", false, 4},
    };
    // clang-format on
    for (const Case& c : cases) {
        ScratchDisk disk;
        disk.add_program(c.program);
        disk.add_program("ARGS");
        RunResult run = run_script(disk, std::string(c.program) + "\nargs next\n");
        ASSERT_EQ(run.status, c.status) << c.program;
        EXPECT_NE(run.out.find(c.out_part), std::string::npos) << c.program << run.out;
        EXPECT_NE(run.err.find(c.err_part), std::string::npos) << c.program << run.err;
        // The note of this program's end, if any, and that of the next line's program.
        EXPECT_EQ(count_of(run.err, WBOOT_NOTE), c.wboot_note ? 2 : 1) << c.program << run.err;
        EXPECT_NE(run.out.find("05 [ NEXT]"), std::string::npos) << c.program << run.out;
        EXPECT_EQ(count_of(run.out, SIGN_ON_LINE), 1) << c.program;
        EXPECT_EQ(run.out.find("still running"), std::string::npos) << c.program;
        EXPECT_EQ(run.out.find("went on"), std::string::npos) << c.program;
    }
}

// With one instruction to a slice an illegal call is only reported.
TEST(ProgramRun, IllegalCallAtOneKilohertzGoesOn) {
    ScratchDisk disk;
    disk.add_program("HALTCALL");
    RunResult run = run_script(disk, "freq 1\nhaltcall\n");
    ASSERT_EQ(run.status, 4);  // reported as a program stopped, though it went on
    EXPECT_NE(run.err.find("Illegal BIOS/BDOS call! (F101)\n"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("after HALT\r\nwent on after the illegal call\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(WBOOT_NOTE), std::string::npos);
}

// The BIOS entries that return, called by a program through the jump table.
TEST(ProgramRun, BiosEntriesThatReturn) {
    ScratchDisk disk;
    disk.add_program("BIOSCALL");
    // The program's CONST comes right after its CONOUT output, so a piped key
    // is not offered to it (it is printing, not waiting); CONIN, a blocking
    // read, gets the first key (no key is dropped at a program's start).
    RunResult run = run_script(disk, "bioscall", "xyK");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string session = after_sign_on(run.out);
    const std::string expected =
        "A>bioscall\r\n"
        "abc       |\r\n"                   // CONOUT leaves the BDOS column at 1
        "00 55 66 78 00 00 0005 0000 \r\n"  // CONST, B, H kept, CONIN, READER, LISTST, SECTRAN, SELDSK 4
        "00 BIOSCALLCOM\r\n"                // the search entry landed at the BIOS DMA address
        "F880 \r\n"                         // SELDSK 1
        "A>";                               // the prompt's drive is the command processor's
    EXPECT_EQ(session.substr(0, expected.size()), expected) << session;
    EXPECT_NE(run.err.find(WBOOT_NOTE), std::string::npos);
}

// BOOT and the sector-level entries end with a full restart: banner and
// sign-on again. The disk entries first wait for Ctrl-C, dropping other keys.
TEST(ProgramRun, BiosEntriesThatRestart) {
    struct Case {
        char letter;
        const char* message;
        bool full_restart;
    };
    const Case cases[] = {
        {'B', "\nBIOS BOOT\n", true},
        {'W', "\nBIOS WBOOT\n", false},
        {'H', "\nIllegal call: HOME! System halted.\n", true},
        {'T', "\nIllegal call: SET TRK! System halted.\n", true},
        {'S', "\nIllegal call: SET SEC! System halted.\n", true},
        {'R', "\nIllegal call: SEC READ! System halted.\n", true},
        {'X', "\nIllegal call: SEC WRITE! System halted.\n", true},
    };
    for (const Case& c : cases) {
        ScratchDisk disk;
        disk.add_program("BIOSSTOP");
        // After the line: a key the echo reads ahead, three that the halted
        // system drops, then Ctrl-C.
        std::string keys = std::string("biosstop ") + c.letter + "\r" + "ab" + "cd" + "\x03";
        RunResult run = run_keys(disk, keys);
        ASSERT_EQ(run.status, c.letter == 'B' || c.letter == 'W' ? 0 : 4) << c.letter;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.letter << run.err;
        int starts = c.full_restart ? 2 : 1;
        EXPECT_EQ(count_of(run.out, SIGN_ON_LINE), starts) << c.letter;
        EXPECT_EQ(count_of(run.err, "cpmhost, a CP/M 2.2 simulator"), starts) << c.letter;
        EXPECT_EQ(run.err.find("Error opening file!"), std::string::npos) << c.letter << run.err;
    }
}

TEST(ProgramRun, CommandTailAndDefaultFcbs) {
    struct Case {
        const char* line;
        const char* shown;
    };
    const Case cases[] = {
        // The tail as CP/M leaves it: the rest of the line after the name, its blanks included.
        {"B:ARGS ARG1 ARG2", "0A [ ARG1 ARG2] 00:ARG1    .    00:ARG2    .   \r\n"},
        {"CPY B:=A:X.TXT", "0B [ B:=A:X.TXT] 02:        .    01:X       .TXT\r\n"},
        {"args   foo.bar", "0A [   FOO.BAR] 00:FOO     .BAR 00:        .   \r\n"},
        {"args  a.txt  b", "0A [  A.TXT  B] 00:A       .TXT 00:B       .   \r\n"},
        {"args", "00 [] 00:        .    00:        .   \r\n"},
        {"args *.c d:y", "08 [ *.C D:Y] 00:????????.C   04:Y       .   \r\n"},
    };
    for (const Case& c : cases) {
        ScratchDisk disk;
        disk.add_program("ARGS");
        std::filesystem::copy_file(disk.file("ARGS.COM"), disk.file("CPY.COM"));
        RunResult run = run_script(disk, std::string(c.line) + "\n");
        ASSERT_EQ(run.status, 0) << c.line;
        EXPECT_NE(run.out.find(c.shown), std::string::npos) << c.line << "\n" << run.out;
    }
}

TEST(ProgramRun, TpaStartsTheProgramInMemoryWithANewTail) {
    ScratchDisk disk;
    disk.add_program("ARGS");
    RunResult run = run_script(disk, "args first\ntpa new tail\n");
    ASSERT_EQ(run.status, 0);
    size_t first = run.out.find("06 [ FIRST] 00:FIRST   .    00:        .   \r\n");
    size_t again = run.out.find("09 [ NEW TAIL] 00:NEW     .    00:TAIL    .   \r\n");
    EXPECT_NE(first, std::string::npos) << run.out;
    EXPECT_NE(again, std::string::npos) << run.out;
    EXPECT_LT(first, again);
}

// The current record of the default FCB is 0 when a program starts: neither
// the loader's reads of the .COM file nor an earlier program leave theirs
// there, so a file made through that FCB is written from its first record.
TEST(ProgramRun, DefaultFcbStartsAtRecordZero) {
    ScratchDisk disk;
    disk.add_program("MKDEF");
    RunResult run = run_script(disk, "mkdef first.txt\ntpa second.txt\n");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"FIRST.TXT", "SECOND.TXT"})
        EXPECT_EQ(disk.read(name), std::string(128, 'W')) << name;
}

TEST(ProgramRun, LoaderTakes468RecordsAndRefuses469) {
    ScratchDisk disk;
    disk.add_program("BIG468");
    disk.add_program("BIG469");
    ASSERT_EQ(disk.read("BIG468.COM").size(), 468u * 128u);
    ASSERT_EQ(disk.read("BIG469.COM").size(), 469u * 128u);
    RunResult run = run_script(disk, "big469\nbig468\n");
    ASSERT_EQ(run.status, 3);  // a program too large
    EXPECT_NE(run.err.find("\nProgram too large!\n"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("A>big469\r\nA>big468\r\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("469 records runs"), std::string::npos);
    EXPECT_NE(run.out.find("big program of 468 records runs"), std::string::npos) << run.out;
}

TEST(ProgramRun, WordsThatAreNoProgram) {
    struct Case {
        const char* line;
        const char* out;  // standard output after the line and its line end
        const char* err;  // the error stream after the script's note
        int status;       // 3: no such command
    };
    const Case cases[] = {
        {"nofile", "A>", "Error opening file!\n", 3},
        {"foo.com", "FOO.COM?\r\nA>", "", 3},
        {"b:x*", "B:X????????\r\nA>", "", 3},
        {"b:", "B>", "", 0},
        {"e:", "A>", "Drive E: does not exist; the drive stays as it was\n", 0},
        {"e:args", "A>", "Drive E: does not exist; the drive stays as it was\nError opening file!\n", 3},
        {"   ", "A>", "", 0},
    };
    for (const Case& c : cases) {
        ScratchDisk disk;
        RunResult run = run_script(disk, c.line);  // no line end: the keyboard follows
        ASSERT_EQ(run.status, c.status) << c.line;
        EXPECT_EQ(after_sign_on(run.out), std::string("A>") + c.line + "\r\n" + c.out) << c.line;
        EXPECT_EQ(after_banner(run.err),
                  std::string("Executing A:") + cpmhost_test::SCRIPT_PATH + "\n" + c.err)
            << c.line;
    }
}

TEST(Script, RunsProgramsInTurnAndGoesOnAfterEach) {
    ScratchDisk disk;
    disk.add_program("ARGS");
    disk.add_program("TRACE");
    RunResult run = run_script(disk, "args one\r\ntrace\r\nargs three\r\n");
    ASSERT_EQ(run.status, 0);
    size_t one = run.out.find("04 [ ONE]");
    size_t two = run.out.find("version registers ok");
    size_t three = run.out.find("06 [ THREE]");
    ASSERT_NE(one, std::string::npos) << run.out;
    ASSERT_NE(two, std::string::npos) << run.out;
    ASSERT_NE(three, std::string::npos) << run.out;
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    EXPECT_EQ(count_of(run.out, "04 [ ONE]"), 1);  // the script did not start over
    EXPECT_EQ(count_of(run.err, "Executing A:"), 1);
    EXPECT_EQ(after_banner(run.err), std::string("Executing A:") + cpmhost_test::SCRIPT_PATH +
                                         "\n\nBIOS WBOOT\n\nBIOS WBOOT\n\nBIOS WBOOT\n");
    // Each line after its prompt, on standard output.
    EXPECT_NE(run.out.find("A>args one\r\n04 [ ONE]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("A>trace\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("A>args three\r\n06 [ THREE]"), std::string::npos) << run.out;
}

TEST(Script, LastLineWithAndWithoutLineEnd) {
    struct Case {
        const char* script;
        const char* out;
    };
    // A final line end is no empty command of its own; an empty line is.
    // clang-format off
    const Case cases[] = {
        {"user 3\n", "A>user 3\r\nA3>"},   {"user 3", "A>user 3\r\nA3>"},
        {"user 3\r\n", "A>user 3\r\nA3>"}, {"user 3\n\x1A", "A>user 3\r\nA3>"},
        {"user 3\n\n", "A>user 3\r\nA3>\r\nA3>"},
    };
    // clang-format on
    for (const Case& c : cases) {
        ScratchDisk disk;
        RunResult run = run_script(disk, c.script);
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(after_sign_on(run.out), c.out) << c.script;
    }
}

TEST(Script, TextModeLinesAndAnEndOfFileByte) {
    ScratchDisk disk;
    RunResult run = run_script(disk, "user 1\r\nuser 2\x1Auser 3\n");
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("User: 1\n"), std::string::npos);
    EXPECT_NE(run.err.find("User: 2\n"), std::string::npos);
    EXPECT_EQ(run.err.find("User: 3"), std::string::npos) << run.err;
}

TEST(Script, ResetRunsTheScriptAgainFromItsFirstLine) {
    ScratchDisk disk;
    RunResult run = run_script(disk, "user 5", "reset\r");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(count_of(run.out, SIGN_ON_LINE), 2);
    EXPECT_EQ(count_of(run.err, "Executing A:"), 2);
    EXPECT_EQ(count_of(run.err, "User: 5\n"), 2);
    // After the restart the prompt shows user 0 again until the script sets 5.
    std::string second = after_sign_on(after_sign_on(run.out));
    EXPECT_EQ(second, "A>user 5\r\nA5>") << run.out;
}

// A full restart that a line of the script asks for ("reset", a program
// that calls BIOS BOOT) goes on with the script's next line, instead of
// starting the script again for ever.
TEST(Script, ARestartTheScriptAsksForGoesOnWithItsNextLine) {
    ScratchDisk disk;
    disk.add_program("BIOSSTOP");
    disk.add_program("ARGS");
    RunResult run = run_script(disk, "user 3\nreset\nbiosstop B\nargs after\n");
    ASSERT_FALSE(run.timed_out);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(count_of(run.out, SIGN_ON_LINE), 3);
    EXPECT_EQ(count_of(run.err, "Executing A:"), 1) << run.err;
    EXPECT_EQ(count_of(run.err, "User: 3\n"), 1) << run.err;
    EXPECT_EQ(count_of(run.out, "[ AFTER]"), 1) << run.out;
}

TEST(Script, MissingScriptReadsTheKeyboard) {
    ScratchDisk disk;
    RunResult run = run_keys(disk, "user 4\rexit\r");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(after_banner(run.err), "User: 4\n");
    EXPECT_EQ(after_sign_on(run.out), "A>user 4\r\r\nA4>exit\r\r\n");
}

}  // namespace
