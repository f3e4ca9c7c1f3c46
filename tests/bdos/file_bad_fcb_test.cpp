// FCBs are program memory: any byte may be anything. None of them may crash
// the BDOS, reach host memory outside the 64 KB, or touch a host file outside
// the drive directories.
#include <random>
#include <set>

#include "bdos/file_fixture.h"

namespace files_test {
namespace {

class BadFcbTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        // A file beside the drive directories, which no FCB may reach.
        write_host_file(root_ + "/SECRET.TXT", "secret");
        write_host_file(path("FILE.DAT"), pattern_bytes(4 * 128));
    }
    // Everything under the temporary root, with sizes.
    std::set<std::string> outside_drives() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_)) {
            std::string name = entry.path().filename().string();
            if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'd' && entry.is_directory()) continue;
            names.insert(name + ":" + std::to_string(entry.is_regular_file() ? entry.file_size() : 0));
        }
        return names;
    }
};

// An FCB that names a file no open or make reached reads and writes nothing,
// whatever its bytes 16 to 31 hold; once opened it reaches its file whatever
// they hold, and no transfer or close writes them.
TEST_F(BadFcbTest, BytesSixteenToThirtyOneNeitherBindNorUnbind) {
    for (uint32_t garbage : {0u, 0xFFFFFFFFu, 1u, 0x12345678u}) {
        struct Call {
            uint8_t function;
            uint16_t result;
        };
        for (const Call& call : {Call{20, 1}, Call{21, 5}, Call{33, 1}, Call{34, 5}}) {
            set_fcb(FCB_AT, "FILE.DAT");
            set_fcb_d0_to_d3(FCB_AT, garbage);
            ram[FCB_AT + FCB_R0] = 0x21;
            ram[FCB_AT + FCB_R1] = 0x43;
            std::memset(&ram[DEFAULT_DMA], 0x66, 128);
            EXPECT_EQ(bdos_call(bdos, call.function, FCB_AT), call.result) << int(call.function);
            EXPECT_EQ(fcb_d0_to_d3(FCB_AT), garbage);
            EXPECT_EQ(ram[FCB_AT + FCB_R0], 0x21);
            EXPECT_EQ(ram[FCB_AT + FCB_R1], 0x43);
            EXPECT_EQ(ram[DEFAULT_DMA], 0x66);
        }
        EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
        streams_capture_start();
        EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
        streams_capture_stop();
        EXPECT_EQ(fcb_d0_to_d3(FCB_AT), garbage);
    }
    set_fcb(FCB_AT, "FILE.DAT");
    ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    for (uint16_t i = FCB_D0; i < FCB_CR; ++i) ram[FCB_AT + i] = uint8_t(0xA5 + i);
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(dma_bytes(128), pattern_bytes(128));
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    for (uint16_t i = FCB_D0; i < FCB_CR; ++i) EXPECT_EQ(ram[FCB_AT + i], uint8_t(0xA5 + i));
    EXPECT_EQ(read_host_file(path("FILE.DAT")), pattern_bytes(4 * 128));
}

// Search next goes on with the search whatever the FCB's bytes 16 to 19 hold:
// the search keeps its place in the BDOS, not in the FCB.
TEST_F(BadFcbTest, SearchNextIgnoresWhatBytesSixteenToNineteenHold) {
    write_host_file(path("GILE.DAT"), "");
    set_fcb(FCB_AT, "*.DAT");
    ASSERT_EQ(bdos_call(bdos, 17, FCB_AT), 0);
    EXPECT_EQ(fcb_name_bytes(DEFAULT_DMA), "FILE    DAT");
    set_fcb_d0_to_d3(FCB_AT, 0x12345678);
    ASSERT_EQ(bdos_call(bdos, 18, FCB_AT), 0);
    EXPECT_EQ(fcb_name_bytes(DEFAULT_DMA), "GILE    DAT");
    EXPECT_EQ(bdos_call(bdos, 18, FCB_AT), 0xFF);
    EXPECT_EQ(fcb_d0_to_d3(FCB_AT), 0x12345678u);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
}

