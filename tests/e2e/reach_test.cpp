// What programs can reach through the real binary: lines a program writes
// into $$$.SUB run no host commands, and the command script cannot be made,
// written or seen by a program, so no program takes a drive out of the drive
// directories or writes a file there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_cpmhost.h"

namespace {

namespace fs = std::filesystem;
using cpmhost_test::after_banner;
using cpmhost_test::RunOptions;
using cpmhost_test::RunResult;
using cpmhost_test::ScratchDisk;

const std::string VICTIM = "the user's own file\n";
const std::string KEEP = "keep me\n";

// drive/ is where cpmhost starts (all four drives); outside/ holds files no
// drive directory shows.
struct Layout {
    ScratchDisk disk;
    Layout() {
        fs::create_directory(disk.file("drive"));
        disk.write("outside/victim.txt", VICTIM);
        disk.write("outside/keep.txt", KEEP);
    }
    void add_program(const std::string& name) const {
        fs::copy_file(std::string(TEST_PROGRAMS_DIR) + "/" + name + ".COM",
                      disk.file("drive/" + name + ".COM"));
    }
    void expect_outside_untouched() const {
        EXPECT_EQ(disk.read("outside/victim.txt"), VICTIM);
        EXPECT_EQ(disk.read("outside/keep.txt"), KEEP);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(disk.file("outside")))
            names.push_back(entry.path().filename());
        EXPECT_EQ(names.size(), 2u);
    }
};

RunResult run_in_drive(const Layout& layout, const std::string& keys,
                       const std::vector<std::string>& arguments) {
    RunOptions options;
    options.arguments = arguments;
    options.input = keys;
    options.full_speed = true;
    return cpmhost_test::run_cpmhost(layout.disk.file("drive"), options);
}

// A program writes a batch that would change drive B:'s directory to one
// outside and save memory over a file there, then erase another: the "cd"
// line is refused with one message and the batch ends.
TEST(Reach, ABatchAProgramWroteRunsNoHostCommand) {
    Layout layout;
    layout.add_program("PLANTSUB");
    RunResult run = run_in_drive(layout, "plantsub\rdir b:\rexit\r", {"-a", "none"});
    ASSERT_EQ(run.status, 5);  // the batch ended by an error
    EXPECT_NE(run.err.find("cd: no host command runs from $$$.SUB; batch stopped\n"), std::string::npos)
        << run.err;
    layout.expect_outside_untouched();
    EXPECT_FALSE(layout.disk.exists("drive/$$$.SUB"));
    EXPECT_FALSE(layout.disk.exists("drive/victim.txt"));
    // Drive B: is still the drive directory: its listing shows the program.
    EXPECT_NE(run.out.find("B: PLANTSUB COM"), std::string::npos) << run.out;
}

// The host commands refused in a batch, each ending it; the same lines typed
// run as ever.
TEST(Reach, EveryHostCommandIsRefusedInABatch) {
    const char* lines[] = {"cd ..", "cd", "xdir ..", "xtype ../outside/keep.txt", "XTYPE /etc/passwd"};
    for (const char* line : lines) {
        Layout layout;
        std::string text = line;
        layout.disk.write("drive/$$$.SUB", cpmhost_test::batch_file({text, "user 5"}));
        RunResult run = run_in_drive(layout, "", {"-a", "none"});
        ASSERT_EQ(run.status, 5) << line;  // the batch ended by an error
        std::string word = text.substr(0, text.find(' '));
        for (char& c : word) c = char(std::tolower(uint8_t(c)));
        EXPECT_EQ(after_banner(run.err), word + ": no host command runs from $$$.SUB; batch stopped\n")
            << line;
        EXPECT_EQ(run.out.find(KEEP), std::string::npos) << line;
        EXPECT_EQ(run.out.find("victim.txt"), std::string::npos) << line;
        EXPECT_FALSE(layout.disk.exists("drive/$$$.SUB")) << line;
    }
    Layout layout;
    RunResult typed = run_in_drive(layout, "xtype ../outside/keep.txt\r", {"-a", "none"});
    EXPECT_NE(typed.out.find("keep me"), std::string::npos) << typed.out;
}

// A program makes autoexec.cpm (the user's, whatever the case, or a new one
// where there is none), writes "cd" and "save" lines into it and restarts
// the system: the make is refused, and the script stays the user's, also when
// a command given to cpmhost or another script keeps it from running this time.
TEST(Reach, AProgramCannotMakeOrWriteTheCommandScript) {
    struct Case {
        const char* name;
        const char* script;     // the script's text; null: there is none
        std::string script_at;  // where it lies
        std::vector<std::string> arguments;
        bool linked = false;  // drive/autoexec.cpm is a link to it
    };
    // clang-format off
    const Case cases[] = {
        // (A script that leaves user 0 current: the program must see the script's directory.)
        {"the user's autoexec.cpm", "dir\n", "drive/AutoExec.Cpm", {}},
        {"no script yet", nullptr, "drive/autoexec.cpm", {}},
        {"the script -a names, linked into the drive", "dir\n", "scripts/run.cpm", {"-a", "../scripts/run.cpm"}, true},
        // A command from the shell runs no script, but the next session here runs autoexec.cpm.
        {"autoexec.cpm, with a command given", "dir\n", "drive/autoexec.cpm", {"plantaut"}},
        {"no script yet, with a command given", nullptr, "drive/autoexec.cpm", {"plantaut"}},
        // Nor does -a none, or -a naming another script.
        {"autoexec.cpm, with -a none", "dir\n", "drive/autoexec.cpm", {"-a", "none"}},
        {"no script yet, with -a naming another", nullptr, "drive/autoexec.cpm", {"-a", "../scripts/run.cpm"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        Layout layout;
        layout.add_program("PLANTAUT");
        if (c.script != nullptr) layout.disk.write(c.script_at, c.script);
        if (c.linked) fs::create_symlink("../" + c.script_at, layout.disk.file("drive/autoexec.cpm"));
        RunResult run = run_in_drive(layout, "plantaut\rexit\r", c.arguments);
        ASSERT_EQ(run.status, 0) << c.name;
        EXPECT_NE(run.out.find("refused"), std::string::npos) << c.name << run.out;
        layout.expect_outside_untouched();
        if (c.script != nullptr) {
            EXPECT_EQ(layout.disk.read(c.script_at), c.script) << c.name;
        } else {
            EXPECT_FALSE(layout.disk.exists("drive/autoexec.cpm")) << c.name;
        }
        EXPECT_FALSE(layout.disk.exists("drive/victim.txt")) << c.name;
    }
}

}  // namespace
