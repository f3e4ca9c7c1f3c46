// Start-up of the real binary with unusual standard streams.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/run_cpmhost.h"

namespace {

using cpmhost_test::ScratchDisk;

// Runs cpmhost in the disk's directory through the shell, which can start it
// with a standard descriptor closed ("0<&-", ">&-", "2>&-").
int run_with_streams(const ScratchDisk& disk, const std::string& arguments, const std::string& streams) {
    std::string command =
        "cd '" + disk.path() + "' && timeout 20 '" + CPMHOST_BINARY + "' " + arguments + " " + streams;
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

// The usage text of the real binary reaches standard output whole for the
// help options, and the error stream with status 2 for a bad option or
// argument; nothing runs.
TEST(Usage, HelpOnStandardOutputABadArgumentOnTheErrorStream) {
    ScratchDisk disk;
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {{"-?"}, 0},
        {{"--help"}, 0},
        {{"--help", "dir"}, 0},
        {{"--no-such-option"}, 2},
        {{"-afile"}, 2},
        {{"-a"}, 2},
        {{"--freq"}, 2},
        {{"--freq", "0", "dir"}, 2},
        {{"--freq", "fast", "dir"}, 2},
        {{"--freq", "100000001"}, 2},
        {{"-t", "vt100"}, 2},
        {{"dir", std::string(130, 'x')}, 2},  // longer than a command line may be
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        cpmhost_test::RunOptions options;
        options.arguments = c.arguments;
        cpmhost_test::RunResult run = cpmhost_test::run_cpmhost(disk.path(), options);
        EXPECT_EQ(run.status, c.status);
        const std::string& usage_stream = c.status == 0 ? run.out : run.err;
        const std::string& other_stream = c.status == 0 ? run.err : run.out;
        if (c.arguments[0] != "dir") {
            EXPECT_NE(usage_stream.find("Usage: "), std::string::npos) << usage_stream;
            EXPECT_NE(usage_stream.find("--terminal"), std::string::npos) << usage_stream;
        }
        EXPECT_EQ(other_stream, "");
        EXPECT_EQ(run.out.find("64k CP/M"), std::string::npos) << run.out;
    }
}

// The README shows the usage text as --help writes it, word for word.
TEST(Usage, TheReadmeShowsTheHelpVerbatim) {
    ScratchDisk disk;
    cpmhost_test::RunOptions options;
    options.arguments = {"--help"};
    cpmhost_test::RunResult run = cpmhost_test::run_cpmhost(disk.path(), options);
    ASSERT_EQ(run.status, 0);
    std::string help = run.out;
    std::string binary = CPMHOST_BINARY;
    help.replace(help.find(binary), binary.size(), "build/cpmhost");

    std::ifstream stream(std::string(SOURCE_DIR) + "/README.md");
    std::string readme((std::istreambuf_iterator<char>(stream)), {});
    const std::string intro = "`build/cpmhost --help` prints:\n\n```\n";
    size_t start = readme.find(intro);
    ASSERT_NE(start, std::string::npos);
    start += intro.size();
    size_t end = readme.find("```", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(readme.substr(start, end - start), help);
}

}  // namespace