// Name bytes that no host file name may come from, for every function that
// names a host file.
TEST_F(BadFcbTest, NamesThatCouldLeaveTheDirectoryAreRefused) {
    struct NameCase {
        const char* what;
        uint8_t bytes[11];
    };
    const NameCase cases[] = {
        {"dot dot", {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}},
        {"dot", {'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}},
        {"parent path", {'.', '.', '/', 'S', 'E', 'C', 'R', 'E', 'T', 'X', 'T'}},
        {"slash in type", {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', '/', 'S', 'E'}},
        {"absolute", {'/', 'T', 'M', 'P', '/', 'X', ' ', ' ', ' ', ' ', ' '}},
        {"NUL inside", {'F', 'I', 'L', 'E', 0, ' ', ' ', ' ', 'D', 'A', 'T'}},
        {"NUL first", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"control", {'F', 0x01, 'L', 'E', ' ', ' ', ' ', ' ', 'D', 'A', 'T'}},
        {"bit 7 over control", {'F', 0x8A, 'L', 'E', ' ', ' ', ' ', ' ', 'D', 'A', 'T'}},
        {"bit 7 over slash", {'.', '.', 0xAF, 'X', ' ', ' ', ' ', ' ', ' ', ' ', ' '}},
        {"DEL", {'F', 0x7F, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}},
        {"blank", {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}},
    };
    for (const NameCase& c : cases) {
        for (uint8_t dr : {uint8_t(0), uint8_t(1), uint8_t(5), uint8_t('?'), uint8_t(0xFF)}) {
            for (uint8_t function : {uint8_t(15), uint8_t(22), uint8_t(19), uint8_t(35), uint8_t(17)}) {
                set_fcb(FCB_AT, "");
                ram[FCB_AT] = dr;
                std::memcpy(&ram[FCB_AT + 1], c.bytes, 11);
                EXPECT_EQ(bdos_call(bdos, function, FCB_AT), 0xFF)
                    << c.what << ", function " << int(function);
                EXPECT_EQ(bdos_call(bdos, 25, 0), 0);
            }
        }
    }
    EXPECT_EQ(outside_drives(), (std::set<std::string>{"SECRET.TXT:6"}));
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
    EXPECT_EQ(read_host_file(path("FILE.DAT")), pattern_bytes(4 * 128));
}

TEST_F(BadFcbTest, AttributeBitsOnOrdinaryLettersNameTheFile) {
    set_fcb(FCB_AT, "FILE.DAT");
    for (int i = 1; i < 12; ++i) ram[FCB_AT + i] |= 0x80;
    EXPECT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(dma_bytes(128), pattern_bytes(128));
}

TEST_F(BadFcbTest, FcbRunningPastTheTopOfMemoryWraps) {
    const uint16_t at = 0xFFF0;  // bytes 16 to 35 lie at 0x0000 to 0x0013
    set_fcb(at, "WRAP.DAT");
    EXPECT_EQ(bdos_call(bdos, 22, at), 0);
    EXPECT_NE(fcb_open_file(bdos.drives, at), nullptr);
    ram[0x0011] = 3;  // r0
    ram[0x0012] = 0;  // r1
    std::memset(&ram[DEFAULT_DMA], 'w', 128);
    EXPECT_EQ(bdos_call(bdos, 34, at), 0);
    EXPECT_EQ(ram[0x0010], 3);  // cr, at the record
    EXPECT_EQ(bdos_call(bdos, 36, at), 0);
    EXPECT_EQ(ram[0x0011], 3);
    EXPECT_EQ(bdos_call(bdos, 35, at), 0);
    EXPECT_EQ(ram[0x0011], 4);
    streams_capture_start();
    EXPECT_EQ(bdos_call(bdos, 16, at), 0);
    streams_capture_stop();
    EXPECT_EQ(fs::file_size(path("WRAP.DAT")), 4u * 128);
    EXPECT_EQ(bdos_call(bdos, 15, at), 0);
    ram[0x0011] = 3;
    EXPECT_EQ(bdos_call(bdos, 33, at), 0);
    EXPECT_EQ(ram[DEFAULT_DMA + 127], 'w');
    EXPECT_EQ(bdos_call(bdos, 16, at), 0);
    EXPECT_EQ(bdos_call(bdos, 19, at), 0);
    EXPECT_FALSE(fs::exists(path("WRAP.DAT")));
}

// Random FCBs and DMA addresses through every file function.
TEST_F(BadFcbTest, RandomFcbsThroughEveryFileFunction) {
    std::mt19937 random(20240517);
    const uint8_t alphabet[] = {'A', 'B',  'a',  '?',  '*',  '.',  '/', ' ',
                                0,   0x01, 0xC1, 0xAE, 0xAF, 0x7F, 'D', '1'};
    const uint8_t functions[] = {15, 16, 17, 18, 19, 20, 21, 22, 33, 34, 35, 36};
    for (int round = 0; round < 4000; ++round) {
        uint16_t at = uint16_t(random());
        if (round % 4 == 0) at = uint16_t(0xFFDC + random() % 36);  // straddling the top
        for (uint16_t i = 0; i < FCB_SIZE; ++i) ram[uint16_t(at + i)] = uint8_t(random());
        ram[at] = uint8_t(random() % 7 == 0 ? random() : random() % 6);
        for (uint16_t i = 1; i < 12; ++i) ram[uint16_t(at + i)] = alphabet[random() % sizeof alphabet];
        if (random() % 3 == 0) {
            for (uint16_t i = 1; i < 12; ++i) ram[uint16_t(at + i)] = "FILE    DAT"[i - 1];
        }
        ram[uint16_t(at + FCB_R1)] = uint8_t(random() % 2 ? 0xFF : random() % 4);
        // Each round starts on drive A: in its own directory.
        bdos.drives.reset(drive_dir(0));
        for (int drive = 0; drive < STANDARD_DRIVES; ++drive) {
            bdos.drives.drive[drive].path = drive_dir(drive);
        }
        ASSERT_TRUE(host_set_current_directory(bdos.drives.drive[0].path.c_str()));
        ram[DRIVE_USER_ADDR] = 0;
        if (random() % 5 == 0) bdos_call(bdos, 26, uint16_t(random()));
        uint8_t function = functions[random() % sizeof functions];
        streams_capture_start();
        bdos_call(bdos, function, at);
        streams_capture_stop();
        // The drive and its directory come back after every call, unless the
        // FCB itself lies over the drive byte and the call wrote it; even then
        // the process stays in one of the drive directories.
        std::string here;
        host_get_current_directory(&here);
        // Search next works on the FCB of the last search first, wherever DE points.
        uint16_t used = function == 18 ? bdos.search.fcb : at;
        bool fcb_over_drive_byte = uint16_t(DRIVE_USER_ADDR - used) < FCB_SIZE;
        if (fcb_over_drive_byte) {
            std::string dir = here;
            ASSERT_TRUE(dir == drive_dir(0) || dir == drive_dir(1) || dir == drive_dir(2) ||
                        dir == drive_dir(3))
                << dir;
        } else {
            ASSERT_EQ(bdos_call(bdos, 25, 0), 0) << "round " << round;
            ASSERT_EQ(std::string(here), drive_dir(0)) << "round " << round;
        }
    }
    EXPECT_EQ(outside_drives(), (std::set<std::string>{"SECRET.TXT:6"}));
}

}  // namespace
}  // namespace files_test
