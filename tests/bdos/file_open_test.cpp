// Functions 15, 16, 19 and 22: open, close, delete and make.
#include "bdos/file_fixture.h"

namespace files_test {
namespace {

using OpenTest = FileTest;

TEST_F(OpenTest, OpenOfAMissingFileFailsAndLeavesTheCallersBufferAlone) {
    std::memset(&ram[DEFAULT_DMA], 0x33, 128);
    set_fcb(FCB_AT, "NONE.TXT");
    EXPECT_EQ(bdos_call(bdos, 15, FCB_AT), 0xFF);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(ram[DEFAULT_DMA + i], 0x33);
    EXPECT_EQ(machine.dma_address, DEFAULT_DMA);
}

TEST_F(OpenTest, OpenSetsModuleRecordAndExtentCountAndKeepsTheRest) {
    write_host_file(path("data.bin"), std::string(300, 'x'));
    set_fcb(FCB_AT, "DATA.BIN");
    ram[FCB_AT + FCB_S2] = 0x12;
    ram[FCB_AT + FCB_CR] = 9;
    ram[FCB_AT + FCB_R0] = 0x44;
    ram[FCB_AT + 20] = 0x99;  // d4
    std::memset(&ram[DEFAULT_DMA], 0x33, 128);
    EXPECT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    EXPECT_EQ(ram[FCB_AT + FCB_S2], 0x80);
    EXPECT_EQ(ram[FCB_AT + FCB_CR], 0);
    EXPECT_EQ(ram[FCB_AT + FCB_EX], 0);
    EXPECT_EQ(ram[FCB_AT + FCB_RC], 3);  // 300 bytes: two whole records and a short one
    EXPECT_EQ(ram[FCB_AT + FCB_R0], 0x44);
    EXPECT_EQ(ram[FCB_AT + 20], 0x99);
    EXPECT_EQ(fcb_d0_to_d3(FCB_AT), 0u);  // block numbers are not this BDOS's to write
    EXPECT_NE(fcb_open_file(bdos.drives, FCB_AT), nullptr);
    // Open's lookup writes no directory entry at the DMA address and holds no
    // enumeration: only the file is held.
    EXPECT_EQ(ram[DEFAULT_DMA], 0x33);
    EXPECT_EQ(machine.dma_address, DEFAULT_DMA);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 1u);
}

TEST_F(OpenTest, ExtentRecordCountAtTheCallersExtent) {
    struct Case {
        size_t size;
        uint8_t ex;
        uint8_t rc;
    };
    for (const Case& c : {Case{16384, 0, 128}, Case{16384, 1, 0}, Case{16500, 1, 1}, Case{40000, 2, 57},
                          Case{200, 0, 2}, Case{0, 0, 0}, Case{16383, 0, 128}}) {
        write_host_file(path("SIZE.DAT"), std::string(c.size, 'q'));
        set_fcb(FCB_AT, "SIZE.DAT");
        ram[FCB_AT + FCB_EX] = c.ex;
        ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
        EXPECT_EQ(ram[FCB_AT + FCB_EX], c.ex);
        EXPECT_EQ(ram[FCB_AT + FCB_RC], c.rc) << c.size << " bytes at extent " << int(c.ex);
        bdos_call(bdos, 16, FCB_AT);
    }
}

TEST_F(OpenTest, OpenFindsTheFileWhateverItsCaseAndTakesTheFirstOfItsCaseVariants) {
    write_host_file(path("Mixed.Txt"), "one");
    set_fcb(FCB_AT, "MIXED.TXT");
    ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(dma_bytes(3), "one");
    bdos_call(bdos, 16, FCB_AT);

    // MIXED.TXT sorts before Mixed.Txt and answers to the CP/M name in every
    // case the FCB gives it.
    write_host_file(path("MIXED.TXT"), "two");
    for (const char* name : {"MIXED.TXT", "Mixed.Txt", "mixed.txt"}) {
        set_fcb(FCB_AT, name);
        ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0) << name;
        EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0) << name;
        EXPECT_EQ(dma_bytes(3), "two") << name;
        bdos_call(bdos, 16, FCB_AT);
    }
}

