// Disk image files through LibDsk: opening, refusing, locking, and writes
// that are in the file when the call returns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include <libdsk.h>

#include "host/disk_image.h"

namespace {

namespace fs = std::filesystem;

// Makes image files in a temporary directory, opens them through disk_image_open and compares
// sectors read through the image with the bytes in the file. Raw images are filled with 0xE5 and
// opened as SSSD, 77 tracks of 26 sectors of 128 bytes, so sector n starts at byte n * 128. The
// fixture has two DiskImage objects, so that one file can be mounted twice. The last test has
// LibDsk write container files instead and opens those with their own sizes.
const DiskGeometry SSSD{77, 26, 128};

class DiskImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cpmhost_disk_image_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    // Runs after a failed ASSERT too, so tests may leave images open. Closing must therefore
    // accept an image that was never opened or is already closed. Both are closed before their
    // files are removed.
    void TearDown() override {
        disk_image_close(&first_);
        disk_image_close(&second_);
        fs::remove_all(root_);
    }
    // The stream is closed on return, so the whole file is in place before the caller opens it.
    // One track of SSSD takes 26 * 128 = 3328 bytes, and the callers choose their sizes by that.
    std::string image_of(size_t bytes, const char* name = "disk.img") {
        std::string path = root_ + "/" + name;
        std::ofstream out(path, std::ios::binary);
        std::string fill(bytes, char(0xE5));
        out.write(fill.data(), std::streamsize(fill.size()));
        return path;
    }
    // Reads through a stream of its own, so data still buffered in the process by the image under
    // test would not show up here.
    std::string bytes_of(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string root_;
    DiskImage first_, second_;
};

TEST_F(DiskImageTest, BadFilesAreRefusedWithTheReason) {
    std::string small = image_of(1000);
    // Three tracks, 9984 bytes, is exactly the minimum size passed in the loop below, whereas the
    // 1000 bytes of the small image fall short of it.
    std::string unwritable = image_of(26 * 128 * 3, "locked.img");
    chmod(unwritable.c_str(), 0444);
    const struct {
        std::string path;
        bool read_only;
        const char* reason;
    } cases[] = {
        {root_ + "/missing.img", false, "no such file"},
        {root_, false, "not a regular file"},
        {small, false, "too small for its format"},
        {small, true, "too small for its format"},
    };
    // Every case uses first_ again, and the last open of the test must succeed with it, so a
    // refused open has to leave the object usable.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(disk_image_open(c.path, SSSD, c.read_only, 26 * 128 * 3, &first_, &error)) << c.path;
        EXPECT_EQ(error, c.reason) << c.path;
    }
    // Root may write to a file whatever its mode bits say, so the refusal can only be expected of
    // other users.
    if (geteuid() != 0) {
        std::string error;
        EXPECT_FALSE(disk_image_open(unwritable, SSSD, false, 0, &first_, &error));
        EXPECT_EQ(error, "the file cannot be written (mount it :ro)");
    }
    std::string error;
    EXPECT_TRUE(disk_image_open(unwritable, SSSD, true, 0, &first_, &error)) << error;
}

TEST_F(DiskImageTest, AWritableMountLocksTheImageAgainstEveryOtherMount) {
    std::string path = image_of(77 * 26 * 128);
    std::string error;
    ASSERT_TRUE(disk_image_open(path, SSSD, false, 0, &first_, &error)) << error;
    // Both mounts are in one process, so the lock must hold between two opens and not just between
    // processes. A traditional fcntl record lock belongs to the process and would let this one
    // through.
    EXPECT_FALSE(disk_image_open(path, SSSD, false, 0, &second_, &error));
    EXPECT_EQ(error, "another cpmhost has it mounted");
    EXPECT_FALSE(disk_image_open(path, SSSD, true, 0, &second_, &error));
    EXPECT_EQ(error, "another cpmhost has it mounted writable");
    disk_image_close(&first_);
    // Succeeds only if the close above has released the writable mount's lock.
    ASSERT_TRUE(disk_image_open(path, SSSD, true, 0, &first_, &error)) << error;
    EXPECT_TRUE(disk_image_open(path, SSSD, true, 0, &second_, &error)) << "two read-only mounts: " << error;
    disk_image_close(&second_);
    // One read-only mount, first_, is still open, and that is enough to refuse a writable one.
    EXPECT_FALSE(disk_image_open(path, SSSD, false, 0, &second_, &error));
    EXPECT_EQ(error, "another cpmhost has it mounted");
}

TEST_F(DiskImageTest, AWriteIsInTheFileWhenTheCallReturns) {
    std::string path = image_of(77 * 26 * 128);
    std::string error;
    ASSERT_TRUE(disk_image_open(path, SSSD, false, 0, &first_, &error)) << error;
    uint8_t sector[128];
    std::memset(sector, 'W', sizeof sector);
    // Sectors count from 0 across the tracks: 27 is the second sector of track 1, at byte 3456.
    // The file is then read with the image still open, so the data may not wait for a close.
    ASSERT_TRUE(disk_image_write(&first_, 27, sector));
    EXPECT_EQ(bytes_of(path).substr(27 * 128, 128), std::string(128, 'W'));
    uint8_t back[128];
    ASSERT_TRUE(disk_image_read(&first_, 27, back));
    EXPECT_EQ(std::memcmp(back, sector, 128), 0);
    // 77 * 26 = 2002 sectors are numbered 0 to 2001, so 2002 is the first one outside.
    EXPECT_FALSE(disk_image_write(&first_, 77 * 26, sector)) << "past the last sector";
    EXPECT_FALSE(disk_image_read(&first_, 77 * 26, back));
}

