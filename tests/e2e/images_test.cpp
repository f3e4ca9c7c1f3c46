// Disk images as drives, end to end: images cpmtools made are mounted with
// --drive, CP/M programs work on them through the BDOS and the BIOS, and
// cpmtools reads back what they wrote.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cpmtools.h"
#include "e2e/run_cpmhost.h"

namespace cpmhost_test {
namespace {

using namespace cpmtools_test;

// The last line a COMMAND run wrote: a test program's result line.
std::string result_line(const RunResult& run) {
    // The line ends at the tail go first; otherwise the last '\n' found would be the one that
    // closes the output and the result would be empty. "x\r\nM01 \r\n" gives "M01 ", with its
    // trailing space, which is why the expected lines below end in a space.
    std::string out = run.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    size_t at = out.find_last_of('\n');
    return at == std::string::npos ? out : out.substr(at + 1);
}

// Each test gets its own scratch directory, which holds the images and host files and is also the
// directory cpmhost runs in. Drive options can therefore name directories and scripts there by
// relative paths.
class Images : public ::testing::Test {
protected:
    // Makes an empty image with mkfs.cpm and returns its host path. A failure is an EXPECT because
    // gtest's ASSERT macros return without a value and cannot stand in a function that returns a
    // string.
    std::string image(const std::string& format, const std::string& name = "disk.img") {
        std::string path = disk_.file(name);
        Shell made = shell("mkfs.cpm -f " + format + " " + path);
        EXPECT_EQ(made.status, 0) << made.output;
        return path;
    }
    // Copies a host file onto the image; `cpm` is the target as user number, colon and name. The
    // words reach the shell unquoted, so a name with characters special to the shell must bring
    // its own quotes. The ASSERT leaves only this helper: the calling test goes on after a failed
    // copy.
    void put(const std::string& format, const std::string& image, const std::string& host,
             const std::string& cpm) {
        Shell copied = shell("cpmcp -f " + format + " " + image + " " + host + " " + cpm);
        ASSERT_EQ(copied.status, 0) << copied.output;
    }
    std::string get(const std::string& format, const std::string& image, const std::string& cpm) {
        std::string target = disk_.file("got.tmp");
        // Every call uses the same target, so the last call's copy is removed first. Otherwise a
        // failed copy could hand back the bytes of the file fetched before.
        std::remove(target.c_str());
        Shell copied = shell("cpmcp -f " + format + " " + image + " " + cpm + " " + target);
        EXPECT_EQ(copied.status, 0) << copied.output;
        return read_file(target);
    }
    // For runs that need only arguments; tests that also give console input or a time limit fill
    // in RunOptions themselves.
    RunResult run(const std::vector<std::string>& arguments) {
        RunOptions options;
        options.arguments = arguments;
        return run_cpmhost(disk_.path(), options);
    }

