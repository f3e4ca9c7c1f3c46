// Drive functions 13, 14, 24-29, 31, 32, 37 and the shared drive switch.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bdos/bdos.h"
#include "bdos/bdos_records.h"
#include "bdos/fcb_name.h"
#include "host/current_directory.h"
#include "console/streams.h"
#include "machine/machine.h"

namespace fs = std::filesystem;

namespace {

std::string process_dir() {
    std::string path;
    host_get_current_directory(&path);
    return path;
}

// The current drive's directory: the one its file calls work in.
std::string current_dir(const Drives& drives) { return drives.drive[drives.current].path; }

// Four drive directories under a fresh temporary directory; the process
// starts in drive A's, as after a cold boot.
class DrivesTest : public ::testing::Test, protected BdosRecords {
protected:
    void SetUp() override {
        saved_cwd_ = process_dir();
        char pattern[] = "/tmp/cpmhost_drives_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // E: to P: exist only when mapped.
        for (int drive = 0; drive < STANDARD_DRIVES; ++drive) {
            std::string path = root_ + "/" + char('a' + drive);
            fs::create_directory(path);
            bdos.drives.drive[drive].path = path;
        }
        ASSERT_TRUE(host_set_current_directory(bdos.drives.drive[0].path.c_str()));
        drive_a_at_start_ = process_dir();
    }
    void TearDown() override {
        // No drive's call ever moves the process.
        EXPECT_EQ(process_dir(), drive_a_at_start_);
        std::error_code gone;  // a test may have removed a drive's directory
        for (int drive = 0; drive < DRIVE_COUNT; ++drive)
            fs::permissions(drive_dir(drive), fs::perms::owner_all, fs::perm_options::add, gone);
        host_set_current_directory(saved_cwd_.c_str());
        fs::remove_all(root_);
    }
    std::string drive_dir(int drive) const { return root_ + "/" + char('a' + drive); }

