// Functions 17 and 18: the directory search over the drive's host directory.
#include <vector>

#include "bdos/file_fixture.h"

namespace files_test {
namespace {

class SearchTest : public FileTest {
protected:
    // Every name the search delivers for the FCB at FCB_AT, as 11 bytes.
    std::vector<std::string> search_all() {
        std::vector<std::string> names;
        for (uint16_t r = bdos_call(bdos, 17, FCB_AT); r == 0; r = bdos_call(bdos, 18, FCB_AT)) {
            names.push_back(fcb_name_bytes(machine.dma_address));
            if (names.size() > 100) break;
        }
        return names;
    }
};

TEST_F(SearchTest, AllWildcardsDeliverRegularFilesSortedAndSkipDirectories) {
    write_host_file(path("zeta.com"), "z");
    write_host_file(path("Alpha.TXT"), "a");
    fs::create_directory(path("SUBDIR"));
    set_fcb(FCB_AT, "????????.???");
    EXPECT_EQ(search_all(), (std::vector<std::string>{"ALPHA   TXT", "ZETA    COM"}));
    // The exhausted search leaves nothing bound and holds nothing.
    EXPECT_EQ(fcb_d0_to_d3(FCB_AT), 0u);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
    // With nothing bound, a further search next starts the listing again.
    EXPECT_EQ(bdos_call(bdos, 18, FCB_AT), 0);
    EXPECT_EQ(fcb_name_bytes(DEFAULT_DMA), "ALPHA   TXT");
}

TEST_F(SearchTest, NameBytesMatchRegardlessOfCaseAndEntryIsUpperCase) {
    write_host_file(path("readme.txt"), "hello");
    for (const char* text : {"README.TXT", "readme.txt", "ReadMe.t?t", "R*.*"}) {
        set_fcb(FCB_AT, text);
        ASSERT_EQ(bdos_call(bdos, 17, FCB_AT), 0) << text;
        EXPECT_EQ(fcb_name_bytes(DEFAULT_DMA), "README  TXT") << text;
        EXPECT_EQ(bdos_call(bdos, 18, FCB_AT), 0xFF) << text;
    }
    set_fcb(FCB_AT, "README.TX");
    EXPECT_EQ(bdos_call(bdos, 17, FCB_AT), 0xFF);
}

TEST_F(SearchTest, WildcardsSelectByPosition) {
    for (const char* name : {"A.COM", "AB.COM", "ABC.TXT", "B.COM", "X"}) write_host_file(path(name), "");
    struct Case {
        const char* pattern;
        std::vector<std::string> found;
    };
    for (const Case& c : std::vector<Case>{
             {"*.COM", {"A       COM", "AB      COM", "B       COM"}},
             {"A*.*", {"A       COM", "AB      COM", "ABC     TXT"}},
             {"?.COM", {"A       COM", "B       COM"}},
             {"A?.*", {"A       COM", "AB      COM"}},
             {"X", {"X          "}},
             {"X.*", {"X          "}},
             {"*.", {"X          "}},
         }) {
        set_fcb(FCB_AT, c.pattern);
        EXPECT_EQ(search_all(), c.found) << c.pattern;
    }
}

TEST_F(SearchTest, DirectoryEntryLayoutAndMarks) {
    write_host_file(path("LOCKED.DAT"), "x");
    make_read_only(path("LOCKED.DAT"));
    write_host_file(path(".HID"), "y");
    std::memset(&ram[DEFAULT_DMA], 0x77, 128);
    ram[DRIVE_USER_ADDR] = 0x50;  // user 5
    set_fcb(FCB_AT, "LOCKED.DAT");
    ASSERT_EQ(bdos_call(bdos, 17, FCB_AT), 0);
    const uint8_t* entry = &ram[DEFAULT_DMA];
    EXPECT_EQ(entry[0], 0);  // user 0 whatever the current user
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry + 1), 8), "LOCKED  ");
    EXPECT_EQ(entry[9], 'D' | 0x80);  // read-only
    EXPECT_EQ(entry[10], 'A');
    EXPECT_EQ(entry[11], 'T');  // no archive mark on this host
    // One record in one extent, in the disk's second data block: .HID, listed
    // first, has the first.
    const uint8_t extent[20] = {0, 0, 0, 1, 9, 0};
    for (int i = 12; i < 32; ++i) EXPECT_EQ(entry[i], extent[i - 12]) << i;
    for (int i = 32; i < 128; ++i) EXPECT_EQ(entry[i], 0x77) << i;  // the rest of the record stays

    set_fcb(FCB_AT, ".HID");
    ASSERT_EQ(bdos_call(bdos, 17, FCB_AT), 0);
    EXPECT_EQ(entry[1], ' ');
    EXPECT_EQ(entry[9], 'H');
    EXPECT_EQ(entry[10], 'I' | 0x80);  // hidden: the name begins with '.'
}

