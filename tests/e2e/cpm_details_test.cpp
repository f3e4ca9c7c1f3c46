// What CP/M 2.2 programs can tell about the system and rely on, run by the
// real binary: the attributes open reports, the module byte make leaves, the
// record count of written extents, the user number mask and the drive
// vectors across warm boots.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/run_cpmhost.h"

namespace {

using cpmhost_test::count_of;
using cpmhost_test::RunResult;
using cpmhost_test::ScratchDisk;
using cpmhost_test::run_keys;

bool owner_may_write(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

// A copier sees a read-only destination through open's t1 bit: it asks, and
// on Y makes the file writable, replaces it and leaves no DST.$$$ behind; on
// N the destination stays. A writable destination is replaced without a word.
TEST(CpmDetails, ACopierFindsAReadOnlyDestinationThroughOpen) {
    struct Case {
        bool read_only;
        const char* answer;
        const char* expected_text;
        bool asked;
    };
    for (const Case& c : {Case{true, "y", "new text", true}, Case{true, "n", "old text", true},
                          Case{false, "", "new text", false}}) {
        ScratchDisk disk;
        disk.add_program("ROCOPY");
        disk.write("SRC.TXT", "new text");
        disk.write("DST.TXT", "old text");
        if (c.read_only) chmod(disk.file("DST.TXT").c_str(), 0444);
        RunResult run = run_keys(disk, std::string("rocopy src.txt dst.txt\r") + c.answer + "exit\r");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find("DESTINATION IS R/O, DELETE (Y/N)?") != std::string::npos, c.asked) << run.out;
        EXPECT_EQ(disk.read("DST.TXT").substr(0, 8), c.expected_text);
        EXPECT_FALSE(disk.exists("DST.$$$")) << run.out;
        EXPECT_EQ(owner_may_write(disk.file("DST.TXT")), !c.read_only || c.answer[0] == 'y');
    }
}

// Make clears s2, so a file made through an FCB whose s2 holds a stray byte
// starts at module 0 and reads back through a clean FCB.
TEST(CpmDetails, MakeClearsTheModuleByte) {
    ScratchDisk disk;
    disk.add_program("MKDIRTY");
    RunResult run = run_keys(disk, "mkdirty\rexit\r");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("M00 S00 W00 C00 O00 R00 B41 "), std::string::npos) << run.out;
    EXPECT_EQ(disk.read("DIRTY.OUT"), std::string(128, 'A'));
}

// Writes raise rc to the records written in the extent, sequential and random.
TEST(CpmDetails, WritesKeepTheRecordCountOfTheExtent) {
    ScratchDisk disk;
    disk.add_program("RCWRITE");
    RunResult run = run_keys(disk, "rcwrite\rexit\r");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("K03 N03 E01 X0D "), std::string::npos) << run.out;
    EXPECT_EQ(disk.read("RC.TMP").size(), 141u * 128);
}

// User numbers are masked to five bits; a drive reset logs the drive out
// until a file call or a select logs it in again.
TEST(CpmDetails, UserMaskAndLoginVector) {
    ScratchDisk disk;
    disk.add_program("VECTORS");
    RunResult run = run_keys(disk, "vectors\rexit\r");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("U1F L0000 L0001 L0001 O0001 "), std::string::npos) << run.out;
}

// The warm boot resets the disks: a drive write-protected by a program is
// writable again after Ctrl-C at the prompt, after a program's end and after
// a full restart.
TEST(CpmDetails, TheWarmBootClearsTheReadOnlyVector) {
    for (const char* between : {"\x03", "", "reset\r"}) {
        ScratchDisk disk;
        disk.add_program("ROVEC");
        RunResult run = run_keys(disk, std::string("rovec w\r") + between + "rovec\rexit\r");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("O0001 "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("O0000 "), std::string::npos) << run.out;
    }
}

// Bytes 16 to 31 of an FCB are the program's: a make followed by clearing
// them still writes the file made.
TEST(CpmDetails, AMakeThatClearsTheAllocationBytesThenWrites) {
    ScratchDisk disk;
    disk.add_program("MKCLEAR");
    RunResult run = run_keys(disk, "mkclear\rexit\r");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("M00 W00 W00 C00 "), std::string::npos) << run.out;
    EXPECT_EQ(disk.read("CLEAR.OUT"), std::string(128, '1') + std::string(128, '2'));
}

// One FCB work area serves two files in turn: each read reaches the file the
// FCB names, whatever bytes 16 to 31 were left holding.
TEST(CpmDetails, AnFcbWorkAreaReusedForTwoFiles) {
    ScratchDisk disk;
    disk.add_program("WORKAREA");
    disk.write("ONE.DAT", std::string(256, '1'));
    disk.write("TWO.DAT", std::string(256, '2'));
    RunResult run = run_keys(disk, "workarea\rexit\r");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("O00 O00 R00 B31 R00 B32 R00 B32 "), std::string::npos) << run.out;
}

// The BDOS entry follows a six-byte serial number, and the command
// processor's image lies 2 KB below the BDOS with its entries first and
// text where programs look for it.
TEST(CpmDetails, TheBdosEntryAndTheCommandProcessorBelowIt) {
    ScratchDisk disk;
    disk.add_program("CCPPEEK");
    RunResult run = run_keys(disk, "ccppeek\rexit\r");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("E06 P20 JC3 C3 "), std::string::npos) << run.out;
}

// A resident extension lowers 0006h, catches the warm boot through the BIOS
// jump vector and passes calls on: it counts the calls of the two programs
// after it (one ends by function 0, one by RET), and they see the lowered
// TPA. Ctrl-C at the prompt or a full restart removes it.
TEST(CpmDetails, AResidentExtensionStaysUntilCtrlCOrARestart) {
    for (const char* removal : {"\x03", "reset\r"}) {
        ScratchDisk disk;
        for (const char* program : {"RSXCOUNT", "BDOSN"}) disk.add_program(program);
        RunResult run = run_keys(
            disk, std::string("rsxcount\rbdosn\rbdosn r\rrsxcount\r") + removal + "rsxcount\rexit\r");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(count_of(run.out, "TF006 INSTALLED"), 2) << run.out;
        EXPECT_NE(run.out.find("TE700 N000B "), std::string::npos) << run.out;  // 6 + 5 calls
    }
}

// A batch whose first line installs a line feeder: the feeder gives the
// program the batch runs its next lines through function 10, taking them out
// of $$$.SUB, and the command processor goes on with the line after them.
TEST(CpmDetails, ALineFeederFeedsABatchToAProgramsLineInput) {
    ScratchDisk disk;
    for (const char* program : {"LFEED", "LINEIN", "ROVEC"}) disk.add_program(program);
    std::string batch = cpmhost_test::batch_file({"lfeed", "linein", "HELLO FEEDER", "END", "rovec"});
    disk.write("$$$.SUB", batch);
    RunResult run = run_keys(disk, "exit\r");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("LINE FEEDER INSTALLED"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("=[HELLO FEEDER] ok"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("lines:02"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("O0000 "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("=[exit]"), std::string::npos) << run.out;
    EXPECT_FALSE(disk.exists("$$$.SUB"));
}

}  // namespace
