// The FCB itself: the host name rule, the binding bytes and the temporary
// drive selection.
#include "bdos/drive_directories.h"
#include "bdos/file_fixture.h"

namespace files_test {
namespace {

// Writes the 11 name bytes raw, past the parser that set_fcb uses, so a test can place blanks,
// periods or punctuation anywhere. The array type accepts only literals of exactly 11 characters
// plus the NUL; byte 0, the drive, is left alone. The cast wraps the index at 0x10000.
void put_name(uint8_t* ram, uint16_t at, const char (&bytes)[12]) {
    for (uint16_t i = 0; i < 11; ++i) ram[uint16_t(at + 1 + i)] = uint8_t(bytes[i]);
}

TEST(FcbHostName, BuiltFromTheNameBytes) {
    Machine machine;
    uint8_t* ram = machine.ram;
    struct Case {
        char bytes[12];
        const char* name;
    };
    // Name and type each end at their first blank: "A B     C  " splits into "A B     " and "C  "
    // and gives "A.C". A blank type drops the period, a blank name keeps it, and letter case is
    // preserved.
    for (const Case& c :
         {Case{"FOO     BAR", "FOO.BAR"}, Case{"FOO        ", "FOO"}, Case{"????????COM", "????????.COM"},
          Case{"A B     C  ", "A.C"}, Case{"        TXT", ".TXT"}, Case{"lower   txt", "lower.txt"},
          Case{"ABCDEFGHIJK", "ABCDEFGH.IJK"}, Case{"A       B C", "A.B"}}) {
        put_name(ram, 0x0300, c.bytes);
        char buffer[HOST_NAME_SIZE];
        EXPECT_EQ(fcb_host_name(buffer, Fcb{ram, 0x0300}), buffer);
        EXPECT_STREQ(buffer, c.name) << c.bytes;
        // Whole even where a blank cut the name short, as in "A B     C  ".
        EXPECT_TRUE(fcb_host_name_whole(buffer, Fcb{ram, 0x0300}));
    }
}

TEST(FcbHostName, AttributeBitsAreClearedAndANulIsCaught) {
    Machine machine;
    uint8_t* ram = machine.ram;
    put_name(ram, 0x0300, "FOO     BAR");
    // With the FCB at 0x0300 the name is at 0x0301 to 0x0308 and the type at 0x0309 to 0x030B, so
    // this marks the first name byte and the lines below mark the first and last type bytes.
    ram[0x0301] |= 0x80;
    ram[0x0309] |= 0x80;  // read-only mark
    ram[0x030B] |= 0x80;
    char buffer[HOST_NAME_SIZE];
    EXPECT_STREQ(fcb_host_name(buffer, Fcb{ram, 0x0300}), "FOO.BAR");
    ram[0x0302] = 0;
    EXPECT_FALSE(fcb_host_name_whole(buffer, Fcb{ram, 0x0300}));
    ram[0x0302] = 0x80;  // NUL once the mark is cleared
    EXPECT_FALSE(fcb_host_name_whole(buffer, Fcb{ram, 0x0300}));
}

TEST(FcbHostName, FcbAtTheTopOfMemoryWraps) {
    Machine machine;
    uint8_t* ram = machine.ram;
    put_name(ram, 0xFFF8, "ABCDEFGHIJK");  // name bytes at 0xFFF9 to 0x0003
    char buffer[HOST_NAME_SIZE];
    EXPECT_STREQ(fcb_host_name(buffer, Fcb{ram, 0xFFF8}), "ABCDEFGH.IJK");
    // Seven letters fit below 0x10000, H lands at 0x0000 and I, the first type byte, at 0x0001.
    EXPECT_EQ(ram[0x0001], 'I');
    Drives drives{machine};
    FileKey key = fcb_file_key(drives, Fcb{ram, 0xFFF8});
    // The key holds all 11 bytes without a period, unlike the host name, and must wrap the same
    // way.
    EXPECT_EQ(std::string(key.name.begin(), key.name.end()), "ABCDEFGHIJK");
}

TEST(CpmHostName, EightDotThreeFormOfCpmCharacters) {
    struct Case {
        const char* name;
        bool valid;
    };
    // Up to eight characters, then optionally a period and one to three more. The part before the
    // period may be empty, the part after it may not, and lower case is accepted.
    for (const Case& c : {Case{"FOO.COM", true},   Case{"readme.txt", true}, Case{"ABCDEFGH.IJK", true},
                          Case{"X", true},         Case{".TXT", true},       Case{"OK_1.A+B", true},
                          Case{"A-B!#.$%&", true}, Case{"ABCDEFGHI", false}, Case{"A.BCDE", false},
                          Case{"A.B.C", false},    Case{"A.", false},        Case{".", false},
                          Case{"..", false},       Case{"", false},          Case{"A B", false},
                          Case{"A,B", false},      Case{"[A]", false},       Case{"A;B", false},
                          Case{"A=B", false},      Case{"A<B", false},       Case{"A:B", false},
                          Case{"A/B", false},      Case{"A?", false},        Case{"A*", false},
                          Case{"A\x01", false},    Case{"A\x7F", false},     Case{"\xC1", false}}) {
        EXPECT_EQ(is_cpm_host_name(c.name), c.valid) << c.name;
    }
}

TEST_F(FileTest, MakeCreatesOnlyNamesASearchCanShow) {
    // The first entry has a period inside its name field, so its host form would be "A.B.C", with
    // two periods. The others hold punctuation that is_cpm_host_name rejects.
    const char names[][12] = {"A.B     C  ", "A,B        ", "[X]        ", "A=B     TXT"};
    for (const auto& bytes : names) {
        set_fcb(FCB_AT, "");
        put_name(ram, FCB_AT, bytes);
        EXPECT_EQ(bdos_call(bdos, 22, FCB_AT), 0xFF) << bytes;
    }
    EXPECT_TRUE(fs::is_empty(drive_dir(0)));
}

using DriveSelection = FileTest;

// The FCB's drive serves the call without being selected: neither the
// current drive nor the process's directory changes.
TEST_F(DriveSelection, FcbDriveServesTheCallWithoutASelection) {
    struct Case {
        uint8_t dr;
        // Whether a '?' drive byte stands for the current drive; without it '?' is refused.
        bool any_is_current;
        // Not looked at in the refused rows.
        int drive;     // whose directory serves the call
        bool refused;  // a drive that does not exist
    };
    ram[DRIVE_USER_ADDR] = 0x31;  // the command processor's: user 3, drive B:
    // With B: current, drive byte 0 must give index 1, while byte 1 means A:, index 0, so the two
    // cannot be confused.
    ASSERT_EQ(bdos_call(bdos, 14, 1), 0);
    std::string before;
    // Taken after the selection, so that only changes made by fcb_directory would show.
    host_get_current_directory(&before);
    for (const Case& c : {Case{0, false, 1, false}, Case{1, false, 0, false}, Case{2, false, 1, false},
                          Case{4, false, 3, false}, Case{6, false, 1, true}, Case{17, false, 1, true},
                          Case{'?', true, 1, false}, Case{'?', false, 1, true}, Case{0xFF, false, 1, true}}) {
        set_fcb(FCB_AT, "X");
        ram[FCB_AT] = c.dr;
        ListedDirectory* directory = fcb_directory(bdos.drives, Fcb{ram, FCB_AT}, c.any_is_current);
        EXPECT_EQ(directory == nullptr, c.refused) << int(c.dr);
        // A failed EXPECT does not end the test, so a null result must not be dereferenced here.
        if (directory != nullptr) {
            EXPECT_EQ(directory->path, drive_dir(c.drive)) << int(c.dr);
        }
        EXPECT_EQ(bdos.drives.current, 1) << int(c.dr);
        EXPECT_EQ(ram[DRIVE_USER_ADDR], 0x31);
        std::string here;
        host_get_current_directory(&here);
        EXPECT_EQ(here, before);
    }
}

// F: does not exist, so its name finds nothing, not the current drive's file.
TEST_F(DriveSelection, DriveAboveDFindsNoFileOfTheCurrentDrive) {
    // On A:, the current drive, so falling back to it would make the open return 0.
    write_host_file(path("HERE.TXT"), "h");
    set_fcb(FCB_AT, "HERE.TXT");
    ram[FCB_AT] = 6;  // F:
    EXPECT_EQ(bdos_call(bdos, 15, FCB_AT), 0xFF);
    EXPECT_EQ(bdos_call(bdos, 25, 0), 0);
}

}  // namespace
}  // namespace files_test
