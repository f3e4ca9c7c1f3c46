// Keys from a pipe or file reach programs that wait for them: a status check
// or poll sees such a key only when the program has done nothing since its
// previous one but wait, so programs that look at the keyboard while they
// print or copy leave the keys for their next prompt; and once the input has
// ended, a program that only polls for a key ends the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_cpmhost.h"

namespace {

using cpmhost_test::after_sign_on;
using cpmhost_test::count_of;
using cpmhost_test::RunResult;
using cpmhost_test::ScratchDisk;
using cpmhost_test::run_keys;

const char ENDLESS_WAIT[] = "The input has ended while the program waits for a key: the run ends\n";

// Each text appears in `out`, in this order.
void expect_in_order(const std::string& out, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        size_t found = out.find(part, at);
        ASSERT_NE(found, std::string::npos) << "[" << part << "] after " << at << " in\n" << out;
        at = found + part.size();
    }
}

// A BASIC that looks for a key after every character of LIST (function 6)
// and of PRINT (function 11) gets every piped line at its prompt.
TEST(PipedKeys, ABasicPollingWhileItListsGetsEveryLine) {
    ScratchDisk disk;
    disk.add_program("PBASIC");
    RunResult run =
        run_keys(disk, "pbasic\r10 print 1\r20 print 2\rlist\rprint hello\rlist\rsystem\rdir pbasic.*\r");
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    std::string out = after_sign_on(run.out);
    EXPECT_EQ(out.find("Syntax error"), std::string::npos) << out;
    EXPECT_EQ(out.find("Break"), std::string::npos) << out;
    expect_in_order(
        out, {"Ok\r\nlist", "\n10 print 1\r\n20 print 2\r\nOk\r\nprint hello", "\n hello\r\nOk\r\nlist",
              "\n10 print 1\r\n20 print 2\r\nOk\r\nsystem", "A>dir pbasic.*", "A: PBASIC   COM"});
}

// A copier that looks for a key before each file after the first (and makes
// file calls between) copies every file; the lines after it run.
TEST(PipedKeys, ACopierPollingBetweenFilesIsNotAborted) {
    ScratchDisk disk;
    disk.add_program("PCOPY");
    disk.write("A.TXT", "first\r\n");
    disk.write("B.TXT", "second\r\n");
    disk.write("C.TXT", "third\r\n");
    disk.write("D.TXT", "fourth\r\n");
    RunResult run = run_keys(disk, "pcopy *.txt\rtype a.bak\rtype d.bak\r");
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    std::string out = after_sign_on(run.out);
    EXPECT_EQ(out.find("ABORTED"), std::string::npos) << out;
    expect_in_order(out, {"copied 04", "A>type a.bak", "first", "A>type d.bak", "fourth"});
    EXPECT_EQ(disk.read("C.BAK").substr(0, 7), "third\r\n");
}

// A program that waits at its prompt by polling, with each way of polling,
// gets every line in order; after its last line the input has ended, and
// its polling then ends the run with a note.
TEST(PipedKeys, AProgramPollingAtItsPromptGetsEveryLineThenTheRunEnds) {
    for (const char* reader : {"", " f", " s", " b"}) {
        SCOPED_TRACE(reader);
        ScratchDisk disk;
        disk.add_program("PWAIT");
        RunResult run =
            run_keys(disk, std::string("pwait") + reader + "\rone\rtwo\rquit\rpwait" + reader + "\rthree\r");
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 0);
        std::string out = after_sign_on(run.out);
        expect_in_order(out, {"[one]", "[two]", "[quit]", "A>pwait", "[three]\r\n> "});
        EXPECT_EQ(count_of(run.err, ENDLESS_WAIT), 1) << run.err;
        // The note comes after everything the program wrote: nothing follows it.
        EXPECT_EQ(run.err.substr(run.err.size() - std::string(ENDLESS_WAIT).size()), ENDLESS_WAIT);
    }
}

// A program that prints while it polls is never cut off once the input has
// ended: its whole output (1,500 dots over about 1.5 s at 10 MHz, each with
// a poll after it) comes out, and the keys typed ahead of it wait for the
// reads after the dots.
TEST(PipedKeys, AProgramPrintingWhileItPollsRunsToItsEnd) {
    for (const char* reader : {"6", "B"}) {
        SCOPED_TRACE(reader);
        ScratchDisk disk;
        disk.add_program("KEYBURST");
        RunResult run = run_keys(disk, std::string("keyburst ") + reader + "\rxyz\r");
        ASSERT_FALSE(run.timed_out);
        size_t ready = run.out.find("ready:");
        ASSERT_NE(ready, std::string::npos) << run.out;
        EXPECT_EQ(count_of(run.out.substr(ready), "."), 1500);
        EXPECT_NE(run.out.find("got:xyz"), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find(ENDLESS_WAIT), std::string::npos) << run.err;
    }
}

// A command from the shell that waits by polling on an input that is
// already over (a Makefile's /dev/null) does not hang the build.
TEST(PipedKeys, ACommandPollingOnNoInputEnds) {
    ScratchDisk disk;
    disk.add_program("PWAIT");
    cpmhost_test::RunOptions options;
    options.arguments = {"pwait"};
    RunResult run = cpmhost_test::run_cpmhost(disk.path(), options);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find(ENDLESS_WAIT), std::string::npos) << run.err;
}

}  // namespace