// As on CP/M, '?' matches any character and the first match opens.
TEST_F(OpenTest, OpenWithWildcardsOpensTheFirstMatch) {
    write_host_file(path("B.TXT"), "bee");
    write_host_file(path("A.TXT"), "aye");
    set_fcb(FCB_AT, "?.TXT");
    ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    ASSERT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(dma_bytes(3), "aye");
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    set_fcb(FCB_AT, "?.DAT");
    EXPECT_EQ(bdos_call(bdos, 15, FCB_AT), 0xFF);
    EXPECT_EQ(fcb_open_file(bdos.drives, FCB_AT), nullptr);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
}

TEST_F(OpenTest, ReadOnlyFileOpensForReadingAndRefusesWrites) {
    // The owner's write bit decides, so this holds for root as well.
    write_host_file(path("RO.TXT"), std::string(128, 'r'));
    make_read_only(path("RO.TXT"));
    set_fcb(FCB_AT, "RO.TXT");
    ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(ram[DEFAULT_DMA], 'r');
    ram[FCB_AT + FCB_CR] = 0;
    EXPECT_EQ(bdos_call(bdos, 21, FCB_AT), 5);
    EXPECT_EQ(ram[FCB_AT + FCB_CR], 0);  // nothing written, FCB unchanged
    EXPECT_EQ(read_host_file(path("RO.TXT")), std::string(128, 'r'));
}

TEST_F(OpenTest, OpenUsesTheFcbsDriveAndKeepsTheCurrentOne) {
    write_host_file(path("ONB.TXT", 1), "b");
    write_host_file(path("ONC.TXT", 2), "c");
    set_fcb(FCB_AT, "B:ONB.TXT");
    EXPECT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 25, 0), 0);
    set_fcb(OTHER_FCB, "C:ONC.TXT");
    EXPECT_EQ(bdos_call(bdos, 15, OTHER_FCB), 0);
    EXPECT_EQ(bdos_call(bdos, 25, 0), 0);
    set_fcb(OTHER_FCB, "ONB.TXT");  // not on A:
    EXPECT_EQ(bdos_call(bdos, 15, OTHER_FCB), 0xFF);
    std::string here;
    host_get_current_directory(&here);
    EXPECT_EQ(here, drive_dir(0));
}

// The warning is for a close of a file no open or make prepared: an opened
// file, a made and written one, and one closed again after a close are none.
TEST_F(OpenTest, CloseWarnsOnlyForAFileNeverOpenedOrMade) {
    write_host_file(path("A.TXT"), "");
    write_host_file(path("NEVER.TXT"), "");
    set_fcb(FCB_AT, "A.TXT");
    ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    set_fcb(OTHER_FCB, "NEW.TXT");
    ASSERT_EQ(bdos_call(bdos, 22, OTHER_FCB), 0);
    set_dma(machine, DEFAULT_DMA);
    ASSERT_EQ(bdos_call(bdos, 21, OTHER_FCB), 0);
    streams_capture_start();  // tracing is off
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 16, OTHER_FCB), 0);
    EXPECT_EQ(bdos_call(bdos, 16, OTHER_FCB), 0);  // closed again
    EXPECT_EQ(streams_captured_err(), "");
    set_fcb(FCB_AT, "NEVER.TXT");
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    streams_capture_stop();
    EXPECT_EQ(streams_captured_err(), "BDOS: Possible read-write request!\n");
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
}

