// The disk a drive shows to programs: the disk parameter block (31), the
// allocation vector (27) and the extents, record counts and blocks of the
// directory entries that search (17, 18) delivers, all agreeing with each
// other and with the host's free space.
#include <sys/statvfs.h>

#include <array>
#include <optional>
#include <set>
#include <vector>

#include "bdos/disk_map.h"
#include "bdos/file_fixture.h"
#include "small_disk.h"

namespace files_test {
namespace {

using Entry = std::array<uint8_t, 32>;

// The DPB's fields, read from memory as a program reads them.
struct Dpb {
    unsigned spt, bsh, blm, exm, dsm, drm, al0, al1, cks, off;
};

Dpb read_dpb(const uint8_t* ram, uint16_t at) {
    auto word = [ram, at](int offset) { return unsigned(ram[at + offset] | ram[at + offset + 1] << 8); };
    return {word(0), ram[at + 2], ram[at + 3],  ram[at + 4], word(5),
            word(7), ram[at + 9], ram[at + 10], word(11),    word(13)};
}

bool block_in_use(const uint8_t* ram, uint16_t alv, unsigned block) {
    return (ram[alv + block / 8] & (0x80 >> (block % 8))) != 0;
}

uint64_t host_free_bytes(const std::string& dir) {
    struct statvfs fs;
    if (statvfs(dir.c_str(), &fs) != 0) return 0;
    return uint64_t(fs.f_bavail) * fs.f_frsize;
}

class DiskTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        write_disk_parameters(bdos.drives);
    }

    // Every entry the search delivers for the FCB at FCB_AT.
    std::vector<Entry> entries() {
        std::vector<Entry> found;
        for (uint16_t r = bdos_call(bdos, 17, FCB_AT); r == 0 && found.size() < 1000;
             r = bdos_call(bdos, 18, FCB_AT)) {
            Entry entry;
            for (int i = 0; i < 32; ++i) entry[i] = ram[uint16_t(machine.dma_address + i)];
            found.push_back(entry);
        }
        return found;
    }
    std::vector<Entry> every_extent(const char* pattern) {
        set_fcb(FCB_AT, pattern);
        ram[FCB_AT + FCB_EX] = '?';
        return entries();
    }
    void make_file(const std::string& name, uintmax_t size, int drive = 0) {
        write_host_file(path(name, drive), "");
        fs::resize_file(path(name, drive), size);
    }
};

// The blocks an entry names, as 16-bit numbers (the disk has more than 256).
std::vector<unsigned> blocks_of(const Entry& entry) {
    std::vector<unsigned> blocks;
    for (int slot = 0; slot < 8; ++slot) {
        unsigned block = unsigned(entry[16 + 2 * slot] | entry[17 + 2 * slot] << 8);
        if (block != 0) blocks.push_back(block);
    }
    return blocks;
}

TEST_F(DiskTest, ParameterBlockDescribesOneConsistentDisk) {
    Dpb dpb = read_dpb(ram, bdos_call(bdos, 31, 0));
    unsigned block_size = 128u << dpb.bsh;
    EXPECT_EQ(dpb.blm, (1u << dpb.bsh) - 1);
    // More than 256 blocks: eight 16-bit block numbers an entry, so an entry
    // spans block_size * 8 bytes, EXM + 1 extents of 16 KB.
    EXPECT_GT(dpb.dsm, 255u);
    EXPECT_EQ((dpb.exm + 1) * 16384, block_size * 8);
    // The directory blocks of AL0/AL1 hold exactly DRM + 1 entries of 32 bytes.
    unsigned dir_blocks = unsigned(__builtin_popcount(dpb.al0 << 8 | dpb.al1));
    EXPECT_EQ(dir_blocks * block_size / 32, dpb.drm + 1);
    EXPECT_EQ(dpb.al0 << 8 | dpb.al1, (0xFFFFu << (16 - dir_blocks)) & 0xFFFF);  // from the top bit
    // 8 MB, the most a CP/M 2.2 drive holds, and the allocation vector of
    // DSM + 1 bits fits below the command buffer without touching the DPB,
    // the DPH or the directory buffer.
    EXPECT_EQ(uint64_t(dpb.dsm + 1) * block_size, 8u << 20);
    uint16_t alv = bdos_call(bdos, 27, 0);
    EXPECT_LE(alv + (dpb.dsm + 1) / 8, CMD_BUFFER);
    EXPECT_TRUE(alv >= DIRBUF_ADDR + 128 || alv + (dpb.dsm + 1) / 8 <= DPH_ADDR);
    EXPECT_EQ(ram[DPH_ADDR + 14] | ram[DPH_ADDR + 15] << 8, alv);
    EXPECT_EQ(dpb.cks, 0u);
    EXPECT_EQ(dpb.off, 0u);
    EXPECT_GT(dpb.spt, 0u);
}

