// Drive directories through the real binary: paths of any length, and a
// drive whose directory cannot be entered.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/run_cpmhost.h"

namespace {

using cpmhost_test::after_sign_on;
using cpmhost_test::count_of;
using cpmhost_test::RunOptions;
using cpmhost_test::RunResult;
using cpmhost_test::ScratchDisk;
using cpmhost_test::run_cpmhost;
using cpmhost_test::run_keys_in;

namespace fs = std::filesystem;

// A directory path of well over 1,024 bytes below the disk.
std::string deep_directory(const ScratchDisk& disk) {
    std::string deep = disk.path();
    while (deep.size() < 1500) {
        deep += "/" + std::string(100, 'd');
        fs::create_directory(deep);
    }
    return deep;
}

TEST(DrivePaths, ADriveDirectoryOfAnyLength) {
    ScratchDisk disk;
    std::string deep = deep_directory(disk);
    disk.write("TOP.TXT", "");
    std::ofstream(deep + "/DEEP.TXT") << "";
    RunOptions options;
    options.arguments = {"-a", "run.cpm"};
    // B: goes deep, one level a line; after A: and back, B: is deep again and saves there.
    std::string script = "b:\n";
    std::string prompts;
    for (size_t at = disk.path().size(); at < deep.size(); at += 101) {
        script += "cd " + std::string(100, 'd') + "\n";
        prompts += "B>cd " + std::string(100, 'd') + "\r\n";
    }
    disk.write("run.cpm", script + "a:\nb:\ndir\nsave 1 saved.com\na:\ndir\n");
    RunResult run = run_cpmhost(disk.path(), options);
    ASSERT_EQ(run.status, 0);
    // The script itself is not the programs' to see: "dir" leaves it out.
    EXPECT_EQ(after_sign_on(run.out),
              "A>b:\r\n" + prompts +
                  "B>a:\r\nA>b:\r\nB>dir\r\nB: DEEP     TXT \r\nB>save 1 saved.com\r\nB>a:\r\n"
                  "A>dir\r\nA: TOP      TXT \r\nA>");
    EXPECT_TRUE(fs::exists(deep + "/SAVED.COM"));
    EXPECT_FALSE(disk.exists("SAVED.COM"));
}

TEST(DrivePaths, AStartDirectoryOfAnyLength) {
    ScratchDisk disk;
    std::string deep = deep_directory(disk);
    std::ofstream(deep + "/run.cpm") << "cd\nb:\nsave 1 here.com\n";
    RunOptions options;
    options.arguments = {"-a", "run.cpm"};
    RunResult run = run_cpmhost(deep, options);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(after_sign_on(run.out), "A>cd\r\n" + deep + "\n\r\nA>b:\r\nB>save 1 here.com\r\nB>");
    EXPECT_TRUE(fs::exists(deep + "/HERE.COM"));
}

// Runs cpmhost with keys given step by step: each step waits until standard
// output holds `prompts` prompts "A>" or "B>", then runs its action and types
// its keys.
struct Step {
    int prompts;
    std::function<void()> action;
    std::string keys;
};

std::string run_steps(const ScratchDisk& disk, const std::vector<Step>& steps) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return "<no pipes>";
    int err = open(disk.file("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    RunOptions options;
    options.arguments = {"-a", "none"};
    pid_t child = err < 0 ? -1 : cpmhost_test::start_cpmhost(disk.path(), options, in[0], out[1], err);
    if (err >= 0) close(err);
    close(in[0]);
    close(out[1]);
    if (child < 0) {
        close(in[1]);
        close(out[0]);
        return "<not started>";
    }
    std::string text;
    auto prompts = [&] { return count_of(text, "A>") + count_of(text, "B>"); };
    bool open = true;
    auto read_some = [&] {
        pollfd fd{out[0], POLLIN, 0};
        if (poll(&fd, 1, 20000) <= 0) {
            open = false;
            return;
        }
        char buffer[4096];
        ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) open = false;
        if (got > 0) text.append(buffer, size_t(got));
    };
    for (const Step& step : steps) {
        while (open && prompts() < step.prompts) read_some();
        if (step.action) step.action();
        if (write(in[1], step.keys.data(), step.keys.size()) != ssize_t(step.keys.size())) break;
    }
    close(in[1]);
    while (open) read_some();
    close(out[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return text;
}

// A removed drive directory: selecting the drive says so and the drive stays,
// so the prompt never names a drive whose directory is not the current one.
TEST(DrivePaths, ADriveWhoseDirectoryIsGoneStaysUnselected) {
    ScratchDisk disk;
    fs::create_directory(disk.file("sub"));
    std::string sub = fs::canonical(disk.file("sub")).string();
    std::string out = run_steps(disk, {
                                          {1, nullptr, "b:\rcd sub\ra:\r"},
                                          {4, [&] { fs::remove(sub); }, "b:\rsave 1 x.com\r"},
                                      });
    EXPECT_EQ(after_sign_on(out), "A>b:\r\r\nB>cd sub\r\r\nB>a:\r\r\nA>b:\r\r\nA>save 1 x.com\r\r\nA>")
        << out;
    EXPECT_NE(disk.read("err.txt").find("Drive B: directory " + sub + " cannot be entered"),
              std::string::npos)
        << disk.read("err.txt");
    EXPECT_TRUE(disk.exists("X.COM"));  // on drive A, where the prompt said it was
}

// Drives past D: do not exist: a drive change or a file command naming one
// says so once and changes nothing, and the prompt stays A>.
TEST(DrivePaths, ACommandNamingADriveThatDoesNotExistSaysSoOnce) {
    ScratchDisk disk;
    disk.write("KEEP.TXT", "kept\r\n");
    const char* commands[] = {
        "e:", "dir e:", "type e:keep.txt", "save 1 e:keep.txt", "era e:keep.txt", "ren e:new.txt=keep.txt"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        RunResult run = run_keys(disk, std::string(command) + "\rdir\r");
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(count_of(run.err, "Drive E: does not exist; the drive stays as it was\n"), 1) << run.err;
        EXPECT_EQ(after_sign_on(run.out),
                  "A>" + std::string(command) + "\r\r\nA>dir\r\r\nA: KEEP     TXT \r\nA>");
        EXPECT_EQ(disk.read("KEEP.TXT"), "kept\r\n");
    }
}

// The byte at 0004h is the command processor's: a program that writes it
// chooses the drive the prompt comes back to, and that drive's directory is
// where the next commands work (era at B> once removed A:'s file); a
// program's own select, reset or user number leaves the prompt as it was.
TEST(DrivePaths, TheDriveByteIsWhereThePromptComesBackTo) {
    ScratchDisk disk;
    disk.add_program("DRVBYTE");
    fs::create_directory(disk.file("bdir"));
    disk.write("KEEP.TXT", "a");
    disk.write("bdir/KEEP.TXT", "b");
    disk.write("bdir/DRVBYTE.COM", disk.read("DRVBYTE.COM"));
    RunResult run = run_keys(disk,
                             "b:\rcd bdir\ra:\rdrvbyte w1\rera keep.txt\rdrvbyte r\rdrvbyte s0\r"
                             "drvbyte u5\rdir\r");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(after_sign_on(run.out),
              "A>b:\r\r\nB>cd bdir\r\r\nB>a:\r\r\nA>drvbyte w1\r\r\nB>era keep.txt\r\r\n"
              "B>drvbyte r\r\r\nB>drvbyte s0\r\r\nB>drvbyte u5\r\r\nB>dir\r\r\n"
              "B: DRVBYTE  COM : OUT      TMP \r\nB>");
    EXPECT_EQ(disk.read("KEEP.TXT"), "a");
    EXPECT_FALSE(disk.exists("bdir/KEEP.TXT"));
    EXPECT_TRUE(disk.exists("bdir/OUT.TMP"));
    EXPECT_FALSE(disk.exists("OUT.TMP"));
}

// A symbolic link the user placed in a drive's directory is followed: the
// file it names is the CP/M file, read and written through the link.
TEST(DrivePaths, SymbolicLinksInADriveDirectoryAreFollowed) {
    ScratchDisk disk;
    fs::create_directory(disk.file("drive"));
    disk.write("outside.txt", "linked text\r\n");
    fs::create_symlink(disk.file("outside.txt"), disk.file("drive/LINK.TXT"));
    RunResult run = run_keys_in(disk.file("drive"), "type link.txt\r");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(after_sign_on(run.out), "A>type link.txt\r\r\nlinked text\r\nA>");
}

}  // namespace
