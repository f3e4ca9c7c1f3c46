// No drive moves the process: typing a file of drive B:, a program's file
// calls on B: and a directory change of B: all work through the drives' own
// directory handles, so the process's directory never changes. Checked by
// tracing the real binary's system calls; skipped where strace cannot trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/run_cpmhost.h"

namespace {

using cpmhost_test::count_of;
using cpmhost_test::ScratchDisk;

bool strace_can_trace() { return std::system("strace -f -o /dev/null true >/dev/null 2>&1") == 0; }

TEST(NoDirectoryChange, DriveBWorkIsDoneWithoutAChdir) {
    if (!strace_can_trace()) GTEST_SKIP() << "strace is missing or cannot trace here";
    ScratchDisk disk;
    disk.add_program("QCOPY");
    disk.write("bdir/X.TXT", "text of x\r\n");
    disk.write("ONE.TXT", "one\r\n");
    disk.write("scripts/run.cpm",
               "b:\ncd bdir\na:\ntype b:x.txt\nqcopy *.txt b:\ndir b:\nera b:x.txt\nexit\n");
    // A sanitizer build cannot check for leaks under ptrace.
    std::string command = "cd '" + disk.path() + "' && ASAN_OPTIONS=detect_leaks=0 strace -f -qq " +
                          "-e trace=chdir,fchdir,openat -o scripts/trace.txt " CPMHOST_BINARY +
                          " -a scripts/run.cpm </dev/null >scripts/out.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string out = disk.read("scripts/out.txt");
    std::string trace = disk.read("scripts/trace.txt");
    // The work was done, on drive B:'s directory.
    EXPECT_EQ(count_of(out, "text of x"), 1) << out;
    EXPECT_EQ(count_of(out, " OK"), 1) << out;
    EXPECT_EQ(count_of(out, "B: ONE      TXT : X        TXT"), 1) << out;
    EXPECT_EQ(disk.read("bdir/ONE.TXT").substr(0, 5), "one\r\n");
    EXPECT_FALSE(disk.exists("bdir/X.TXT"));
    // The trace saw the files opened, and no change of directory at all.
    EXPECT_GT(count_of(trace, "X.TXT"), 0) << trace;
    EXPECT_EQ(count_of(trace, "chdir("), 0) << trace;
}

}  // namespace
