// The real binary on a full disk and under a file size limit (ulimit -f, the
// signal at its default action, as a shell leaves it): the process goes on,
// a write reports 2 and leaves whole records, and "save" keeps the file it
// could not replace.
#include <gtest/gtest.h>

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

RunResult run_limited(const std::string& directory, const std::string& keys, rlim_t limit) {
    RunOptions options = cpmhost_test::piped_options(keys);
    options.file_size_limit = limit;
    return cpmhost_test::run_cpmhost(directory, options);
}

// The limit falls inside record 8: the write of it reports 2 and the part the
// host took is taken back; the process lives on, its console output whole.
TEST(FullDisk, AFileSizeLimitIsAFullDisk) {
    ScratchDisk disk;
    disk.add_program("FILLUP");
    RunResult run = run_limited(disk.path(), "fillup\rsave 4 big.com\rdir\rexit\r", 1000);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(after_sign_on(run.out),
              "A>fillup\r\r\nM00 written 07 result 02 \r\nA>save 4 big.com\r\r\nNO SPACE\r\n"
              "A>dir\r\r\nA: FILL     DAT : FILLUP   COM \r\nA>exit\r\r\n");
    EXPECT_EQ(fs::file_size(disk.file("FILL.DAT")), 7u * 128);
    EXPECT_FALSE(disk.exists("BIG.COM"));
    EXPECT_FALSE(disk.exists("BIG.$$$"));
}

// "save" over a file on a disk with no room for the new one: NO SPACE, and
// the old file stays as it was.
TEST(FullDisk, SaveOverAFileKeepsItWhenTheNewOneDoesNotFit) {
    struct Case {
        const char* name;
        bool small_disk;  // a full tmpfs
        rlim_t limit;     // or a file size limit
    };
    const Case cases[] = {{"a full disk", true, RLIM_INFINITY}, {"a file size limit", false, 3000}};
    const std::string old_file(512, 'o');
    for (const Case& c : cases) {
        ScratchDisk disk;
        std::string drive = disk.file("drive");
        std::optional<SmallDisk> small;
        if (!make_drive(small, drive, c.small_disk, c.name)) continue;
        disk.write("drive/old.com", old_file);
        if (c.small_disk) fill_up(drive);
        // 20 pages, 5,120 bytes: more than the old file's room and the limit.
        RunResult run = run_limited(drive, "save 20 old.com\rexit\r", c.limit);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(after_sign_on(run.out), "A>save 20 old.com\r\r\nNO SPACE\r\nA>exit\r\r\n") << c.name;
        EXPECT_EQ(disk.read("drive/old.com"), old_file) << c.name;
        EXPECT_FALSE(disk.exists("drive/OLD.$$$")) << c.name;
        // Where it fits, "save" replaces the file, under the name as typed.
        if (!c.small_disk) {
            RunResult fits = run_limited(drive, "save 1 old.com\rexit\r", c.limit);
            EXPECT_EQ(after_sign_on(fits.out), "A>save 1 old.com\r\r\nA>exit\r\r\n");
            EXPECT_EQ(disk.names().size(), 1u);
            EXPECT_EQ(fs::file_size(drive + "/OLD.COM"), 256u);
        }
    }
}

}  // namespace