TEST_F(SearchTest, NamesWithoutEightDotThreeFormAreNotShown) {
    for (const char* name : {"longfilename.txt", "a.b.c", "foo.text", "a,b.txt", "foo.", "sp ace.txt",
                             "br[1].txt", "ok_1.a+b"}) {
        write_host_file(path(name), "");
    }
    set_fcb(FCB_AT, "*.*");
    EXPECT_EQ(search_all(), (std::vector<std::string>{"OK_1    A+B"}));
}

TEST_F(SearchTest, SearchNextBeforeAnySearchFirstFindsNothing) {
    write_host_file(path("A.TXT"), "");
    set_fcb(FCB_AT, "*.*");
    EXPECT_EQ(bdos_call(bdos, 18, FCB_AT), 0xFF);
    EXPECT_EQ(fcb_d0_to_d3(FCB_AT), 0u);  // not touched
}

// A search writes nothing into the FCB: for the FCB at 005Ch, bytes 16 to 19
// are the second default FCB's drive and name, which a copier reads after
// searching; and an open FCB searched on stays bound to its file.
TEST_F(SearchTest, SearchWritesNothingIntoTheFcb) {
    write_host_file(path("A.TXT"), "a");
    for (const char* pattern : {"A.TXT", "MISSING.TXT", "*.*"}) {
        set_fcb(FCB_AT, pattern);
        const uint8_t second_fcb[4] = {2, 'F', 'O', 'O'};
        std::memcpy(&ram[FCB_AT + 16], second_fcb, 4);
        for (uint16_t r = bdos_call(bdos, 17, FCB_AT); r == 0; r = bdos_call(bdos, 18, FCB_AT)) {}
        EXPECT_EQ(std::memcmp(&ram[FCB_AT + 16], second_fcb, 4), 0) << pattern;
        EXPECT_EQ(ram[FCB_AT + FCB_CR], 0) << pattern;
    }
    set_fcb(OTHER_FCB, "A.TXT");
    ASSERT_EQ(bdos_call(bdos, 15, OTHER_FCB), 0);
    EXPECT_EQ(bdos_call(bdos, 17, OTHER_FCB), 0);
    bdos_call(bdos, 26, DEFAULT_DMA + 128);
    EXPECT_EQ(bdos_call(bdos, 20, OTHER_FCB), 0);
    EXPECT_EQ(ram[DEFAULT_DMA + 128], 'a');
    EXPECT_EQ(bdos_call(bdos, 16, OTHER_FCB), 0);
}

TEST_F(SearchTest, SearchNextContinuesOnTheLastSearchFirstFcbWhateverDe) {
    write_host_file(path("A.TXT"), "");
    write_host_file(path("B.TXT"), "");
    set_fcb(FCB_AT, "*.TXT");
    ASSERT_EQ(bdos_call(bdos, 17, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 18, 0x1234), 0);
    EXPECT_EQ(fcb_name_bytes(DEFAULT_DMA), "B       TXT");
    EXPECT_EQ(bdos_call(bdos, 18, 0), 0xFF);
}

TEST_F(SearchTest, DriveByteSelectsTheDirectoryAndTheDriveComesBack) {
    write_host_file(path("ONA.TXT", 0), "");
    write_host_file(path("ONB.TXT", 1), "");
    set_fcb(FCB_AT, "B:*.TXT");
    EXPECT_EQ(search_all(), (std::vector<std::string>{"ONB     TXT"}));
    EXPECT_EQ(bdos_call(bdos, 25, 0), 0);
    // '?' means the current drive; a drive above D: does not exist.
    set_fcb(FCB_AT, "*.TXT");
    ram[FCB_AT] = '?';
    EXPECT_EQ(search_all(), (std::vector<std::string>{"ONA     TXT"}));
    ram[FCB_AT] = 6;
    EXPECT_EQ(bdos_call(bdos, 17, FCB_AT), 0xFF);
}

