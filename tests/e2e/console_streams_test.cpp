// Console output to a pipe whose reader has gone, or to a terminal that was
// closed: with SIGPIPE or SIGHUP ignored (as a parent may leave them), the
// refused write ends the process as the end of input does, instead of
// running on unseen for ever.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e/run_cpmhost.h"

namespace {

using cpmhost_test::RunOptions;
using cpmhost_test::ScratchDisk;

// Starts cpmhost with `keys` typed into an input pipe that stays open (the
// keyboard never ends) and a standard output pipe whose read end is already
// closed. Returns the exit status, or -1 when it still ran after `seconds`.
int run_into_closed_pipe(const ScratchDisk& disk, const std::string& keys, int seconds) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return -2;
    close(out[0]);
    // The keys wait in the pipe before the child starts: the child may end
    // before a later write, which would then kill this process by SIGPIPE.
    if (write(in[1], keys.data(), keys.size()) != ssize_t(keys.size())) return -2;
    RunOptions options;
    options.arguments = {"-a", "none"};
    options.ignore_sigpipe = true;
    pid_t child = cpmhost_test::start_cpmhost(disk.path(), options, in[0], out[1], -1);
    close(in[0]);
    close(out[1]);
    if (child < 0) return -2;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    int result = -1;
    for (;;) {
        if (waitpid(child, &status, WNOHANG) == child) {
            result = WIFEXITED(status) ? WEXITSTATUS(status) : -3;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(in[1]);
    return result;
}

TEST(ConsoleStreams, ClosedOutputPipeEndsTheProcess) {
    ScratchDisk disk;
    disk.add_program("TERM_FLD");
    // A program that writes dots without end and reads no key; the command
    // processor waiting at its prompt for keys that do not come.
    for (const char* keys : {"term_fld\r", "dir\r"}) {
        SCOPED_TRACE(keys);
        EXPECT_EQ(run_into_closed_pipe(disk, keys, 20), 0);
    }
}

// Waits up to `seconds` for the child to end; its exit status, or -1 when
// it was still running (it is killed then).
int wait_for_end(pid_t child, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A terminal window closed under a program that writes without end: the
// terminal's writes fail with EIO (no hang-up signal reaches the process, as
// when it ignores SIGHUP), and the process ends.
TEST(ConsoleStreams, AClosedTerminalEndsTheProcess) {
    ScratchDisk disk;
    disk.add_program("TERM_FLD");
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    const std::string keys = "term_fld\r";
    ASSERT_EQ(write(in[1], keys.data(), keys.size()), ssize_t(keys.size()));
    RunOptions options;
    options.arguments = {"-a", "none"};
    pid_t child = cpmhost_test::start_cpmhost(disk.path(), options, in[0], terminal, terminal);
    close(in[0]);
    close(terminal);
    ASSERT_GE(child, 0);
    // The program's output reaches the terminal; then its window goes.
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto dots = [&] { return std::count(seen.begin(), seen.end(), '.'); };
    while (dots() < 100 && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char buffer[1024];
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        seen.append(buffer, size_t(got));
    }
    EXPECT_GE(dots(), 100) << seen;
    close(master);
    EXPECT_EQ(wait_for_end(child, 20), 0);
    close(in[1]);
}

}  // namespace