TEST_F(DiskTest, EveryExtentOfAFileWithItsRecordsAndBlocks) {
    struct Extent {
        uint8_t ex, s2, rc;
        size_t blocks;
    };
    struct Case {
        uintmax_t size;
        std::vector<Extent> extents;
    };
    std::vector<Extent> big;  // 300,000 bytes: 2,344 records, nine full entries and 40 records
    for (uint8_t k = 0; k < 9; ++k) big.push_back({uint8_t(2 * k + 1), 0, 128, 8});
    big.push_back({18, 0, 40, 2});
    for (const Case& c : std::vector<Case>{
             {0, {{0, 0, 0, 0}}},
             {100, {{0, 0, 1, 1}}},  // a short last record counts
             {4096, {{0, 0, 32, 1}}},
             {4097, {{0, 0, 33, 2}}},
             {16384, {{0, 0, 128, 4}}},
             {16385, {{1, 0, 1, 5}}},
             {32768, {{1, 0, 128, 8}}},
             {32769, {{1, 0, 128, 8}, {2, 0, 1, 1}}},
             {300000, big},
         }) {
        SCOPED_TRACE(c.size);
        make_file("F.DAT", c.size);
        std::vector<Entry> found = every_extent("F.DAT");
        ASSERT_EQ(found.size(), c.extents.size());
        unsigned next_block = 8;  // the first block after the directory
        for (size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(fcb_name_bytes(DEFAULT_DMA), "F       DAT");
            EXPECT_EQ(found[i][12], c.extents[i].ex);
            EXPECT_EQ(found[i][13], 0);
            EXPECT_EQ(found[i][14], c.extents[i].s2);
            EXPECT_EQ(found[i][15], c.extents[i].rc);
            std::vector<unsigned> blocks = blocks_of(found[i]);
            ASSERT_EQ(blocks.size(), c.extents[i].blocks);
            for (unsigned block : blocks) EXPECT_EQ(block, next_block++);
        }
        fs::remove(path("F.DAT"));
    }
}

TEST_F(DiskTest, TheLargestFileEndsInModuleFifteenAndALargerOneIsCut) {
    for (uintmax_t size : {uintmax_t(8) << 20, uintmax_t(9) << 20}) {
        SCOPED_TRACE(size);
        make_file("HUGE.DAT", size);
        std::vector<Entry> found = every_extent("HUGE.DAT");
        ASSERT_EQ(found.size(), 256u);
        EXPECT_EQ(found[15][12], 31);  // module 0 ends with extent 31
        EXPECT_EQ(found[15][14], 0);
        EXPECT_EQ(found[16][12], 1);  // and module 1 goes on with extents 0 and 1
        EXPECT_EQ(found[16][14], 1);
        EXPECT_EQ(found.back()[12], 31);
        EXPECT_EQ(found.back()[14], 15);
        EXPECT_EQ(found.back()[15], 128);
        // More blocks than the disk has: every one still names a block of it.
        for (const Entry& entry : found) {
            for (unsigned block : blocks_of(entry)) {
                EXPECT_GE(block, 8u);
                EXPECT_LE(block, 2047u);
            }
        }
        // and the disk is full.
        uint16_t alv = bdos_call(bdos, 27, 0);
        for (unsigned block = 0; block < 2048; ++block) ASSERT_TRUE(block_in_use(ram, alv, block)) << block;
    }
}

TEST_F(DiskTest, PlainSearchDeliversTheEntryOfTheFcbsExtent) {
    make_file("BIG.DAT", 300000);
    make_file("SMALL.DAT", 100);
    struct Case {
        uint8_t ex;
        uint8_t delivered_ex;
    };
    // Entries hold extents 0-1, 2-3, ... 16-17 and 18; one past the file
    // delivers the last entry, so that the file is still found.
    for (const Case& c : std::vector<Case>{{0, 1}, {1, 1}, {2, 3}, {5, 5}, {17, 17}, {18, 18}, {25, 18}}) {
        SCOPED_TRACE(int(c.ex));
        set_fcb(FCB_AT, "BIG.DAT");
        ram[FCB_AT + FCB_EX] = c.ex;
        std::vector<Entry> found = entries();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0][12], c.delivered_ex);
    }
    // A directory listing's search (extent 0) shows each file once.
    set_fcb(FCB_AT, "*.DAT");
    std::vector<Entry> listing = entries();
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing[0][12], 1);
    EXPECT_EQ(listing[1][12], 0);
    EXPECT_EQ(listing[1][15], 1);
    // A '?' drive byte asks for every entry of every file too.
    ram[FCB_AT] = '?';
    EXPECT_EQ(entries().size(), 11u);
}