TEST_F(DiskImageTest, AShortImageReadsFormattedAndGrowsByWholeTracks) {
    std::string path = image_of(3 * 26 * 128);
    std::string error;
    ASSERT_TRUE(disk_image_open(path, SSSD, false, 0, &first_, &error)) << error;
    uint8_t sector[128];
    // Sector 265 lies on track 10, at byte 33920, well past the 9984 bytes in the file. The read
    // must succeed and give the fill byte of a formatted disk.
    ASSERT_TRUE(disk_image_read(&first_, 10 * 26 + 5, sector));
    EXPECT_EQ(sector[0], 0xE5);
    EXPECT_EQ(bytes_of(path).size(), 3u * 26 * 128) << "a read changes nothing";
    std::memset(sector, 'G', sizeof sector);
    ASSERT_TRUE(disk_image_write(&first_, 10 * 26 + 5, sector));
    std::string bytes = bytes_of(path);
    // The file grows to the end of track 10, 11 * 3328 = 36608 bytes, and not just to the end of
    // the written sector at 34048.
    EXPECT_EQ(bytes.size(), 11u * 26 * 128);
    EXPECT_EQ(bytes.substr((10 * 26 + 5) * 128, 128), std::string(128, 'G'));
    EXPECT_EQ(uint8_t(bytes[(10 * 26 + 6) * 128]), 0xE5);
}

TEST_F(DiskImageTest, AReadOnlyImageIsNeverWritten) {
    std::string path = image_of(77 * 26 * 128);
    std::string before = bytes_of(path);
    std::string error;
    ASSERT_TRUE(disk_image_open(path, SSSD, true, 0, &first_, &error)) << error;
    uint8_t sector[128] = {};
    EXPECT_FALSE(disk_image_write(&first_, 0, sector));
    disk_image_close(&first_);
    // Compared after the close, so that a write put off until then would be noticed too.
    EXPECT_EQ(bytes_of(path), before);
}

}  // namespace

namespace {

// A container as LibDsk's driver of that name writes one (40 cylinders of 9
// sectors of 512 bytes on each side, single density as its tracks say), its
// sector 9 (on the second side, when it has two) holding 'D'.
void make_container(const std::string& path, const char* type, dsk_phead_t heads) {
    DSK_PDRIVER driver = nullptr;
    // A failed ASSERT returns from this helper only; the calling test goes on with whatever file
    // there is.
    ASSERT_EQ(dsk_creat(&driver, path.c_str(), type, nullptr), DSK_ERR_OK);
    DSK_GEOMETRY g;
    std::memset(&g, 0, sizeof g);
    // With alternating sides, logical sectors run through side 0 of a cylinder, then side 1, then
    // the next cylinder. Logical sector 9 is therefore the first on the second side of a two-sided
    // disk, and the first of cylinder 1 on a one-sided disk.
    g.dg_sidedness = SIDES_ALT;
    g.dg_cylinders = 40;
    g.dg_heads = heads;
    g.dg_sectors = 9;
    g.dg_secbase = 1;
    g.dg_secsize = 512;
    g.dg_datarate = RATE_SD;
    g.dg_fm = RECMODE_MFM;
    g.dg_rwgap = 0x2A;
    g.dg_fmtgap = 0x52;
    // Each track must be formatted before the write below, since a new container has no sectors
    // yet.
    for (dsk_pcyl_t cylinder = 0; cylinder < 40; ++cylinder) {
        for (dsk_phead_t head = 0; head < heads; ++head) {
            ASSERT_EQ(dsk_apform(driver, &g, cylinder, head, 0xE5), DSK_ERR_OK);
        }
    }
    std::string sector(512, 'D');
    ASSERT_EQ(dsk_lwrite(driver, &g, sector.data(), 9), DSK_ERR_OK);
    ASSERT_EQ(dsk_close(&driver), DSK_ERR_OK);
}

// A container is read and written with the geometry its own tracks give
// (data rate and recording mode included), not only the format's sizes.
// Each is recognised by its first bytes (none is taken for a raw image), and
// one with two sides has them, whatever its boot sector says.
TEST_F(DiskImageTest, AContainerIsReadAndWrittenWithItsOwnGeometry) {
    const struct {
        const char* type;
        dsk_phead_t heads;
    } cases[] = {{"dsk", 1}, {"edsk", 1}, {"imd", 1}, {"ldbs", 1}, {"dsk", 2}, {"imd", 2}};
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " with sides: " + std::to_string(c.heads));
        // The running number gives each case its own file, as "dsk" and "imd" both occur twice.
        std::string path = root_ + "/disk" + std::to_string(++made) + "." + c.type;
        make_container(path, c.type, c.heads);
        std::string error;
        // The first number counts the tracks of both sides together, so a two-sided disk has 80.
        ASSERT_TRUE(disk_image_open(path, DiskGeometry{40 * c.heads, 9, 512}, false, 0, &first_, &error))
            << error;
        std::string sector(512, '\0');
        ASSERT_TRUE(disk_image_read(&first_, 9, reinterpret_cast<uint8_t*>(sector.data())));
        EXPECT_EQ(sector, std::string(512, 'D'));
        std::string written(512, 'W');
        // Sector 17 is the last of the second track, which holds 9 to 17. The buffer still
        // contains 'D' from the first read, so a read that delivered nothing would fail the
        // comparison.
        ASSERT_TRUE(disk_image_write(&first_, 17, reinterpret_cast<const uint8_t*>(written.data())));
        ASSERT_TRUE(disk_image_read(&first_, 17, reinterpret_cast<uint8_t*>(sector.data())));
        EXPECT_EQ(sector, written);
        disk_image_close(&first_);
    }
}

}  // namespace
