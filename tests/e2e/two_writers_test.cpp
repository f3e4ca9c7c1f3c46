// Two cpmhost processes on one directory when the disk is full: a write that
// the host refuses takes back only what it did itself, never the records the
// other process wrote meanwhile. The first process opens the file and is held
// by ptrace as its write begins, the second appends its records, and then the
// first goes on: the host refuses the write, at once or part way, and the
// first reports the full disk.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <string>

#include "e2e/run_cpmhost.h"
#include "small_disk.h"

namespace {

namespace fs = std::filesystem;
using cpmhost_test::after_sign_on;
using cpmhost_test::RunOptions;
using cpmhost_test::RunResult;
using cpmhost_test::ScratchDisk;

constexpr size_t FIRST_SIZE = 1280;   // ten records, in the file's first 4 KB page
constexpr size_t SECOND_SIZE = 4096;  // what the second process appends up to

struct Traced {
    int status = -1;
    bool held = false;  // the refused write was seen and held
    std::string out;
};

// Runs cpmhost under ptrace in `directory` with `keys` (kept, with its
// output, in `work`, beside the full disk); when its first pwrite (the
// program's write) begins, runs `meanwhile` before letting the process go on.
template <typename Meanwhile>
Traced run_traced(const std::string& work, const std::string& directory, const RunOptions& options,
                  const std::string& keys, Meanwhile meanwhile) {
    Traced traced;
    std::string keys_path = work + "/.keys";
    std::string out_path = work + "/.out";
    { std::ofstream(keys_path, std::ios::binary) << keys; }
    int in = open(keys_path.c_str(), O_RDONLY | O_CLOEXEC);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    unlink(keys_path.c_str());
    pid_t child = fork();
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        cpmhost_test::exec_cpmhost(directory, options, in, out, out);
    }
    close(in);
    close(out);
    int status = 0;
    waitpid(child, &status, 0);  // stopped at the exec
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int pass_signal = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(intptr_t(pass_signal)));
        pass_signal = 0;
        if (waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass_signal = WSTOPSIG(status);  // a signal for the process: it gets it
            continue;
        }
        __ptrace_syscall_info info{};
        ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info);
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_pwrite64 && !traced.held) {
            traced.held = true;
            meanwhile();
        }
    }
    if (WIFEXITED(status)) traced.status = WEXITSTATUS(status);
    traced.out = ScratchDisk::read_path(out_path);
    fs::remove(out_path);
    return traced;
}

std::string first_records() {
    std::string bytes;
    for (size_t record = 0; record < FIRST_SIZE / 128; ++record)
        bytes += std::string(128, char('a' + record));
    return bytes;
}

// What the file holds after the second process appended: its records, each
// filled with its own number.
std::string with_appended() {
    std::string bytes = first_records();
    for (size_t record = FIRST_SIZE / 128; record < SECOND_SIZE / 128; ++record)
        bytes += std::string(128, char(record));
    return bytes;
}

struct FullDisk {
    const char* name;
    bool small_disk;         // the drive is a tmpfs, filled up
    rlim_t file_size_limit;  // or the first process has a file size limit
    const char* command;     // the first process's
};

TEST(TwoWriters, ARefusedWriteLeavesTheOtherProcessRecords) {
    const FullDisk cases[] = {
        {"a full disk", true, RLIM_INFINITY, "writefar\r"},
        {"a file size limit", false, SECOND_SIZE, "writefar\r"},
        // The host takes half the record right after the appended ones, then stops.
        {"a file size limit part way", false, SECOND_SIZE + 64, "writefar e\r"},
    };
    for (const FullDisk& c : cases) {
        ScratchDisk disk;
        std::string drive = disk.file("drive");
        std::optional<SmallDisk> small;
        if (!make_drive(small, drive, c.small_disk, c.name)) continue;
        for (const char* program : {"APPENDTO", "WRITEFAR"})
            fs::copy_file(std::string(TEST_PROGRAMS_DIR) + "/" + program + ".COM",
                          drive + "/" + program + ".COM");
        { std::ofstream(drive + "/SHARED.DAT", std::ios::binary) << first_records(); }
        if (c.small_disk) fill_up(drive);
        RunOptions first = cpmhost_test::piped_options("");
        first.file_size_limit = c.file_size_limit;
        // The leak check of a sanitizer build cannot run under ptrace, and would fail the exit.
        first.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
        RunResult second;
        Traced traced = run_traced(disk.path(), drive, first, std::string(c.command) + "exit\r", [&] {
            second = cpmhost_test::run_cpmhost(drive, cpmhost_test::piped_options("appendto\rexit\r"));
        });
        ASSERT_TRUE(traced.held) << c.name << traced.out;
        EXPECT_EQ(traced.status, 0) << c.name << traced.out;
        EXPECT_NE(traced.out.find("O00 W02"), std::string::npos) << c.name << traced.out;
        std::string appended = "O00 ";
        for (size_t record = FIRST_SIZE / 128; record < SECOND_SIZE / 128; ++record) appended += "W00 ";
        EXPECT_NE(second.out.find(appended), std::string::npos) << c.name << second.out;
        EXPECT_EQ(disk.read("drive/SHARED.DAT"), with_appended()) << c.name;
    }
}

}  // namespace