// Open finds the extents the file has, two to a directory entry, and no
// further, so a program that opens extent after extent to add up the size
// stops; delete and file size find the file whatever extent the FCB is at.
TEST_F(DiskTest, OpenStopsPastTheLastEntryWhileDeleteAndFileSizeFindTheFile) {
    make_file("A.DAT", 40000);  // 313 records: extents 0 and 1 full, 2 with 57, in two entries
    const int record_counts[] = {128, 128, 57, 0};
    for (uint8_t ex = 0; ex < 4; ++ex) {
        set_fcb(FCB_AT, "A.DAT");
        ram[FCB_AT + FCB_EX] = ex;
        ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0) << int(ex);
        EXPECT_EQ(ram[FCB_AT + FCB_RC], record_counts[ex]) << int(ex);
        EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    }
    set_fcb(FCB_AT, "A.DAT");
    ram[FCB_AT + FCB_EX] = 4;
    EXPECT_EQ(bdos_call(bdos, 15, FCB_AT), 0xFF);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
    ram[FCB_AT + FCB_EX] = 7;
    EXPECT_EQ(bdos_call(bdos, 35, FCB_AT), 0);
    EXPECT_EQ(ram[FCB_AT + FCB_R0] + 256 * ram[FCB_AT + FCB_R1], 313);
    EXPECT_EQ(bdos_call(bdos, 19, FCB_AT), 0);
    EXPECT_FALSE(fs::exists(path("A.DAT")));
}

TEST_F(DiskTest, DeleteWithEveryExtentRemovesEachFileOnce) {
    for (uint8_t drive_byte : {uint8_t(0), uint8_t('?')}) {
        SCOPED_TRACE(int(drive_byte));
        make_file("A.DAT", 100000);  // four entries
        make_file("B.DAT", 40000);   // two
        make_file("C.TXT", 100);
        set_fcb(FCB_AT, "*.DAT");
        ram[FCB_AT] = drive_byte;
        ram[FCB_AT + FCB_EX] = '?';
        EXPECT_EQ(bdos_call(bdos, 19, FCB_AT), 0);
        EXPECT_FALSE(fs::exists(path("A.DAT")));
        EXPECT_FALSE(fs::exists(path("B.DAT")));
        EXPECT_TRUE(fs::exists(path("C.TXT")));
    }
}

TEST_F(DiskTest, AFileRemovedDuringAnEveryExtentSearchShowsNoMoreEntries) {
    make_file("A.DAT", 100000);
    make_file("B.DAT", 100);
    set_fcb(FCB_AT, "*.DAT");
    ram[FCB_AT + FCB_EX] = '?';
    ASSERT_EQ(bdos_call(bdos, 17, FCB_AT), 0);
    fs::remove(path("A.DAT"));
    ASSERT_EQ(bdos_call(bdos, 18, FCB_AT), 0);
    EXPECT_EQ(fcb_name_bytes(DEFAULT_DMA), "B       DAT");
    EXPECT_EQ(bdos_call(bdos, 18, FCB_AT), 0xFF);
}

TEST_F(DiskTest, TheBdosOwnLookupLeavesAnEveryExtentSearchGoing) {
    make_file("A.DAT", 40000);  // two entries
    make_file("B.DAT", 100);
    std::vector<Entry> found = every_extent("*.DAT");
    ASSERT_EQ(found.size(), 3u);
    // The BDOS's own lookup for an open on another FCB leaves the program's
    // search where it was, pending extents included.
    every_extent("*.DAT");
    ASSERT_EQ(bdos_call(bdos, 17, FCB_AT), 0);
    set_fcb(OTHER_FCB, "B.DAT");
    ASSERT_EQ(bdos_call(bdos, 15, OTHER_FCB), 0);
    ASSERT_EQ(bdos_call(bdos, 18, FCB_AT), 0);
    EXPECT_EQ(fcb_name_bytes(DEFAULT_DMA), "A       DAT");
    EXPECT_EQ(ram[DEFAULT_DMA + FCB_EX], 2);  // its second entry
    ASSERT_EQ(bdos_call(bdos, 18, FCB_AT), 0);
    EXPECT_EQ(fcb_name_bytes(DEFAULT_DMA), "B       DAT");
    EXPECT_EQ(bdos_call(bdos, 18, FCB_AT), 0xFF);
}

