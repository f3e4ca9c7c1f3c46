// CP/M file conventions as real programs use them, run by the real binary:
// an editor's save with $$$ and BAK files, temporary files deleted while still
// open, rename refusals, attributes and zero-fill writes, and files that
// programs leave open run after run.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>
#include <vector>

#include "e2e/run_cpmhost.h"

namespace {

using cpmhost_test::count_of;
using cpmhost_test::RunOptions;
using cpmhost_test::RunResult;
using cpmhost_test::ScratchDisk;
using cpmhost_test::run_cpmhost;
using cpmhost_test::piped_options;
using cpmhost_test::run_keys;
using cpmhost_test::run_piped;

std::string without_eof_marks(const std::string& text) { return text.substr(0, text.find('\x1A')); }

// Three editing sessions on one file: each saves by writing NOTES.$$$,
// deleting NOTES.BAK, renaming NOTES.TXT to NOTES.BAK and NOTES.$$$ to
// NOTES.TXT. Afterwards the disk holds exactly the new text and its backup.
TEST(Files, AnEditorSavesWithDollarAndBackupFilesAndLosesNothing) {
    ScratchDisk disk;
    disk.add_program("EDSAVE");
    // The old text has no end-of-file mark and ends in a short record.
    std::string old_text;
    for (int line = 0; line < 20; ++line) old_text += "old line " + std::to_string(line) + "\r\n";
    disk.write("notes.txt", old_text);
    RunResult run = run_piped(disk,
                              "edsave notes.txt\rfirst edit\r\r"
                              "edsave notes.txt\rsecond edit\rmore\r\r"
                              "edsave notes.txt\rthird\r\rexit\r");
    ASSERT_EQ(run.status, 0) << run.err;
    // No backup before the first save; then every step succeeds.
    EXPECT_EQ(count_of(run.out, "M00 W00 C00 DFF R00 R00"), 1) << run.out;
    EXPECT_EQ(count_of(run.out, "M00 W00 C00 D00 R00 R00"), 2) << run.out;
    EXPECT_EQ(disk.names(), (std::vector<std::string>{"EDSAVE.COM", "NOTES.BAK", "NOTES.TXT"}));
    std::string second = old_text + "first edit\r\nsecond edit\r\nmore\r\n";
    EXPECT_EQ(without_eof_marks(disk.read("NOTES.TXT")), second + "third\r\n");
    EXPECT_EQ(without_eof_marks(disk.read("NOTES.BAK")), second);
    EXPECT_EQ(disk.read("NOTES.TXT").size() % 128, 0u);
}

// A compiler deletes its temporary files before it closes them: the deletes
// succeed, the open FCBs still work, and nothing is left behind.
TEST(Files, TemporaryFilesDeletedBeforeTheyAreClosedLeaveNothing) {
    ScratchDisk disk;
    disk.add_program("TMPDEL");
    RunResult run = run_keys(disk, "tmpdel\rexit\r");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("M00 M00 D00 DFF W00 R00 CFF CFF SFF \r\n"), std::string::npos) << run.out;
    EXPECT_EQ(disk.names(), (std::vector<std::string>{"TMPDEL.COM"}));
}

// Refused renames change nothing; attributes reach the host file's write
// permission; a zero-fill write leaves zeros before its record.
TEST(Files, RenameRefusalsAttributesAndZeroFill) {
    ScratchDisk disk;
    disk.add_program("FILEOPS");
    disk.write("A.TXT", "first");
    disk.write("B.TXT", "second");
    RunResult run = run_keys(disk, "fileops a.txt b.txt\rexit\r");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("RFF A00 RFF A00 R00 M00 F00 "), std::string::npos) << run.out;
    EXPECT_EQ(disk.names(), (std::vector<std::string>{"B.TXT", "FILEOPS.COM", "NEWNAME.TXT", "ZERO.DAT"}));
    EXPECT_EQ(disk.read("NEWNAME.TXT"), "first");
    EXPECT_EQ(disk.read("B.TXT"), "second");
    EXPECT_EQ(disk.read("ZERO.DAT"), std::string(3 * 128, '\0') + std::string(128, 'Z'));
    struct stat st {};
    ASSERT_EQ(stat(disk.file("NEWNAME.TXT").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);  // writable again
}

// A thousand programs that each leave a file open: each one's files are
// released when it ends, so with room for far fewer open files than runs,
// every open works, and `dir` and a program still work at the end.
TEST(Files, AThousandRunsThatLeaveAFileOpen) {
    ScratchDisk disk;
    disk.add_program("OPENLEAK");
    disk.add_program("ARGS");
    disk.write("DATA.TXT", std::string(128, 'd'));
    constexpr int RUNS = 1000;
    std::string keys;
    for (int run = 0; run < RUNS; ++run) keys += "openleak data.txt\r";
    keys += "dir\rargs last\rexit\r";
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit few = saved;
    few.rlim_cur = 128;  // the child inherits it
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    RunOptions options = piped_options(keys);
    options.timeout_seconds = 120;
    RunResult run = run_cpmhost(disk.path(), options);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    EXPECT_EQ(count_of(run.out, "O00 R00 "), RUNS);
    EXPECT_EQ(count_of(run.out, "OFF"), 0);
    EXPECT_NE(run.out.find("A: ARGS     COM : DATA     TXT : OPENLEAK COM"), std::string::npos)
        << run.out.substr(run.out.size() > 2000 ? run.out.size() - 2000 : 0);
    EXPECT_NE(run.out.find("[ LAST]"), std::string::npos) << run.out.substr(run.out.size() - 500);
}

// Three host files that differ only in case are one CP/M file: `dir` shows it
// once, `era` removes only the one that answers to the name, and `xdir`
// still lists the others.
TEST(Files, CaseVariantsAreOneCpmFile) {
    ScratchDisk disk;
    disk.write("notes.txt", "lower");
    disk.write("NOTES.TXT", "upper");
    disk.write("Notes.Txt", "mixed");
    RunResult run = run_keys(disk, "dir\rera notes.txt\rxdir\rexit\r");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(count_of(run.out, "NOTES    TXT"), 1) << run.out;
    EXPECT_EQ(disk.names(), (std::vector<std::string>{"Notes.Txt", "notes.txt"}));
    EXPECT_NE(run.out.find("Notes.Txt"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("notes.txt"), std::string::npos) << run.out;
}

}  // namespace
