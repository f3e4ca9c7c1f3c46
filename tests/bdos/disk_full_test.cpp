// Writes when the host has no room: result 2, and never a partial record.
// Drive A: lies on a small tmpfs that the test mounts (it needs the right to
// mount; without it the test is skipped), and a file size limit makes the host
// stop in the middle of a record.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>

#include "bdos/file_fixture.h"
#include "small_disk.h"

namespace files_test {
namespace {

constexpr size_t DISK_BYTES = 64 * 1024;

class DiskFullTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        small_.emplace(drive_dir(0), std::to_string(DISK_BYTES));
        if (!small_->mounted())
            GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
        ASSERT_TRUE(host_set_current_directory(bdos.drives.drive[0].path.c_str()));
    }
    void TearDown() override {
        host_objects_release_all(bdos.drives.host_objects);
        host_set_current_directory(root_.c_str());
        small_.reset();
        FileTest::TearDown();
    }
    void fill_dma(int record) { std::memset(&ram[DEFAULT_DMA], 'a' + record % 26, 128); }
    std::optional<SmallDisk> small_;
};

TEST_F(DiskFullTest, SequentialAndRandomWritesGiveTwoAndLeaveWholeRecords) {
    set_fcb(FCB_AT, "FILL.DAT");
    ASSERT_EQ(bdos_call(bdos, 22, FCB_AT), 0);
    uint16_t result = 0;
    int written = 0;
    for (; written < 2 * int(DISK_BYTES / 128); ++written) {
        fill_dma(written);
        result = bdos_call(bdos, 21, FCB_AT);
        if (result != 0) break;
    }
    EXPECT_EQ(result, 2);
    ASSERT_GT(written, 0);
    // The refused record did not move the FCB: it names the record it could not write.
    EXPECT_EQ(fcb_record(Fcb{ram, FCB_AT}), uint32_t(written));
    EXPECT_EQ(fs::file_size(path("FILL.DAT")), size_t(written) * 128);
    ram[FCB_AT + FCB_R0] = uint8_t(written + 3);
    ram[FCB_AT + FCB_R1] = uint8_t((written + 3) >> 8);
    EXPECT_EQ(bdos_call(bdos, 34, FCB_AT), 2);
    EXPECT_EQ(bdos_call(bdos, 40, FCB_AT), 2);
    EXPECT_EQ(fs::file_size(path("FILL.DAT")), size_t(written) * 128);
    streams_capture_start();
    bdos_call(bdos, 16, FCB_AT);
    streams_capture_stop();
    std::string data = read_host_file(path("FILL.DAT"));
    for (int record = 0; record < written; ++record) {
        ASSERT_EQ(data[size_t(record) * 128 + 127], 'a' + record % 26) << record;
    }
    // Room again after a delete: the next file is written.
    set_fcb(FCB_AT, "FILL.DAT");
    EXPECT_EQ(bdos_call(bdos, 19, FCB_AT), 0);
    set_fcb(FCB_AT, "NEXT.DAT");
    ASSERT_EQ(bdos_call(bdos, 22, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 21, FCB_AT), 0);
}

// The host takes part of a record and then stops: the bytes it overwrote come
// back and the file has its old length, so no partial record stays.
TEST_F(DiskFullTest, AWriteTheHostStopsPartWayIsUndone) {
    std::string text = pattern_bytes(1000);
    write_host_file(path("PART.TXT"), text);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1010, 1010};  // record 7 (bytes 896 to 1023) only fits in part
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        set_fcb(FCB_AT, "PART.TXT");
        if (bdos_call(bdos, 15, FCB_AT) != 0) _exit(11);
        std::memset(&ram[DEFAULT_DMA], 'n', 128);
        ram[FCB_AT + FCB_R0] = 7;
        if (bdos_call(bdos, 34, FCB_AT) != 2) _exit(12);
        ram[FCB_AT + FCB_R0] = 8;  // wholly past the limit
        if (bdos_call(bdos, 34, FCB_AT) != 2) _exit(13);
        ram[FCB_AT + FCB_R0] = 2;  // inside the file: fits
        if (bdos_call(bdos, 34, FCB_AT) != 0) _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::string expected = text;
    expected.replace(256, 128, std::string(128, 'n'));
    EXPECT_EQ(read_host_file(path("PART.TXT")), expected);
}

}  // namespace
}  // namespace files_test