// A close lets go of the file the FCB at its address holds, whatever bytes
// 16 to 19 of either FCB hold: an FCB elsewhere closes nothing of it.
TEST_F(OpenTest, CloseOfAnFcbElsewhereClosesNothing) {
    write_host_file(path("A.TXT"), "");
    set_fcb(FCB_AT, "A.TXT");
    ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    for (uint32_t forged : {0u, 0xFFFFFFFFu, 1u, 0x12345678u}) {
        set_fcb(OTHER_FCB, "A.TXT");
        ram[OTHER_FCB + FCB_S2] = 0x80;
        set_fcb_d0_to_d3(OTHER_FCB, forged);
        EXPECT_EQ(bdos_call(bdos, 16, OTHER_FCB), 0);
        EXPECT_EQ(fcb_d0_to_d3(OTHER_FCB), forged);
    }
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 1u);
    set_fcb_d0_to_d3(FCB_AT, 0x12345678);
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
}

TEST_F(OpenTest, MakeCreatesOrEmptiesAndLeavesThePositionFields) {
    set_fcb(FCB_AT, "Fresh.Dat");
    ram[FCB_AT + FCB_EX] = 0;
    ram[FCB_AT + FCB_RC] = 0x17;
    machine.dma_address = 0x4000;
    EXPECT_EQ(bdos_call(bdos, 22, FCB_AT), 0);
    EXPECT_EQ(machine.dma_address, DEFAULT_DMA);  // set back to the BDOS's DMA address
    EXPECT_TRUE(fs::exists(path("Fresh.Dat")));   // the name exactly as the FCB gives it
    EXPECT_EQ(ram[FCB_AT + FCB_S2], 0);
    EXPECT_EQ(ram[FCB_AT + FCB_RC], 0x17);
    EXPECT_NE(fcb_open_file(bdos.drives, FCB_AT), nullptr);
    bdos_call(bdos, 16, FCB_AT);

    write_host_file(path("old.dat"), std::string(1000, 'o'));
    set_fcb(FCB_AT, "OLD.DAT");
    EXPECT_EQ(bdos_call(bdos, 22, FCB_AT), 0);
    EXPECT_EQ(fs::file_size(path("old.dat")), 0u);  // the existing file, emptied
    EXPECT_FALSE(fs::exists(path("OLD.DAT")) && !fs::equivalent(path("OLD.DAT"), path("old.dat")));
}

// Making a later extent of a file (a program that manages its extents itself
// closes one and makes the next) adds to the file; the extents before stay.
TEST_F(OpenTest, MakeOfALaterExtentAddsToTheFile) {
    write_host_file(path("ext.dat"), std::string(16384, 'A'));
    set_fcb(FCB_AT, "EXT.DAT");
    ram[FCB_AT + FCB_EX] = 1;
    ASSERT_EQ(bdos_call(bdos, 22, FCB_AT), 0);
    std::memset(&ram[DEFAULT_DMA], 'B', 128);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(bdos_call(bdos, 21, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    EXPECT_EQ(read_host_file(path("ext.dat")), std::string(16384, 'A') + std::string(1280, 'B'));
    // A later extent of a file that is not there yet makes it.
    set_fcb(FCB_AT, "NEW.DAT");
    ram[FCB_AT + FCB_EX] = 2;
    EXPECT_EQ(bdos_call(bdos, 22, FCB_AT), 0);
    EXPECT_TRUE(fs::exists(path("NEW.DAT")));
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
}

// Opening or making through an FCB again lets go of the file it held, so a
// program that opens a file again and again to see whether it is there, or
// makes, writes and deletes without a close, never runs out of descriptors.
TEST_F(OpenTest, OpenAndMakeAgainLetGoOfTheFileTheFcbHeld) {
    write_host_file(path("THERE.TXT"), "x");
    for (int i = 0; i < 3000; ++i) {
        set_fcb(FCB_AT, "THERE.TXT");
        ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0) << i;
        set_fcb(OTHER_FCB, "TEMP.$$$");
        ASSERT_EQ(bdos_call(bdos, 22, OTHER_FCB), 0) << i;
        ASSERT_EQ(bdos_call(bdos, 21, OTHER_FCB), 0) << i;
        ASSERT_EQ(bdos_call(bdos, 19, OTHER_FCB), 0) << i;
    }
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 2u);
    // A copy made while the file was open goes on after the FCB is opened again.
    std::memcpy(&ram[0x0300], &ram[FCB_AT], FCB_SIZE);
    ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 20, 0x0300), 0);
    EXPECT_EQ(ram[DEFAULT_DMA], 'x');
}