TEST_F(SearchTest, AttributeBitsAreNotPartOfTheName) {
    write_host_file(path("MARKED.TXT"), "");
    make_read_only(path("MARKED.TXT"));
    set_fcb(FCB_AT, "MARKED.TXT");
    ASSERT_EQ(bdos_call(bdos, 17, FCB_AT), 0);
    // An FCB filled from the delivered entry carries the mark and still finds
    // and opens its own file.
    for (int i = 1; i < 12; ++i) ram[FCB_AT + i] = ram[DEFAULT_DMA + i];
    ASSERT_EQ(ram[FCB_AT + 9], 'T' | 0x80);
    EXPECT_EQ(bdos_call(bdos, 17, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
}

// The other file functions find their files without the program's search:
// a copier that opens, reads, writes and deletes files between search first
// and search next goes on through the whole listing.
TEST_F(SearchTest, OpenDeleteSizeAndTransfersLeaveTheProgramsSearchGoing) {
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "OUT.DAT"}) write_host_file(path(name), "");
    set_fcb(FCB_AT, "*.TXT");
    ASSERT_EQ(bdos_call(bdos, 17, FCB_AT), 0);
    EXPECT_EQ(fcb_name_bytes(DEFAULT_DMA), "A       TXT");
    set_fcb(OTHER_FCB, "OUT.DAT");
    ASSERT_EQ(bdos_call(bdos, 15, OTHER_FCB), 0);
    EXPECT_EQ(bdos_call(bdos, 21, OTHER_FCB), 0);
    EXPECT_EQ(bdos_call(bdos, 16, OTHER_FCB), 0);
    EXPECT_EQ(bdos_call(bdos, 21, OTHER_FCB), 0);  // through the closed FCB: its file opens again
    EXPECT_EQ(bdos_call(bdos, 35, OTHER_FCB), 0);
    set_fcb(OTHER_FCB, "C.TXT");
    EXPECT_EQ(bdos_call(bdos, 19, OTHER_FCB), 0);
    ASSERT_EQ(bdos_call(bdos, 18, FCB_AT), 0);
    EXPECT_EQ(fcb_name_bytes(DEFAULT_DMA), "B       TXT");
    EXPECT_EQ(bdos_call(bdos, 18, FCB_AT), 0xFF);  // C.TXT went meanwhile
    EXPECT_EQ(fs::file_size(path("OUT.DAT")), 256u);
}

TEST_F(SearchTest, AFileRemovedDuringTheSearchIsNotDelivered) {
    write_host_file(path("A.TXT"), "");
    write_host_file(path("B.TXT"), "");
    write_host_file(path("C.TXT"), "");
    set_fcb(FCB_AT, "*.TXT");
    ASSERT_EQ(bdos_call(bdos, 17, FCB_AT), 0);
    fs::remove(path("B.TXT"));
    ASSERT_EQ(bdos_call(bdos, 18, FCB_AT), 0);
    EXPECT_EQ(fcb_name_bytes(DEFAULT_DMA), "C       TXT");
}

TEST_F(SearchTest, RepeatedSearchFirstHoldsNoHostObjectsBack) {
    write_host_file(path("A.TXT"), "");
    write_host_file(path("B.TXT"), "");
    set_fcb(FCB_AT, "*.TXT");
    for (int i = 0; i < 50; ++i) ASSERT_EQ(bdos_call(bdos, 17, FCB_AT), 0);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 1u);
}

TEST_F(SearchTest, TraceLines) {
    write_host_file(path("A.TXT"), "");
    set_fcb(FCB_AT, "a.*");
    machine.dma_address = 0x0300;
    machine.bdos_trace = 1;
    streams_capture_start();
    EXPECT_EQ(bdos_call(bdos, 17, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 18, 0x0042), 0xFF);
    streams_capture_stop();
    EXPECT_EQ(streams_captured_err(),
              "BDOS: search first 005C a.???\n"
              "BDOS: search next 005C -> 0300\n"
              "BDOS: search OK\n"
              "BDOS: search next 0042 -> 0300\n");
}

}  // namespace
}  // namespace files_test
