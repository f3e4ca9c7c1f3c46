// Start-up of the real binary with unusual standard streams.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/run_cpmhost.h"

namespace {

using cpmhost_test::ScratchDisk;

// Runs cpmhost in the disk's directory through the shell, which can start it
// with a standard descriptor closed ("0<&-", ">&-", "2>&-").
int run_with_streams(const ScratchDisk& disk, const std::string& arguments, const std::string& streams) {
    std::string command = "cd '" + disk.path() + "' && timeout 20 '" + CPMHOST_BINARY + "' " + arguments + " " +
                          streams;
    return std::system(command.c_str());
}

// A closed descriptor gets /dev/null before anything else, so no file that the
// system or a program opens later takes its place.
TEST(ClosedStandardStreams, NoFileTakesTheirPlace) {
    // The program writes to the console (and the BDOS its close warning to the
    // error stream) while the file it made is open.
    for (const char* streams : {"<keys >&- 2>err", "<keys >out 2>&-", "<keys >&- 2>&-", "<keys >out 2>err"}) {
        ScratchDisk disk;
        disk.add_program("OPENOUT");
        disk.write("keys", "openout\r");
        EXPECT_EQ(run_with_streams(disk, "-a none", streams), 0) << streams;
        EXPECT_EQ(disk.read("OUT.DAT"), std::string(128, 'R')) << streams;
    }
}

// With no keyboard input at all, a program's console read ends the run: the
// bytes of a file it has open are never read as keys.
TEST(ClosedStandardStreams, NoDataFileIsReadAsKeys) {
    ScratchDisk disk;
    disk.add_program("OPENKEY");
    disk.write("DATA.TXT", "user 7\r");
    disk.write("run.cpm", "openkey\n");
    EXPECT_EQ(run_with_streams(disk, "-a run.cpm", "0<&- >out 2>err"), 0);
    EXPECT_EQ(disk.read("out").find("user 7"), std::string::npos) << disk.read("out");
    EXPECT_EQ(disk.read("err").find("User: 7"), std::string::npos) << disk.read("err");
    EXPECT_EQ(disk.read("DATA.TXT"), "user 7\r");
}

// The usage text of the real binary reaches standard output whole, for the
// help options and for a bad argument alike, and nothing runs.
TEST(Usage, ReachesStandardOutput) {
    ScratchDisk disk;
    for (const char* argument : {"-?", "--help", "--no-such-option"}) {
        SCOPED_TRACE(argument);
        cpmhost_test::RunOptions options;
        options.arguments = {argument};
        cpmhost_test::RunResult run = cpmhost_test::run_cpmhost(disk.path(), options);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("Usage: "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("--terminal"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("64k CP/M"), std::string::npos) << run.out;
    }
}

}  // namespace