// As on CP/M, close fails when the directory has no file of the FCB's name.
TEST_F(OpenTest, CloseFailsWhenTheDirectoryHasNoSuchFile) {
    write_host_file(path("HERE.TXT"), "");
    struct Case {
        const char* name;
        uint16_t result;
    };
    for (const Case& c : {Case{"HERE.TXT", 0}, Case{"here.txt", 0}, Case{"H?RE.TXT", 0},
                          Case{"GONE.TXT", 0xFF}, Case{"B:HERE.TXT", 0xFF}, Case{"E:HERE.TXT", 0xFF}}) {
        set_fcb(FCB_AT, c.name);
        ram[FCB_AT + FCB_S2] = S2_OPENED;
        EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), c.result) << c.name;
    }
    EXPECT_EQ(bdos_call(bdos, 25, 0), 0);
}

TEST_F(OpenTest, MakeRefusesReadOnlyFilesDirectoriesAndBadNames) {
    write_host_file(path("RO.DAT"), "keep");
    make_read_only(path("RO.DAT"));
    fs::create_directory(path("DIR.DAT"));
    for (const char* text : {"RO.DAT", "DIR.DAT", "?.DAT", "*.*"}) {
        set_fcb(FCB_AT, text);
        EXPECT_EQ(bdos_call(bdos, 22, FCB_AT), 0xFF) << text;
        EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u) << text;
    }
    EXPECT_EQ(read_host_file(path("RO.DAT")), "keep");
    EXPECT_TRUE(fs::is_directory(path("DIR.DAT")));
}

TEST_F(OpenTest, MakeOnAnotherDrive) {
    set_fcb(FCB_AT, "D:MADE.TXT");
    EXPECT_EQ(bdos_call(bdos, 22, FCB_AT), 0);
    EXPECT_TRUE(fs::exists(path("MADE.TXT", 3)));
    EXPECT_FALSE(fs::exists(path("MADE.TXT", 0)));
    EXPECT_EQ(bdos_call(bdos, 25, 0), 0);
}

TEST_F(OpenTest, DeleteRemovesEveryMatchOrReportsNoMatch) {
    for (const char* name : {"a.bak", "B.BAK", "c.txt"}) write_host_file(path(name), "");
    set_fcb(FCB_AT, "*.BAK");
    machine.dma_address = 0x4000;
    bdos.drives.dma = 0x4000;
    std::memset(&ram[0x4000], 0x33, 128);
    EXPECT_EQ(bdos_call(bdos, 19, FCB_AT), 0);
    EXPECT_FALSE(fs::exists(path("a.bak")));
    EXPECT_FALSE(fs::exists(path("B.BAK")));
    EXPECT_TRUE(fs::exists(path("c.txt")));
    EXPECT_EQ(ram[0x4000], 0x33);  // entries went to the directory buffer
    EXPECT_EQ(machine.dma_address, 0x4000);
    EXPECT_EQ(bdos_call(bdos, 19, FCB_AT), 0xFF);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
}

TEST_F(OpenTest, DeleteOnAnotherDriveWithQuestionMarkDrive) {
    write_host_file(path("X.TXT", 1), "");
    write_host_file(path("X.TXT", 0), "");
    set_fcb(FCB_AT, "B:X.TXT");
    EXPECT_EQ(bdos_call(bdos, 19, FCB_AT), 0);
    EXPECT_FALSE(fs::exists(path("X.TXT", 1)));
    EXPECT_TRUE(fs::exists(path("X.TXT", 0)));
    EXPECT_EQ(bdos_call(bdos, 25, 0), 0);
    set_fcb(FCB_AT, "X.TXT");
    ram[FCB_AT] = '?';
    EXPECT_EQ(bdos_call(bdos, 19, FCB_AT), 0);
    EXPECT_FALSE(fs::exists(path("X.TXT", 0)));
}