    std::string saved_cwd_;
    std::string drive_a_at_start_;
    std::string root_;
};

TEST_F(DrivesTest, ReadOnlyVectorFollowsProtectResetAndTheHost) {
    EXPECT_EQ(bdos_call(bdos, 29, 0), 0);
    bdos_call(bdos, 14, 2);  // C:
    EXPECT_EQ(bdos_call(bdos, 28, 0), 0);
    EXPECT_EQ(bdos_call(bdos, 29, 0), 0x0004);
    bdos_call(bdos, 14, 0);
    bdos_call(bdos, 28, 0);
    EXPECT_EQ(bdos_call(bdos, 29, 0), 0x0005);
    EXPECT_EQ(bdos_call(bdos, 37, 0x0004), 0);
    EXPECT_EQ(bdos_call(bdos, 29, 0), 0x0001);
    EXPECT_EQ(bdos_call(bdos, 13, 0), 0);
    EXPECT_EQ(bdos_call(bdos, 29, 0), 0);
}

TEST_F(DrivesTest, ADriveWhoseDirectoryTakesNoFilesIsReadOnly) {
    // No write permission for the owner (root may still write, so the bit decides).
    fs::permissions(drive_dir(3), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::remove(drive_dir(1));  // a drive whose directory is gone takes no files either
    EXPECT_EQ(bdos_call(bdos, 29, 0), 0x000A);
    // The current drive's directory is the process's own: D: current still shows.
    bdos_call(bdos, 14, 3);
    EXPECT_EQ(bdos_call(bdos, 29, 0), 0x000A);
    // Neither a disk reset nor a drive reset makes the host directory writable.
    bdos_call(bdos, 13, 0);
    bdos_call(bdos, 37, 0x000F);
    EXPECT_EQ(bdos_call(bdos, 29, 0), 0x000A);
    fs::permissions(drive_dir(3), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(bdos_call(bdos, 29, 0), 0x0002);
}

TEST_F(DrivesTest, SelectingADriveLogsItIn) {
    EXPECT_EQ(bdos_call(bdos, 24, 0), 0x0001);
    bdos_call(bdos, 14, 1);
    EXPECT_EQ(bdos_call(bdos, 24, 0), 0x0003);
    bdos_call(bdos, 14, 9);  // no drive J:: nothing logged in
    EXPECT_EQ(bdos_call(bdos, 24, 0), 0x0003);
    EXPECT_EQ(bdos_call(bdos, 37, 0x0001), 0);
    EXPECT_EQ(bdos_call(bdos, 24, 0), 0x0002);
    // Reset drive clears only the given bits of the read-only vector.
    bdos_call(bdos, 28, 0);
    bdos_call(bdos, 37, 0x0001);
    EXPECT_EQ(bdos_call(bdos, 29, 0), 0x0002);
    // and neither changes the current drive or directory.
    EXPECT_EQ(bdos_call(bdos, 25, 0), 1);
    EXPECT_EQ(current_dir(bdos.drives), drive_dir(1));
    // A disk reset logs out everything but A:, which it selects.
    EXPECT_EQ(bdos_call(bdos, 13, 0), 0);
    EXPECT_EQ(bdos_call(bdos, 24, 0), 0x0001);
}

// The byte at 0x0004 is the command processor's: a program's select, reset
// and user number change the BDOS's own drive and user, not it.
TEST_F(DrivesTest, SelectResetAndUserLeaveTheCommandProcessorsByte) {
    ram[DRIVE_USER_ADDR] = 0x51;  // user 5, drive B:
    EXPECT_EQ(bdos_call(bdos, 14, 3), 0);
    EXPECT_EQ(bdos_call(bdos, 25, 0), 3);
    EXPECT_EQ(current_dir(bdos.drives), drive_dir(3));
    EXPECT_EQ(bdos_call(bdos, 32, 7), 0);
    EXPECT_EQ(bdos_call(bdos, 32, 0xFF), 7);
    EXPECT_EQ(bdos_call(bdos, 13, 0), 0);
    EXPECT_EQ(bdos_call(bdos, 25, 0), 0);
    EXPECT_EQ(ram[DRIVE_USER_ADDR], 0x51);
    // Nor does writing the byte move the BDOS.
    ram[DRIVE_USER_ADDR] = 0x02;
    EXPECT_EQ(bdos_call(bdos, 25, 0), 0);
    EXPECT_EQ(bdos_call(bdos, 32, 0xFF), 7);
    EXPECT_EQ(current_dir(bdos.drives), drive_dir(0));
}

// The drives above D: do not exist: selecting one is an error and changes nothing.
TEST_F(DrivesTest, DriveAboveDIsASelectError) {
    bdos_call(bdos, 14, 1);
    for (int de : {0x0004, 0x00FF, 0x0104, 0xFFFF}) {
        SCOPED_TRACE(de);
        EXPECT_EQ(bdos_call(bdos, 14, uint16_t(de)), 0xFF);
        EXPECT_EQ(bdos_call(bdos, 25, 0), 1);
        EXPECT_EQ(current_dir(bdos.drives), drive_dir(1));
    }
    EXPECT_EQ(select_drive(bdos.drives, 4), 0);
    EXPECT_EQ(select_drive(bdos.drives, 255), 0);
    EXPECT_EQ(select_drive(bdos.drives, 2), DPH_ADDR);
    EXPECT_EQ(current_dir(bdos.drives), drive_dir(2));
}

TEST_F(DrivesTest, FunctionFourteenUsesOnlyE) {
    // D = 1 does not make drive 0x101 out of E = 1.
    EXPECT_EQ(bdos_call(bdos, 14, 0x0101), 0);
    EXPECT_EQ(bdos_call(bdos, 25, 0), 1);
}

// A drive's directory is its own path, whichever drive is current: what the
// directory command changes stays with the drive that was current.
TEST_F(DrivesTest, DirectoryChangeStaysWithTheDriveThatWasCurrent) {
    fs::create_directory(drive_dir(1) + "/sub");
    bdos_call(bdos, 14, 1);
    bdos.drives.drive[1].path = drive_dir(1) + "/sub";
    bdos_call(bdos, 14, 0);
    EXPECT_EQ(current_dir(bdos.drives), drive_dir(0));
    bdos_call(bdos, 14, 1);
    EXPECT_EQ(current_dir(bdos.drives), drive_dir(1) + "/sub");
    // A file made now lands in the new directory.
    parse_fcb_name(&ram[DEFAULT_FCB], "NEW.TXT");
    ASSERT_EQ(bdos_call(bdos, 22, DEFAULT_FCB), 0);
    EXPECT_TRUE(fs::exists(drive_dir(1) + "/sub/NEW.TXT"));
    ram[DEFAULT_FCB + 14] |= 0x80;  // as an opened file, so that the close does not warn
    bdos_call(bdos, 16, DEFAULT_FCB);
}

// Selecting the current drive asks nothing of its directory: it succeeds
// even when the directory has gone.
TEST_F(DrivesTest, SelectingTheCurrentDriveDoesNothing) {
    ASSERT_EQ(bdos_call(bdos, 14, 3), 0);
    fs::remove(drive_dir(3));
    EXPECT_EQ(select_drive(bdos.drives, 3), DPH_ADDR);
    EXPECT_EQ(bdos_call(bdos, 25, 0), 3);
    EXPECT_EQ(current_dir(bdos.drives), drive_dir(3));
}

// A drive whose directory cannot be entered stays unselected: the drive, its
// directory and the other drive's remembered directory stay as they were.
TEST_F(DrivesTest, MissingDirectoryIsASelectError) {
    fs::remove(drive_dir(2));
    streams_capture_start();
    EXPECT_EQ(bdos_call(bdos, 14, 2), 0xFF);
    EXPECT_EQ(select_drive(bdos.drives, 2), 0);
    streams_capture_stop();
    EXPECT_EQ(bdos_call(bdos, 25, 0), 0);
    EXPECT_EQ(current_dir(bdos.drives), drive_dir(0));
    std::string message =
        "Drive C: directory " + drive_dir(2) + " cannot be entered; the drive stays as it was\n";
    EXPECT_EQ(streams_captured_err(), message + message);
    EXPECT_EQ(bdos_call(bdos, 14, 4), 0xFF);  // a drive above D: does not exist
    EXPECT_EQ(bdos_call(bdos, 25, 0), 0);
}

// Directory paths of any length, far beyond any fixed buffer.
TEST_F(DrivesTest, DirectoryPathsOfAnyLength) {
    std::string deep = drive_dir(1);
    while (deep.size() < 3000) {
        deep += "/" + std::string(200, 'd');
        ASSERT_TRUE(fs::create_directory(deep));
    }
    bdos.drives.drive[1].path = deep;
    EXPECT_EQ(bdos_call(bdos, 14, 1), 0);
    EXPECT_EQ(bdos_call(bdos, 25, 0), 1);
    EXPECT_EQ(bdos_call(bdos, 14, 0), 0);
    EXPECT_EQ(current_dir(bdos.drives), drive_dir(0));
    EXPECT_EQ(bdos.drives.drive[1].path, deep);
    EXPECT_EQ(bdos_call(bdos, 14, 1), 0);
    parse_fcb_name(&ram[DEFAULT_FCB], "DEEP.TXT");
    ASSERT_EQ(bdos_call(bdos, 22, DEFAULT_FCB), 0);
    EXPECT_TRUE(fs::exists(deep + "/DEEP.TXT"));
    ram[DEFAULT_FCB + 14] |= 0x80;  // as an opened file, so that the close does not warn
    bdos_call(bdos, 16, DEFAULT_FCB);
}

TEST_F(DrivesTest, WriteProtectMarksTheCurrentDrive) {
    bdos.drives.readonly_vector = 0;
    ram[DRIVE_USER_ADDR] = 0x0F;  // a program wrote drive P: into 0x0004: not the BDOS's drive
    bdos_call(bdos, 14, 2);
    bdos_call(bdos, 28, 0);
    EXPECT_EQ(bdos.drives.readonly_vector, 0x0004);
}

TEST_F(DrivesTest, ResetDiskSelectsAAndKeepsTheDma) {
    bdos_call(bdos, 14, 2);
    bdos_call(bdos, 26, 0x1234);
    EXPECT_EQ(bdos_call(bdos, 13, 0), 0);
    EXPECT_EQ(bdos_call(bdos, 25, 0), 0);
    EXPECT_EQ(current_dir(bdos.drives), drive_dir(0));
    EXPECT_EQ(machine.dma_address, 0x1234);
    EXPECT_EQ(bdos.drives.dma, 0x1234);
}

TEST_F(DrivesTest, SetDmaAloneLeavesTheBdosCopy) {
    set_dma(machine, 0x4000);
    EXPECT_EQ(machine.dma_address, 0x4000);
    EXPECT_EQ(bdos.drives.dma, DEFAULT_DMA);
    bdos_call(bdos, 26, 0x2000);
    EXPECT_EQ(machine.dma_address, 0x2000);
    EXPECT_EQ(bdos.drives.dma, 0x2000);
}

TEST_F(DrivesTest, UserCodeKeepsLowFiveBitsOfEAndTheDrive) {
    bdos_call(bdos, 14, 2);
    EXPECT_EQ(bdos_call(bdos, 32, 0x33), 0);
    EXPECT_EQ(bdos_call(bdos, 32, 0xFF), 0x13);
    EXPECT_EQ(bdos_call(bdos, 32, 0x03), 0);
    EXPECT_EQ(bdos_call(bdos, 32, 0xFF), 3);
    EXPECT_EQ(bdos_call(bdos, 25, 0), 2);
    // D does not matter: E = 0xFF reports even when D is not 0.
    EXPECT_EQ(bdos_call(bdos, 32, 0x12FF), 3);
}

TEST_F(DrivesTest, FixedAddresses) {
    bdos_call(bdos, 14, 3);
    EXPECT_EQ(bdos_call(bdos, 27, 0), ALV_ADDR);
    EXPECT_EQ(bdos_call(bdos, 31, 0), DPB_ADDR);
}

TEST_F(DrivesTest, TraceLines) {
    machine.bdos_trace = 1;
    streams_capture_start();
    bdos_call(bdos, 13, 0);
    bdos_call(bdos, 14, 0x0102);
    bdos_call(bdos, 37, 0x0003);
    bdos_call(bdos, 25, 0);
    streams_capture_stop();
    EXPECT_EQ(streams_captured_err(), "BDOS: reset disks\nBDOS: select disk 102\nBDOS: reset drive 0003\n");
    machine.bdos_trace = 0;
    streams_capture_start();
    bdos_call(bdos, 13, 0);
    streams_capture_stop();
    EXPECT_EQ(streams_captured_err(), "");
}

}  // namespace
