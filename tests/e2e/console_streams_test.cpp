// Console output to a pipe whose reader has gone: with SIGPIPE ignored (as a
// parent may leave it), the refused write ends the process as the end of
// input does, instead of running on unseen for ever.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

}  // namespace