TEST_F(OpenTest, DeleteRefusesReadOnlyFilesBeforeRemovingAnyButRemovesOpenOnes) {
    for (const char* name : {"A.OLD", "B.OLD", "C.OLD"}) write_host_file(path(name), "data");
    make_read_only(path("B.OLD"));
    set_fcb(FCB_AT, "*.OLD");
    EXPECT_EQ(bdos_call(bdos, 19, FCB_AT), 0xFF);
    for (const char* name : {"A.OLD", "B.OLD", "C.OLD"}) EXPECT_TRUE(fs::exists(path(name))) << name;
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
    // Without the read-only file the pattern removes the rest.
    set_fcb(FCB_AT, "?.OLD");
    fs::remove(path("B.OLD"));
    EXPECT_EQ(bdos_call(bdos, 19, FCB_AT), 0);
    EXPECT_FALSE(fs::exists(path("A.OLD")));
    EXPECT_FALSE(fs::exists(path("C.OLD")));
    for (const char* name : {"A.OLD", "C.OLD"}) write_host_file(path(name), "data");

    // A file open through another FCB goes at once; that FCB goes on writing
    // and reading it until it is closed.
    set_fcb(OTHER_FCB, "C.OLD");
    ASSERT_EQ(bdos_call(bdos, 15, OTHER_FCB), 0);
    set_fcb(FCB_AT, "C.OLD");
    EXPECT_EQ(bdos_call(bdos, 19, FCB_AT), 0);
    EXPECT_FALSE(fs::exists(path("C.OLD")));
    std::memset(&ram[DEFAULT_DMA], 'n', 128);
    ASSERT_EQ(bdos_call(bdos, 21, OTHER_FCB), 0);
    std::memset(&ram[DEFAULT_DMA], 0, 128);
    ram[OTHER_FCB + FCB_CR] = 0;
    ASSERT_EQ(bdos_call(bdos, 20, OTHER_FCB), 0);
    EXPECT_EQ(ram[DEFAULT_DMA + 127], 'n');
    EXPECT_EQ(bdos_call(bdos, 16, OTHER_FCB), 0xFF);  // as on CP/M: no C.OLD in the directory to close
    EXPECT_FALSE(fs::exists(path("C.OLD")));
    EXPECT_EQ(bdos_call(bdos, 19, FCB_AT), 0xFF);  // nothing left to remove
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
}

TEST_F(OpenTest, TraceLinesOfOpenCloseDeleteAndMake) {
    write_host_file(path("T.TXT"), std::string(128, 't'));
    set_fcb(FCB_AT, "T.TXT");
    ram[FCB_AT + FCB_S2] = 0x01;
    ram[FCB_AT + FCB_EX] = 0x01;
    ram[FCB_AT + FCB_CR] = 0x03;
    machine.bdos_trace = 1;
    streams_capture_start();
    ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    bdos_call(bdos, 16, FCB_AT);
    set_fcb(OTHER_FCB, "N.TXT");
    bdos_call(bdos, 22, OTHER_FCB);
    bdos_call(bdos, 19, FCB_AT);
    streams_capture_stop();
    EXPECT_EQ(streams_captured_err(),
              "BDOS: open file 005C: T.TXT [01 01 03]\n"
              "BDOS: close file 005C\n"
              "BDOS: make file 0200: N.TXT\n"
              "BDOS: delete file 005C: T.TXT\n");
}

TEST_F(OpenTest, MakeUpperChangesOnlyLowerCaseLetters) {
    char text[] = "abc.XYZ-z{}`@1\x80\xe1";
    EXPECT_EQ(make_upper(text), text);
    EXPECT_STREQ(text, "ABC.XYZ-Z{}`@1\x80\xe1");
}

}  // namespace
}  // namespace files_test
