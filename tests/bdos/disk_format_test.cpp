// Disk formats from diskdefs text and the disk parameters CP/M 2.2 derives.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bdos/disk_format.h"

namespace {

// For ibm-3740, 75 tracks of 26 records after the 2 boot tracks make 243 whole blocks of 8
// records, so dsm is 242. Its 64 directory entries of 32 bytes fill 2 blocks, the two top bits of
// al0. In the second format 1024 entries fill 8 blocks of 4K, hence 0xFF.
TEST(DiskFormat, BuiltInFormatsGiveTheirDiskParameterBlocks) {
    const struct {
        const char* name;
        uint16_t spt;
        uint8_t bsh, blm, exm;
        uint16_t dsm, drm;
        uint8_t al0, al1;
        uint16_t off;
    } cases[] = {
        {"ibm-3740", 26, 3, 7, 0, 242, 63, 0xC0, 0x00, 2},
        {"8megAltairSIMH", 32, 5, 31, 1, 2041, 1023, 0xFF, 0x00, 6},
    };
    for (const auto& c : cases) {
        DiskFormat format;
        std::string error;
        // Built in: found with no diskdefs file at all.
        ASSERT_TRUE(disk_format_find(c.name, "/nonexistent/diskdefs", &format, &error)) << error;
        DiskParameters p = disk_format_parameters(format);
        EXPECT_EQ(p.spt, c.spt) << c.name;
        EXPECT_EQ(p.bsh, c.bsh) << c.name;
        EXPECT_EQ(p.blm, c.blm) << c.name;
        EXPECT_EQ(p.exm, c.exm) << c.name;
        EXPECT_EQ(p.dsm, c.dsm) << c.name;
        EXPECT_EQ(p.drm, c.drm) << c.name;
        EXPECT_EQ(p.al0, c.al0) << c.name;
        EXPECT_EQ(p.al1, c.al1) << c.name;
        // No directory check vector is set up, not even for the floppy format.
        EXPECT_EQ(p.cks, 0) << c.name;
        EXPECT_EQ(p.off, c.off) << c.name;
    }
}

// Each step adds 6 and wraps at 26, so 25 is followed by 5. After 21 the step lands on 1, which is
// already used, so the next free sector, 2, is taken.
TEST(DiskFormat, SkewSixIsTheStandardEightInchTranslation) {
    DiskFormat format;
    std::string error;
    ASSERT_TRUE(disk_format_find("ibm-3740", nullptr, &format, &error)) << error;
    const uint32_t standard[26] = {1, 7, 13, 19, 25, 5, 11, 17, 23, 3, 9,  15, 21,
                                   2, 8, 14, 20, 26, 6, 12, 18, 24, 4, 10, 16, 22};
    ASSERT_EQ(format.skew.size(), 26u);
    // The table in the format counts sectors from 0, the standard one from 1.
    for (int i = 0; i < 26; ++i) EXPECT_EQ(format.skew[i] + 1, standard[i]) << i;
}

// The wanted definition stands second, so the first must be passed over without leaving its values
// behind. The "os" line has to be accepted too.
TEST(DiskFormat, DefinitionsAreReadWithTheirCommentsAndSkewTables) {
    const char* text =
        "# two formats\n"
        "diskdef other\n  seclen 512\n  tracks 40\n  sectrk 9\n  blocksize 1024\n  maxdir 64\n  boottrk 1\nend\n"
        "diskdef mine   #= a comment after the name\n"
        "  seclen 256\n  tracks 35\n  sectrk 16\n  blocksize 1024\n  maxdir 64\n"
        "  skewtab 0,9,3,12,6,15,1,10,4,13,7,8,2,11,5,14\n  boottrk 3\n  os 2.2\nend\n";
    DiskFormat format;
    std::string error;
    ASSERT_TRUE(disk_format_parse(text, "mine", &format, &error)) << error;
    EXPECT_EQ(format.sector_size, 256u);
    EXPECT_EQ(format.tracks, 35u);
    EXPECT_EQ(format.boot_tracks, 3u);
    ASSERT_EQ(format.skew.size(), 16u);
    EXPECT_EQ(format.skew[1], 9u);
    EXPECT_EQ(format.skew[15], 14u);
    // spt counts records of 128 bytes, not host sectors: 16 sectors of 256 bytes make 32.
    EXPECT_EQ(disk_format_parameters(format).spt, 32);
    // The same format object is filled again, so the table from "mine" must be replaced: its entry
    // 8 was 4.
    ASSERT_TRUE(disk_format_parse(text, "other", &format, &error)) << error;
    EXPECT_EQ(format.skew[8], 8u) << "no skew: each sector in its place";
}

TEST(DiskFormat, FormatsCpmCannotUseAreRefusedWithTheReason) {
    // clang-format off
    const std::string good = "  seclen 128\n  tracks 77\n  sectrk 26\n  maxdir 64\n  boottrk 2\n";
    // Each body breaks one rule, and reason is a fragment the message must contain. With maxdir
    // 1024 the directory needs 32 blocks of 1K, but al0 and al1 have bits for 16. The last disk
    // has 8192 blocks of 1K; more than 256 blocks need two-byte numbers, and the 8 that fit an
    // entry then cover only 8K, less than one 16K extent.
    const struct {
        std::string body;
        const char* reason;
    } cases[] = {
        {good + "  blocksize 1000\n", "block size"},
        {good + "  blocksize 512\n", "block size"},
        {"  seclen 100\n  tracks 77\n  sectrk 26\n  blocksize 1024\n  maxdir 64\n", "sector size"},
        {"  seclen 128\n  tracks 77\n  sectrk 26\n  blocksize 1024\n  maxdir 1024\n", "16 blocks"},
        {good + "  blocksize 1024\n  offset 1000\n", "offset"},
        {good + "  blocksize 1024\n  skewtab 0,1,2\n", "skew"},
        {"  seclen 128\n  tracks 2\n  sectrk 26\n  blocksize 1024\n  maxdir 64\n  boottrk 2\n", "boot tracks"},
        {"  seclen 512\n  tracks 1024\n  sectrk 16\n  blocksize 1024\n  maxdir 64\n", "1K blocks"},
    };
    // clang-format on
    for (const auto& c : cases) {
        DiskFormat format;
        std::string error;
        EXPECT_FALSE(disk_format_parse("diskdef bad\n" + c.body + "end\n", "bad", &format, &error)) << c.body;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    DiskFormat format;
    std::string error;
    EXPECT_FALSE(disk_format_find("no-such-format", DISKDEFS_PATH, &format, &error));
    EXPECT_EQ(error, "unknown format no-such-format");
}

// Every definition cpmtools ships either gives a disk whose directory and
// data fit, or a reason.
TEST(DiskFormat, EveryInstalledDefinitionParsesOrSaysWhy) {
    std::ifstream in(DISKDEFS_PATH);
    if (!in) GTEST_SKIP() << "cpmtools is not installed";
    std::stringstream text;
    // The text is kept whole, because every name found below is looked up in all of it.
    text << in.rdbuf();
    std::istringstream lines(text.str());
    std::string line;
    int usable = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key, name;
        // Only lines that open a definition give a name; blank lines and parameter lines are
        // passed over.
        if (!(words >> key >> name) || key != "diskdef") continue;
        DiskFormat format;
        std::string error;
        if (disk_format_parse(text.str(), name, &format, &error)) {
            DiskParameters p = disk_format_parameters(format);
            EXPECT_GT(p.dsm, 0) << name;
            // A record holds 4 directory entries, so the right side is the number of entries the
            // whole disk could hold. The directory must stay below it to leave room for data: for
            // ibm-3740, 64 against 243 * 8 * 4 = 7776.
            EXPECT_LT(uint32_t(p.drm) + 1, (uint32_t(p.dsm) + 1) * (uint32_t(p.blm) + 1) * 4) << name;
            ++usable;
        } else {
            EXPECT_FALSE(error.empty()) << name;
        }
    }
    // Without this floor a parser that refused every definition with some message would pass.
    EXPECT_GT(usable, 100);
}

}  // namespace
