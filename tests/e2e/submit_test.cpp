// SUBMIT through the real binary: the batch in drive A's $$$.SUB runs line by
// line at the prompts, before the command script and the keyboard.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/run_cpmhost.h"

namespace {

using cpmhost_test::after_banner;
using cpmhost_test::after_sign_on;
using cpmhost_test::RunResult;
using cpmhost_test::batch_file;
using cpmhost_test::ScratchDisk;
using cpmhost_test::run_keys;
using cpmhost_test::run_script;

// What the batch MKSUB.COM makes shows when it runs on `drive`: each line
// after its prompt, then the prompt its last line leaves (user 2, whose own
// ARGS.COM the batch's last line runs).
std::string mksub_batch_run(char drive) {
    std::string prompt(1, drive);
    return prompt + ">args one\r\n04 [ ONE] 00:ONE     .    00:        .   \r\n" + prompt + ">USER 2\r\n" +
           prompt + "2>ARGS THREE\r\n06 [ THREE] 00:THREE   .    00:        .   \r\n" + prompt + "2>";
}

// A batch made by a program (as the batch tool makes it) runs in order, each
// line echoed after its prompt, goes on after each program, and the file is
// gone at its end; then the script goes on.
TEST(Submit, ABatchRunsInOrderAndDisappears) {
    ScratchDisk disk;
    disk.add_program("MKSUB");
    disk.add_program("ARGS");
    disk.write("2/ARGS.COM", disk.read("ARGS.COM"));
    RunResult run = run_script(disk, "mksub\nuser 8\n");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(after_sign_on(run.out), "A>mksub\r\n" + mksub_batch_run('A') + "user 8\r\nA8>");
    EXPECT_FALSE(disk.exists("$$$.SUB"));
    EXPECT_EQ(disk.names(), (std::vector<std::string>{"2", "ARGS.COM", "MKSUB.COM", "scripts"}));
}

// The batch is drive A's whatever drive is current; the programs of its
// lines come from the current drive.
TEST(Submit, TheBatchIsOnDriveAWhateverTheCurrentDrive) {
    ScratchDisk disk;
    std::filesystem::create_directory(disk.file("other"));
    disk.add_program("MKSUB");
    std::filesystem::copy_file(std::string(TEST_PROGRAMS_DIR) + "/ARGS.COM", disk.file("other/ARGS.COM"));
    disk.write("other/2/ARGS.COM", disk.read("other/ARGS.COM"));
    std::filesystem::copy_file(disk.file("MKSUB.COM"), disk.file("other/MKSUB.COM"));
    RunResult run = run_script(disk, "b:\ncd other\nmksub\n");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(after_sign_on(run.out), "A>b:\r\nB>cd other\r\nB>mksub\r\n" + mksub_batch_run('B'));
    EXPECT_FALSE(disk.exists("$$$.SUB"));
    EXPECT_FALSE(disk.exists("other/$$$.SUB"));
}

struct BatchCase {
    const char* name;
    std::vector<std::string> lines;
    std::string keys;  // typed at the keyboard (with no script)
    std::string out;   // after the sign-on
    std::string err;   // after the banner
    int status = 0;    // 3: a line named no command, 5: an error ended the batch
};

// Planted batches: a name in any case, Ctrl-C typed ahead, an error in a line,
// a file that cannot be shortened.
TEST(Submit, PlantedBatches) {
    const BatchCase cases[] = {
        {"$$$.sub", {"user 4", "user 5"}, "", "A>user 4\r\nA4>user 5\r\nA5>", "User: 4\nUser: 5\n"},
        // Ctrl-C at the prompt ends the batch before its line runs.
        {"$$$.SUB", {"user 4", "user 5"}, "\x03user 7\r", "A>user 4\r\nA>user 7\r\r\nA7>", "User: 7\n"},
        // An error in a line ends the batch.
        {"$$$.SUB", {"nosuch", "user 5"}, "", "A>nosuch\r\nA>", "Error opening file!\n", 3},
        {"$$$.SUB", {"foo.txt", "user 5"}, "", "A>foo.txt\r\nFOO.TXT?\r\nA>", "", 3},
        {"$$$.SUB", {"ren x", "user 5"}, "", "A>ren x\r\nREN?\r\nA>", "", 5},
        // Lower case is taken as typed: upper-cased for the command.
        {"$$$.SUB", {"UsEr 3"}, "", "A>UsEr 3\r\nA3>", "User: 3\n"},
    };
    for (const BatchCase& c : cases) {
        ScratchDisk disk;
        disk.write(c.name, batch_file(c.lines));
        RunResult run = run_keys(disk, c.keys);
        ASSERT_EQ(run.status, c.status) << c.lines[0];
        EXPECT_EQ(after_sign_on(run.out), c.out) << c.lines[0];
        EXPECT_EQ(after_banner(run.err), c.err) << c.lines[0];
        EXPECT_EQ(disk.names(), std::vector<std::string>{}) << c.lines[0];
    }
}

// A batch that cannot be shortened would run its line at every prompt: it is
// not run at all, and the keyboard takes over.
TEST(Submit, ABatchThatCannotBeShortenedIsNotRun) {
    ScratchDisk disk;
    disk.write("$$$.SUB", batch_file({"user 4"}));
    chmod(disk.file("$$$.SUB").c_str(), 0444);
    RunResult run = run_keys(disk, "user 7\r");
    ASSERT_EQ(run.status, 5);  // the batch ended by an error
    EXPECT_EQ(after_sign_on(run.out), "A>user 7\r\r\nA7>");
    EXPECT_EQ(
        after_banner(run.err),
        "$$$.SUB cannot be shortened: batch stopped\nUser: 7\n$$$.SUB cannot be shortened: batch stopped\n");
    EXPECT_EQ(disk.read("$$$.SUB"), batch_file({"user 4"}));
}

}  // namespace
