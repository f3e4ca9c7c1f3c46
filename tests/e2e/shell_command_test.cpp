// cpmhost driven from the shell: the words after the options are one command
// line, the run ends when it (and any batch it started) is done, and the exit
// status tells how it went.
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

RunResult run_command(const ScratchDisk& disk, const std::vector<std::string>& arguments,
                      const std::string& keys = "") {
    RunOptions options;
    options.arguments = arguments;
    options.input = keys;
    return run_cpmhost(disk.path(), options);
}

void add_sources(const ScratchDisk& disk, const std::string& second_source) {
    disk.add_program("CCOMP");
    disk.write("MAIN.C", "int main() { return util(); }\r\n");
    disk.write("UTIL.C", second_source);
}

// Each way a command ends, and the status it leaves.
TEST(ShellCommand, TheExitStatusTellsHowTheCommandEnded) {
    struct Case {
        std::vector<std::string> arguments;
        std::string second_source;
        int status;
        const char* out_part;
    };
    // clang-format off
    const Case cases[] = {
        {{"ccomp", "main.c", "util.c"}, "int util() { return 0; }\r\n", 0, "compiling UTIL\r\ndone"},
        {{"ccomp", "main.c", "util.c"}, "int util() { @ }\r\n", 1, "compiling UTIL\r\nerrors"},  // 108 with FF00
        {{"ccomp", "main.c", "none.c"}, "", 1, "compiling NONE\r\nerrors"},
        {{"CCOMP", "MAIN.C"}, "", 0, "compiling MAIN\r\ndone"},  // upper case, one source
        {{"b:ccomp", "a:main.c"}, "", 0, "compiling MAIN\r\ndone"},  // drive prefixes
        {{"nosuch"}, "", 3, "A>nosuch\r\n"},
        {{"ccomp.com"}, "", 3, "CCOMP.COM?"},
        {{"haltcall"}, "", 4, "before HALT"},
        {{"biosstop", "R"}, "", 4, ""},  // a sector read stops the system
        {{"dir", "*.c"}, "", 0, "A: MAIN     C   : UTIL     C"},
        {{"-f", "--", "dir", "main.c"}, "", 0, "A: MAIN     C"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        ScratchDisk disk;
        add_sources(disk, c.second_source);
        disk.add_program("HALTCALL");
        disk.add_program("BIOSSTOP");
        RunResult run = run_command(disk, c.arguments);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE(run.out.find(c.out_part), std::string::npos) << run.out;
        // The run ends where the next line would be read: no prompt after it.
        EXPECT_EQ(count_of(after_sign_on(run.out), ">"), 1) << run.out;
        EXPECT_EQ(disk.exists("MAIN.OUT"), c.status == 0 && c.arguments[0] != "dir" && c.arguments[0] != "-f")
            << run.out;
    }
}

// The program return code of function 108 is the program's own: cleared
// before each program, read back with DE = FFFF, and a success after a
// failure in the same batch does not hide the failure.
TEST(ShellCommand, TheReturnCodeIsClearedBeforeEachProgram) {
    ScratchDisk disk;
    add_sources(disk, "@\r\n");
    disk.add_program("RETCODE");
    disk.write("s.cpm", "ccomp main.c util.c\nretcode\n");
    RunResult run = run_command(disk, {"-a", "s.cpm", "retcode", "set"});
    ASSERT_FALSE(run.timed_out);
    // The second program finds the code cleared; the third sets one and reads it back.
    EXPECT_NE(run.out.find("errors\r\nA>"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\r\n0000 \r\nA>retcode set\r\nFF07 \r\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.status, 1);
}

// The script that -a names runs first, then the command; the default script
// is left out when a command is given.
TEST(ShellCommand, TheNamedScriptRunsFirstAndTheDefaultOneNot) {
    ScratchDisk disk;
    disk.add_program("ARGS");
    disk.write("autoexec.cpm", "args default\n");
    disk.write("first.cpm", "args first\n");
    RunResult run = run_command(disk, {"-a", "first.cpm", "args", "second"});
    EXPECT_EQ(run.status, 0);
    std::string out = after_sign_on(run.out);
    EXPECT_EQ(out.find("DEFAULT"), std::string::npos) << out;
    size_t first = out.find("[ FIRST]");
    size_t second = out.find("A>args second\r\n");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_GT(second, first) << out;

    run = run_command(disk, {"args", "alone"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("DEFAULT"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("Executing"), std::string::npos) << run.err;
}

// A command that starts a batch runs the whole batch; the run ends after
// its last line, not before and not at the keyboard.
TEST(ShellCommand, ABatchTheCommandStartedRunsToItsEnd) {
    ScratchDisk disk;
    disk.add_program("MKSUB");
    disk.add_program("ARGS");
    disk.write("2/ARGS.COM", disk.read("ARGS.COM"));  // the batch's last line runs in user 2
    RunResult run = run_command(disk, {"mksub"}, "user 9\r");
    EXPECT_EQ(run.status, 0);
    std::string out = after_sign_on(run.out);
    EXPECT_NE(out.find("A>args one\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("A2>ARGS THREE\r\n06 [ THREE]"), std::string::npos) << out;
    EXPECT_EQ(out.find("user 9"), std::string::npos) << out;  // the keys were never read
    EXPECT_FALSE(disk.exists("$$$.SUB"));
}

// Keys on standard input reach the command's program; "exit" from them
// ends the run too.
TEST(ShellCommand, KeysReachTheCommandsProgram) {
    ScratchDisk disk;
    disk.add_program("LINEIN");
    RunResult run = run_command(disk, {"linein"}, "typed line\rEND\r");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("typed line"), std::string::npos) << run.out;
}

}  // namespace

namespace {

// A log of both streams in one file reads like the screen: every command
// line after its prompt, whatever gave it, the notes on lines of their own
// (in user 0, where the programs are and the batch is read),
// no warning for an ordinary make, write and close, and nothing of a file's
// contents while tracing.
TEST(ShellCommand, ALogOfBothStreamsReadsLikeTheScreen) {
    ScratchDisk disk;
    add_sources(disk, "int util() { return 0; }\r\n");
    disk.add_program("MKSUB");
    disk.add_program("ARGS");
    disk.write("2/ARGS.COM", disk.read("ARGS.COM"));  // the batch's last line runs in user 2
    disk.write("s.cpm", "user 0\nccomp main.c util.c\nbflg 2\nccomp main.c util.c\n");
    RunOptions options;
    options.arguments = {"-a", "s.cpm", "mksub"};
    options.one_stream = true;
    RunResult run = run_cpmhost(disk.path(), options);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    const std::string& log = run.out;
    // clang-format off
    const char* in_order[] = {
        "A>user 0\r\nUser: 0\n",                            // a script line, then its report
        "A>ccomp main.c util.c\r\ncompiling MAIN\r\n",     // a script line starting a program
        "A>bflg 2\r\n",
        "A>ccomp main.c util.c\r\n",
        "BDOS: make file",                                  // the trace of the second run
        "A>mksub\r\n",                                     // the command given to cpmhost
        "A>args one\r\n04 [ ONE]",                         // the batch it wrote
    };
    // clang-format on
    size_t at = 0;
    for (const char* part : in_order) {
        size_t found = log.find(part, at);
        ASSERT_NE(found, std::string::npos) << "[" << part << "] after " << at << " in\n" << log;
        at = found;
    }
    EXPECT_EQ(log.find("Possible read-write request"), std::string::npos) << log;
    EXPECT_EQ(log.find("int util"), std::string::npos) << log;  // no record of a file traced
}

}  // namespace
