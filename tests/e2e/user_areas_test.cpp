// User areas on a directory drive: user 0 is the drive's directory, user N
// (1 to 15) its subdirectory N, made on the first file written there; the
// commands and programs of an area see only its files.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/run_cpmhost.h"

namespace cpmhost_test {
namespace {

// Each case runs its script lines on a drive holding ZERO.TXT in user 0,
// ONE.TXT in user 1 and TOP.TXT in user 15, and SRCHALL.COM in every one of
// them.
struct AreaCase {
    const char* script;
    const char* output;              // what standard output must hold
    const char* absent;              // and must not (or null)
    std::vector<std::string> exist;  // host files there afterwards
    std::vector<std::string> gone;   // and not
};

TEST(UserAreas, CommandsAndProgramsSeeOnlyTheirArea) {
    // clang-format off
    const AreaCase cases[] = {
        // dir
        {"dir\n", ": ZERO     TXT", "ONE", {}, {}},
        {"user 1\ndir\n", "A: ONE      TXT", "ZERO", {}, {}},
        {"user 15\ndir\n", ": TOP      TXT", "ONE", {}, {}},
        // save makes the area's directory on its first file
        {"user 3\nsave 1 new.com\n", "A3>", nullptr, {"3/NEW.COM"}, {"NEW.COM"}},
        {"user 1\nsave 1 new.com\n", "A1>", nullptr, {"1/NEW.COM"}, {"NEW.COM"}},
        {"save 1 new.com\n", "A>", nullptr, {"NEW.COM"}, {"1/NEW.COM"}},
        // era
        {"user 1\nera zero.txt\n", "NO FILE", nullptr, {"ZERO.TXT"}, {}},
        {"user 1\nera one.txt\n", "A1>", nullptr, {"ZERO.TXT", "15/TOP.TXT"}, {"1/ONE.TXT"}},
        {"user 15\nera top.txt\n", "A15>", nullptr, {"1/ONE.TXT"}, {"15/TOP.TXT"}},
        // ren
        {"user 1\nren two.txt=one.txt\n", "A1>", nullptr, {"1/TWO.TXT"}, {"1/ONE.TXT", "TWO.TXT"}},
        {"user 1\nren two.txt=zero.txt\n", "NO FILE", nullptr, {"ZERO.TXT"}, {"TWO.TXT"}},
        {"ren two.txt=one.txt\n", "NO FILE", nullptr, {"1/ONE.TXT"}, {}},
        // type
        {"user 15\ntype top.txt\n", "top of the areas", nullptr, {}, {}},
        {"user 15\ntype zero.txt\n", "A15>", "zero file", {}, {}},
        // a program's search: '?' as the drive byte gives every area's
        // entries with their user numbers; drive 0 the current area's
        {"srchall\n", "Q 00:SRCHALL COM 00:ZERO    TXT 01:ONE     TXT 01:SRCHALL COM 0F:SRCHALL COM 0F:TOP     TXT"
                      "C 00:SRCHALL COM 00:ZERO    TXT", nullptr, {}, {}},
        {"user 1\nsrchall\n", "C 01:ONE     TXT 01:SRCHALL COM", nullptr, {}, {}},
        {"user 15\nsrchall\n", "C 0F:SRCHALL COM 0F:TOP     TXT", nullptr, {}, {}},
        // user 16 to 31 has no area: the command refuses it
        {"user 16\ndir\n", ": ZERO     TXT", nullptr, {}, {}},
    };
    // clang-format on
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.script);
        ScratchDisk disk;
        disk.write("ZERO.TXT", "zero file\r\n");
        disk.write("1/ONE.TXT", "one file\r\n");
        disk.write("15/TOP.TXT", "top of the areas\r\n");
        for (const char* area : {"", "1/", "15/"}) {
            std::filesystem::copy_file(std::string(TEST_PROGRAMS_DIR) + "/SRCHALL.COM",
                                       disk.file(std::string(area) + "SRCHALL.COM"));
        }
        RunResult run = run_script(disk, c.script);
        std::string out = after_sign_on(run.out);
        EXPECT_NE(out.find(c.output), std::string::npos) << out;
        if (c.absent != nullptr) {
            EXPECT_EQ(out.find(c.absent), std::string::npos) << out;
        }
        for (const std::string& name : c.exist) EXPECT_TRUE(disk.exists(name)) << name;
        for (const std::string& name : c.gone) EXPECT_FALSE(disk.exists(name)) << name;
    }
}

// xdir shows the host's view: the area directories among the drive's entries.
TEST(UserAreas, XdirShowsTheHostView) {
    ScratchDisk disk;
    disk.write("1/ONE.TXT", "one\r\n");
    disk.write("ZERO.TXT", "zero\r\n");
    RunResult run = run_script(disk, "user 1\nxdir\n");
    std::string out = after_sign_on(run.out);
    EXPECT_NE(out.find("-D--- "), std::string::npos) << out;
    EXPECT_NE(out.find("ZERO.TXT"), std::string::npos) << out;
}

}  // namespace
}  // namespace cpmhost_test