TEST_F(DiskTest, AllocationVectorMarksTheDirectoryAndEveryFilesBlocks) {
    make_file("A.COM", 5000);                // 2 blocks
    make_file("B.TXT", 40000);               // 10 blocks
    make_file("C.DAT", 0);                   // none
    make_file("D.DAT", 128);                 // 1
    make_file("NOT-CPM-NAME.TEXT", 100000);  // not on the CP/M disk
    make_file("b.txt", 100000);              // nor is a case variant of B.TXT: that name is B.TXT's
    fs::create_directory(path("SUB"));
    std::vector<Entry> found = every_extent("*.*");
    std::set<unsigned> named;
    size_t block_count = 0;
    for (const Entry& entry : found) {
        for (unsigned block : blocks_of(entry)) {
            named.insert(block);
            ++block_count;
        }
    }
    EXPECT_EQ(block_count, 13u);
    EXPECT_EQ(named.size(), block_count);  // no block belongs to two entries

    uint16_t alv = bdos_call(bdos, 27, 0);
    for (unsigned block = 0; block < 8; ++block) EXPECT_TRUE(block_in_use(ram, alv, block)) << block;
    for (unsigned block : named) EXPECT_TRUE(block_in_use(ram, alv, block)) << block;
    unsigned free_blocks = 0;
    for (unsigned block = 0; block < 2048; ++block) {
        if (!block_in_use(ram, alv, block)) {
            ++free_blocks;
            EXPECT_EQ(named.count(block), 0u) << block;
        }
    }
    // Free: what the host has room for, at most what the 8 MB disk has left.
    uint64_t host_blocks = host_free_bytes(drive_dir(0)) / 4096;
    EXPECT_EQ(free_blocks, std::min<uint64_t>(host_blocks, 2048 - 8 - 13));
    // The vector is 256 bytes and nothing after it is written.
    EXPECT_EQ(ram[alv + 256], 0);
}

TEST_F(DiskTest, AllocationVectorIsTheCurrentDrives) {
    make_file("A.DAT", 40960, 1);  // 10 blocks on B:
    uint16_t alv = bdos_call(bdos, 27, 0);
    EXPECT_EQ(ram[alv + 1], 0x00);  // A: is empty: blocks 8 to 15 free
    bdos_call(bdos, 14, 1);
    ASSERT_EQ(bdos_call(bdos, 27, 0), alv);
    EXPECT_EQ(ram[alv + 1], 0xFF);
    EXPECT_EQ(ram[alv + 2], 0xC0);
}

// A small file system of its own on drive B:, where the host has less room
// than the disk describes.
class SmallFileSystem : public DiskTest {
protected:
    void SetUp() override {
        DiskTest::SetUp();
        small_.emplace(drive_dir(1), "1m");
        if (!small_->mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    void TearDown() override {
        host_set_current_directory(drive_dir(0).c_str());
        small_.reset();
        DiskTest::TearDown();
    }
    unsigned free_blocks_on_b() {
        bdos_call(bdos, 14, 1);
        uint16_t alv = bdos_call(bdos, 27, 0);
        unsigned free_blocks = 0;
        for (unsigned block = 0; block < 2048; ++block) free_blocks += block_in_use(ram, alv, block) ? 0 : 1;
        bdos_call(bdos, 14, 0);
        return free_blocks;
    }
    std::optional<SmallDisk> small_;
};

TEST_F(SmallFileSystem, FreeSpaceIsTheHostsAndFollowsItsFiles) {
    make_file("A.DAT", 100000, 1);  // 25 blocks
    write_host_file(path("B.DAT", 1), std::string(100000, 'x'));
    unsigned host_blocks = unsigned(host_free_bytes(drive_dir(1)) / 4096);
    ASSERT_LT(host_blocks, 256u);
    EXPECT_EQ(free_blocks_on_b(), host_blocks);
    // The free blocks follow the files' blocks; the rest of the disk, which
    // the host has no room for, shows as in use.
    bdos_call(bdos, 14, 1);
    uint16_t alv = bdos_call(bdos, 27, 0);
    unsigned first_free = 8 + 25 + 25;
    EXPECT_TRUE(block_in_use(ram, alv, first_free - 1));
    for (unsigned block = first_free; block < first_free + host_blocks; ++block)
        EXPECT_FALSE(block_in_use(ram, alv, block)) << block;
    EXPECT_TRUE(block_in_use(ram, alv, first_free + host_blocks));
    EXPECT_TRUE(block_in_use(ram, alv, 2047));

    // A file written through the BDOS takes its room from the host's.
    bdos_call(bdos, 14, 0);
    set_fcb(FCB_AT, "B:NEW.DAT");
    ASSERT_EQ(bdos_call(bdos, 22, FCB_AT), 0);
    for (int record = 0; record < 64; ++record) ASSERT_EQ(bdos_call(bdos, 21, FCB_AT), 0);
    streams_capture_start();  // the close of a made file warns on the error stream
    ASSERT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    streams_capture_stop();
    EXPECT_EQ(free_blocks_on_b(), host_blocks - 2);
}

}  // namespace
}  // namespace files_test
