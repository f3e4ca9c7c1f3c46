// A status tool run by the real binary (DISKSTAT.COM, which works as a CP/M
// 2.2 status tool does): each file's records, kilobytes and extents from the
// directory entries, the drive's free space from the allocation vector and
// the disk parameter block.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <string>
#include <vector>

#include "e2e/run_cpmhost.h"
#include "small_disk.h"

namespace {

using cpmhost_test::RunResult;
using cpmhost_test::ScratchDisk;
using cpmhost_test::run_script;

struct KnownFile {
    std::string name;
    size_t size;
};

// The line the tool prints for a file: records (a short last one counts),
// kilobytes in whole 4 KB blocks, directory entries of 256 records.
std::string file_line(const std::string& name, size_t size, const char* access = "R/W", char drive = 'A') {
    size_t records = (size + 127) / 128;
    size_t kilobytes = (records + 31) / 32 * 4;
    size_t extents = records == 0 ? 1 : (records + 255) / 256;
    return std::to_string(records) + " " + std::to_string(kilobytes) + "k " + std::to_string(extents) + " " +
           access + " " + drive + ":" + name + "\r\n";
}

size_t blocks_of(size_t size) { return ((size + 127) / 128 + 31) / 32; }

uint64_t host_free_blocks(const std::string& dir) {
    struct statvfs fs;
    if (statvfs(dir.c_str(), &fs) != 0) return 0;
    return uint64_t(fs.f_bavail) * fs.f_frsize / 4096;
}

// clang-format off
const std::vector<KnownFile> KNOWN = {
    {"EMPTY.DAT", 0}, {"ONE.TXT", 100}, {"BLOCK.DAT", 4096}, {"EXTENT.DAT", 16385}, {"TWO.DAT", 40000},
    {"BIG.DAT", 300000},
};
// clang-format on

// Writes the known files with real bytes, so that they take host space.
size_t write_known_files(const ScratchDisk& disk) {
    size_t blocks = 0;
    for (const KnownFile& file : KNOWN) {
        disk.write(file.name, std::string(file.size, 'x'));
        blocks += blocks_of(file.size);
    }
    return blocks;
}

std::string diskstat_output(const ScratchDisk& disk, const std::string& command = "diskstat") {
    RunResult run = run_script(disk, command + "\n");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

TEST(StatusTool, ShowsEveryFilesSizeAndTheFreeSpace) {
    ScratchDisk disk;
    disk.add_program("DISKSTAT");
    size_t blocks = write_known_files(disk) + blocks_of(disk.read("DISKSTAT.COM").size());
    disk.write("LOCKED.TXT", std::string(1000, 'y'));
    std::filesystem::permissions(disk.file("LOCKED.TXT"), std::filesystem::perms::owner_read);
    blocks += blocks_of(1000);
    disk.write("not-a-cpm-name.text", std::string(100000, 'z'));  // not on the CP/M disk
    std::string out = diskstat_output(disk);

    for (const KnownFile& file : KNOWN)
        EXPECT_NE(out.find(file_line(file.name, file.size)), std::string::npos) << file.name << "\n" << out;
    EXPECT_NE(out.find(file_line("LOCKED.TXT", 1000, "R/O")), std::string::npos) << out;
    EXPECT_EQ(out.find("not-a-cpm"), std::string::npos) << out;
    EXPECT_EQ(out.find("NOT-A-CPM"), std::string::npos) << out;
    EXPECT_NE(out.find("8192: Kilobyte Drive Capacity\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("1024: 32 Byte Directory Entries\r\n"), std::string::npos) << out;

    // The 8 MB disk less its directory and the files, when the host has that
    // much room (it has, on any ordinary file system).
    uint64_t disk_free = 2048 - 8 - blocks;
    if (host_free_blocks(disk.path()) < disk_free + 64) GTEST_SKIP() << "the host has less than 8 MB free";
    std::string free_k = std::to_string(disk_free * 4) + "k\r\n";
    EXPECT_NE(out.find("A: R/W, Space: " + free_k), std::string::npos) << out;
    EXPECT_NE(out.find("Bytes Remaining On A: " + free_k), std::string::npos) << out;
}

TEST(StatusTool, APatternAndADriveSelectTheFiles) {
    ScratchDisk disk;
    disk.add_program("DISKSTAT");
    write_known_files(disk);
    std::string out = diskstat_output(disk, "dir big.dat\ndiskstat b:*.dat");
    // A directory listing searches for extent 0: a file of ten entries shows once.
    EXPECT_EQ(cpmhost_test::count_of(out, "A: BIG      DAT"), 1) << out;
    EXPECT_NE(out.find(file_line("BIG.DAT", 300000, "R/W", 'B')), std::string::npos) << out;
    EXPECT_EQ(out.find("ONE.TXT"), std::string::npos) << out;
    EXPECT_EQ(out.find("DISKSTAT.COM"), std::string::npos) << out;
    EXPECT_NE(out.find("Bytes Remaining On B: "), std::string::npos) << out;
}

// A small file system of its own, where the host's free space is less than
// the disk could hold: the tool shows exactly the host's figure.
TEST(StatusTool, FreeSpaceIsTheHostsOnASmallFileSystem) {
    ScratchDisk disk;
    SmallDisk small(disk.path(), "2m");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    disk.add_program("DISKSTAT");
    write_known_files(disk);
    std::string out = diskstat_output(disk);
    uint64_t host_blocks = host_free_blocks(disk.path());
    ASSERT_LT(host_blocks, 512u);
    std::string free_k = std::to_string(host_blocks * 4) + "k\r\n";
    EXPECT_NE(out.find("Bytes Remaining On A: " + free_k), std::string::npos) << out;
    EXPECT_NE(out.find(file_line("BIG.DAT", 300000)), std::string::npos) << out;
}

}  // namespace