    ScratchDisk disk_;
};

// BIG.DAT as IMGFILES leaves it: 300 records that hold their numbers, record
// 150 all 'X', and record 300 added.
std::string expected_big() {
    // The loop gives 301 records of 128 bytes, 38,528 in all. Each is filled with the low byte of
    // its number, with the high byte at offset 1. That byte tells records 44 (002C) and 300 (012C)
    // apart, whose low bytes are the same.
    std::string bytes;
    for (int record = 0; record <= 300; ++record) {
        std::string r(128, char(record & 0xFF));
        r[0] = char(record & 0xFF);
        r[1] = char(record >> 8);
        // This comes after the number bytes are set, so that record 150 is 'X' throughout and
        // carries no number.
        if (record == 150) r = std::string(128, 'X');
        bytes += r;
    }
    return bytes;
}

// These names go both to cpmtools and into the drive option, so both sides must know them. The two
// differ in how a directory entry stores block numbers: one byte each for the 243 blocks of the
// first, two bytes each for the 2,042 of the second.
const char* const FORMATS[] = {"ibm-3740", "8megAltairSIMH"};

TEST_F(Images, AProgramsFileWorkIsWhatCpmtoolsReadsBackFromACleanImage) {
    for (const char* format : FORMATS) {
        SCOPED_TRACE(format);
        std::string path = image(format, std::string(format) + ".img");
        // The program itself is on the image, put there by cpmtools.
        put(format, path, std::string(TEST_PROGRAMS_DIR) + "/IMGFILES.COM", "0:imgfiles.com");
        // An image drive is given as letter=file:format. The last argument is the command to run:
        // it loads the program from the image and passes it the same drive to work on.
        RunResult ran = run({"-d", std::string("C=") + path + ":" + format, "c:imgfiles c:"});
        EXPECT_EQ(ran.status, 0) << ran.err;
        // The counts are hexadecimal: 012C is 300 and 012D is 301, matching expected_big() without
        // and with its added last record.
        EXPECT_EQ(result_line(ran),
                  "M00 W00 C00 O00 R01 N012C V00 r00 s00 P00C9 w00 w00 C00 S00 Z012D m00 x00 c00 "
                  "N00 A00 EFF T00 U00 D00 ");
        // The whole listing is compared, so a leftover or missing file fails here as well as a
        // wrong name.
        EXPECT_EQ(shell(std::string("cpmls -f ") + format + " " + path).output,
                  "0:\nbig.dat\nimgfiles.com\nnew.txt\n");
        std::string listing = shell(std::string("cpmls -F -f ") + format + " " + path).output;
        size_t line = listing.find("NEW      TXT");
        ASSERT_NE(line, std::string::npos) << listing;
        // Only the line of NEW.TXT is searched, so the letters cannot be matched in another file's
        // line. If that line is the last and has no '\n', the length becomes huge and substr stops
        // at the end of the text.
        EXPECT_NE(listing.substr(line, listing.find('\n', line) - line).find("RSA"), std::string::npos)
            << listing;
        EXPECT_EQ(get(format, path, "0:big.dat"), expected_big());
        // CP/M files are stored in whole 128-byte records, so what cpmtools returns can be longer
        // than the text. Only the 20 characters of the text itself are compared.
        EXPECT_EQ(get(format, path, "0:new.txt").substr(0, 20), "Text on the image.\r\n");
        EXPECT_EQ(fsck_problems(format, path), "");
    }
}

TEST_F(Images, AFullImageGivesTwoAndStaysClean) {
    std::string path = image("ibm-3740");
    disk_.add_program("FILLDISK");
    // Three bytes still take a whole block. Placed before the fill, the file also shows that
    // filling the image overwrites nothing already there.
    write_file(disk_.file("one.txt"), "one");
    put("ibm-3740", path, disk_.file("one.txt"), "0:one.txt");
    RunResult ran = run({"-d", "C=" + path + ":ibm-3740", "filldisk c:"});
    // 241 data blocks of 1 KB, one of them ONE.TXT's: 240 × 8 records.
    EXPECT_EQ(result_line(ran), "M01 W02 N0780 C00 ");
    EXPECT_EQ(fsck_problems("ibm-3740", path), "");
    EXPECT_EQ(get("ibm-3740", path, "0:one.txt"), "one");
}

TEST_F(Images, BiosSectorsAreTheFormatsLayout) {
    const struct {
        const char* format;
        const char* line;
        size_t first_sector;  // where the write to track 0's first sector lands
    } cases[] = {
        // 26 sectors with the 6-sector skew (a translation table from 1),
        // two boot tracks, 243 blocks.
        {"ibm-3740", "T01 S001A O0002 D00F2 L01 L07 R00 A       TXT W00 E01 ", 0},
        // 32 sectors in order (from 0), six boot tracks, 2,042 blocks.
        {"8megAltairSIMH", "T00 S0020 O0006 D07F9 L00 L01 R00 A       TXT W00 E01 ", 0},
    };
    disk_.add_program("BIOSDISK");
    write_file(disk_.file("a.txt"), "a");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        std::string path = image(c.format);
        put(c.format, path, disk_.file("a.txt"), "0:a.txt");
        RunResult ran = run({"-d", std::string("C=") + path + ":" + c.format, "biosdisk c:"});
        EXPECT_EQ(result_line(ran), c.line) << ran.err;
        // Track 0 is one of the boot tracks, outside the file area. The raw write must show at
        // this byte offset of the image file, while A.TXT, checked next, stays as it was.
        EXPECT_EQ(read_file(path).substr(c.first_sector, 128), std::string(128, 'B'));
        EXPECT_EQ(get(c.format, path, "0:a.txt"), "a");
    }
}

// On a directory drive the sector entries still stop the system.
TEST_F(Images, BiosSectorsStillStopOnADirectoryDrive) {
    disk_.add_program("BIOSDISK");
    RunOptions options;
    options.arguments = {"biosdisk a:"};
    options.input = "\x03";
    RunResult ran = run_cpmhost(disk_.path(), options);
    EXPECT_NE(ran.err.find("Illegal call: HOME! System halted."), std::string::npos) << ran.err;
}

TEST_F(Images, CommandsWorkOnAnImageDrive) {
    std::string path = image("ibm-3740");
    write_file(disk_.file("hello.txt"), "hello from the image\r\n");
    put("ibm-3740", path, disk_.file("hello.txt"), "0:hello.txt");
    // The same text goes to user 3 under another name, so the second "dir" of the script shows
    // whether "user 3" took effect.
    put("ibm-3740", path, disk_.file("hello.txt"), "3:other.txt");
    disk_.write(
        "scripts/run.cpm",
        "c:\ndir\ntype hello.txt\nsave 2 saved.com\nren kept.com=saved.com\nuser 3\ndir\nera other.txt\nxdir\n");
    // The script does not end the session itself, so "exit" follows as the last argument.
    RunResult ran = run({"-d", "C=" + path + ":ibm-3740", "-a", "scripts/run.cpm", "exit"});
    std::string out = after_sign_on(ran.out);
    EXPECT_NE(out.find("C: HELLO    TXT"), std::string::npos) << out;
    EXPECT_NE(out.find("hello from the image"), std::string::npos) << out;
    EXPECT_NE(out.find("C: OTHER    TXT"), std::string::npos) << out;
    EXPECT_NE(out.find("List of disk image " + path + " (ibm-3740)"), std::string::npos) << out;
    // "save 2" writes two pages of 256 bytes, hence 512. The script is at user 3 by then, so
    // "xdir" lists files of other user numbers too.
    EXPECT_NE(out.find(" 0 ---        512 KEPT.COM"), std::string::npos) << out;
    EXPECT_EQ(shell("cpmls -f ibm-3740 " + path).output, "0:\nhello.txt\nkept.com\n");
    EXPECT_EQ(get("ibm-3740", path, "0:kept.com").size(), 512u);
    EXPECT_EQ(fsck_problems("ibm-3740", path), "");
}

// Open leaves the current record as the FCB had it: the command processor
// starts the default FCB's reads at record 0 itself, so a file read to its end
// by one command does not leave the next one's file read as ended.
TEST_F(Images, AFileReadToItsEndLeavesTheNextTypeAndLoadWhole) {
    std::string path = image("ibm-3740");
    write_file(disk_.file("hello.txt"), "hello from the image\r\n");
    put("ibm-3740", path, disk_.file("hello.txt"), "0:hello.txt");
    put("ibm-3740", path, std::string(TEST_PROGRAMS_DIR) + "/ARGS.COM", "0:args.com");
    disk_.write("scripts/run.cpm", "c:\ntype hello.txt\ntype hello.txt\nargs one\n");
    RunResult ran = run({"-d", "C=" + path + ":ibm-3740", "-a", "scripts/run.cpm", "exit"});
    std::string out = after_sign_on(ran.out);
    // Both commands and their texts are searched for as one string, so the second "type" must
    // print the whole text straight after its prompt.
    EXPECT_NE(
        out.find("C>type hello.txt\r\nhello from the image\r\nC>type hello.txt\r\nhello from the image\r\n"),
        std::string::npos)
        << out;
    // Loading a program is the third read after a file was read to its end. The 04 is the length
    // of " ONE", with its leading space.
    EXPECT_NE(out.find("C>args one\r\n04 [ ONE]"), std::string::npos) << out;
    EXPECT_EQ(ran.status, 0);
}

TEST_F(Images, DriveOptionsAndTheirFailures) {
    std::string good = image("ibm-3740");
    std::string small = disk_.file("small.img");
    // An ibm-3740 image has 77 tracks of 26 sectors of 128 bytes, 256,256 bytes in all, so 1,000
    // bytes fall far short.
    write_file(small, std::string(1000, char(0xE5)));
    std::string small_before = read_file(small);
    std::filesystem::create_directory(disk_.file("e-dir"));
    write_file(disk_.file("e-dir/e.txt"), "e");
    // The table keeps only a pointer to this text, so the string must be a named variable that
    // outlives the loop.
    const std::string own_mount = "Drive D: " + good + ": drive C: has it mounted\n";
    // clang-format off
    const struct {
        // A null message or output is not checked; the exit status is checked in each case.
        // Options refused at the start give status 2, while a drive that is unknown or whose image
        // is already mounted gives only a message and status 0.
        std::vector<std::string> arguments;
        int status;
        const char* message;   // on the error stream
        const char* output;    // on standard output
    } cases[] = {
        {{"-d", "E=e-dir", "dir e:"}, 0, nullptr, "E: E        TXT"},
        {{"--drive=E=e-dir", "dir e:"}, 0, nullptr, "E: E        TXT"},
        {{"-d", "B=e-dir", "dir b:"}, 0, nullptr, "B: E        TXT"},
        {{"-d", "Q=e-dir", "dir"}, 2, "Drive option Q=e-dir: drives are A to P", nullptr},
        {{"-d", "E=no-such-dir", "dir"}, 2, "Drive option E=no-such-dir: no such directory (an image needs FILE:FORMAT)", nullptr},
        {{"-d", "C=missing.img:ibm-3740", "dir"}, 2, "Drive C: missing.img: no such file", nullptr},
        {{"-d", "C=" + good + ":no-such-format", "dir"}, 2, "unknown format no-such-format", nullptr},
        {{"-d", "C=" + small + ":ibm-3740", "dir"}, 2, "small.img: too small for its format", nullptr},
        {{"-d", "C=e-dir:ibm-3740", "dir"}, 2, "e-dir: not a regular file", nullptr},
        {{"-d", "C=" + good + ":ibm-3740", "-d", "D=" + good + ":ibm-3740", "dir d:"}, 0,
         "Drive D: is not mounted", nullptr},
        {{"-d", "C=" + good + ":ibm-3740", "-d", "D=" + good + ":ibm-3740:ro", "dir d:"}, 0,
         own_mount.c_str(), nullptr},
        {{"dir e:"}, 0, "Drive E: does not exist", nullptr},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        RunResult ran = run(c.arguments);
        EXPECT_EQ(ran.status, c.status) << ran.err;
        if (c.message != nullptr) {
            EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
        }
        if (c.output != nullptr) {
            EXPECT_NE(ran.out.find(c.output), std::string::npos) << ran.out;
        }
    }
    // Checked after the whole table has run, so it covers every case that named either image.
    EXPECT_EQ(read_file(small), small_before) << "a refused image is not written";
    EXPECT_EQ(fsck_problems("ibm-3740", good), "");
}

TEST_F(Images, TheEnvironmentMapsDrivesAndTheOptionsWin) {
    std::filesystem::create_directory(disk_.file("env-dir"));
    std::filesystem::create_directory(disk_.file("opt-dir"));
    write_file(disk_.file("env-dir/env.txt"), "e");
    write_file(disk_.file("opt-dir/opt.txt"), "o");
    // Drive F: comes from the environment alone, while G: is set both ways to a different
    // directory, so its listing tells which one won.
    setenv("CPMHOST_DRIVE_F", "env-dir", 1);
    setenv("CPMHOST_DRIVE_G", "env-dir", 1);
    RunResult ran = run({"-d", "G=opt-dir", "dir f:"});
    RunResult other = run({"-d", "G=opt-dir", "dir g:"});
    // Both variables are removed before the checks, so that later tests in this process do not
    // pass the mappings on to their own runs.
    unsetenv("CPMHOST_DRIVE_F");
    unsetenv("CPMHOST_DRIVE_G");
    EXPECT_NE(ran.out.find("F: ENV      TXT"), std::string::npos) << ran.out;
    EXPECT_NE(other.out.find("G: OPT      TXT"), std::string::npos) << other.out;
}

TEST_F(Images, AReadOnlyImageTakesNoWrite) {
    std::string path = image("ibm-3740");
    disk_.add_program("FILLDISK");
    std::string before = read_file(path);
    RunResult ran = run({"-d", "C=" + path + ":ibm-3740:ro", "filldisk c:"});
    EXPECT_EQ(result_line(ran), "MFF W05 N0000 CFF ");
    // The image is compared byte for byte, so even a change to its directory would fail, not only
    // file data.
    EXPECT_EQ(read_file(path), before);
}

// A full restart puts every drive back where the options put it, whatever
// cd did to it meanwhile.
TEST_F(Images, AFullRestartPutsTheDrivesBack) {
    std::filesystem::create_directory(disk_.file("b-dir"));
    std::filesystem::create_directory(disk_.file("elsewhere"));
    write_file(disk_.file("b-dir/b.txt"), "b");
    // "elsewhere" is empty, so the script's own "dir" cannot show B.TXT. The one listing counted
    // below must come from the "dir" typed after the reset, and would be missing if B: had stayed
    // where cd left it.
    disk_.write("scripts/run.cpm", "b:\ncd ../elsewhere\ndir\nreset\n");
    RunOptions options;
    options.arguments = {"-d", "B=b-dir", "-a", "scripts/run.cpm"};
    options.input = "b:\rdir\rexit\r";
    RunResult ran = run_cpmhost(disk_.path(), options);
    EXPECT_EQ(count_of(ran.out, "B: B        TXT"), 1) << ran.out;
}

// A batch on an image drive A: (the batch tool's disk): its lines run in
// order, each after its prompt, and $$$.SUB is gone at its end, the image clean.
TEST_F(Images, ABatchOnAnImageDriveARunsAndDisappears) {
    for (const char* format : FORMATS) {
        SCOPED_TRACE(format);
        std::string path = image(format, std::string(format) + ".img");
        put(format, path, std::string(TEST_PROGRAMS_DIR) + "/MKSUB.COM", "0:mksub.com");
        put(format, path, std::string(TEST_PROGRAMS_DIR) + "/ARGS.COM", "0:args.com");
        // The batch reaches a prompt at user 2, so ARGS is placed under that user number as well
        // as under 0.
        put(format, path, std::string(TEST_PROGRAMS_DIR) + "/ARGS.COM", "2:args.com");
        RunResult ran = run({"-d", "A=" + path + ":" + format, "mksub"});
        EXPECT_EQ(ran.status, 0) << ran.err;
        std::string out = after_sign_on(ran.out);
        EXPECT_NE(out.find("A>args one\r\n04 [ ONE]"), std::string::npos) << out;
        EXPECT_NE(out.find("A2>ARGS THREE\r\n06 [ THREE]"), std::string::npos) << out;
        // cpmls prints one section for each user number that has files. The exact match shows that
        // $$$.SUB is in neither.
        EXPECT_EQ(shell(std::string("cpmls -f ") + format + " " + path).output,
                  "0:\nargs.com\nmksub.com\n\n2:\nargs.com\n");
        EXPECT_EQ(fsck_problems(format, path), "");
    }
}

// A line feeder (as XSUB) on an image drive A: takes its lines off $$$.SUB
// by lowering the record count and closing, so each line is fed once.
TEST_F(Images, ALineFeederOnAnImageDriveAFeedsEachLineOnce) {
    std::string path = image("ibm-3740");
    for (const char* program : {"LFEED", "LINEIN", "ROVEC"}) {
        // With no name after the colon, cpmcp keeps the host file's name.
        put("ibm-3740", path, std::string(TEST_PROGRAMS_DIR) + "/" + program + ".COM", "0:");
    }
    std::string batch = cpmhost_test::batch_file({"lfeed", "linein", "HELLO FEEDER", "END", "rovec"});
    write_file(disk_.file("batch.sub"), batch);
    // The single quotes keep the shell from replacing "$$" with its process number.
    put("ibm-3740", path, disk_.file("batch.sub"), "'0:$$$.sub'");
    RunOptions options;
    options.arguments = {"-d", "A=" + path + ":ibm-3740"};
    options.input = "exit\r";
    // A line that never came off the file could be fed again without end; the limit bounds such a
    // run, and the messages below show only the first 2,000 characters of its output.
    options.timeout_seconds = 10;
    RunResult ran = run_cpmhost(disk_.path(), options);
    EXPECT_EQ(count_of(ran.out, "=[HELLO FEEDER] ok"), 1) << ran.out.substr(0, 2000);
    EXPECT_NE(ran.out.find("lines:02"), std::string::npos) << ran.out.substr(0, 2000);
    EXPECT_EQ(shell("cpmls -f ibm-3740 " + path).output, "0:\nlfeed.com\nlinein.com\nrovec.com\n");
    EXPECT_EQ(fsck_problems("ibm-3740", path), "");
}

}  // namespace
}  // namespace cpmhost_test
