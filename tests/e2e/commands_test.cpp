// The built-in commands through the real binary, each with its messages and
// the stream each message goes to, and the files they leave behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/run_cpmhost.h"
#include "small_disk.h"

namespace {

using cpmhost_test::after_banner;
using cpmhost_test::after_sign_on;
using cpmhost_test::count_of;
using cpmhost_test::RunOptions;
using cpmhost_test::RunResult;
using cpmhost_test::ScratchDisk;
using cpmhost_test::SCRIPT_PATH;
using cpmhost_test::run_cpmhost;
using cpmhost_test::run_keys;
using cpmhost_test::run_keys_in;
using cpmhost_test::run_script;

// The error stream after "Executing ..." for the script.
std::string script_err(const RunResult& run) {
    std::string err = after_banner(run.err);
    std::string executing = std::string("Executing A:") + SCRIPT_PATH + "\n";
    if (err.rfind(executing, 0) != 0) return "<no Executing line>" + err;
    return err.substr(executing.size());
}

TEST(Commands, HelpListsTheCommandWordsInTableOrder) {
    ScratchDisk disk;
    RunResult run = run_script(disk, "help");
    ASSERT_EQ(run.status, 0);
    // One listing on the console, as the screen shows it.
    EXPECT_EQ(after_sign_on(run.out),
              "A>help\r\nAvailable commands:\r\n"
              "dir\r\nera\r\nren\r\ntype\r\nsave\r\nuser\r\nhelp\r\nreset\r\nxdir\r\nxtype\r\ncd\r\ntpa\r\n"
              "bflg\r\nexit\r\nfreq\r\nterm\r\nkeys\r\nA>");
    EXPECT_EQ(script_err(run), "");
}

TEST(Commands, WordsMatchRegardlessOfCaseAndOnlyWhole) {
    struct Case {
        const char* line;
        const char* err;
    };
    const Case cases[] = {
        {"User 7", "User: 7\n"},
        {"USER\t8", "User: 8\n"},
        {"USERX", "Error opening file!\n"},  // no built-in command: a program name
        {"  user", "User: 0\n"},
    };
    for (const Case& c : cases) {
        ScratchDisk disk;
        RunResult run = run_script(disk, c.line);
        EXPECT_EQ(script_err(run), c.err) << c.line;
    }
}

TEST(Commands, DirListsFourEntriesToALine) {
    ScratchDisk disk;
    for (const char* name : {"FOO.COM", "BAR.TXT", "baz.txt", "QUX.COM", "LONGFILENAME.TXT", "x.y.z"})
        disk.write(name, "data");
    std::filesystem::create_directory(disk.file("SUBDIR"));
    struct Case {
        const char* line;
        const char* out;  // after the line and its line end, up to the next prompt
    };
    const Case cases[] = {
        {"dir", "A: BAR      TXT : BAZ      TXT : FOO      COM : QUX      COM \r\nA>"},
        {"dir *.com", "A: FOO      COM : QUX      COM \r\nA>"},
        {"dir b:", "B: BAR      TXT : BAZ      TXT : FOO      COM : QUX      COM \r\nA>"},
        {"dir b*.*", "A: BAR      TXT : BAZ      TXT \r\nA>"},
        {"dir nothing.at", "A>"},
    };
    for (const Case& c : cases) {
        RunResult run = run_script(disk, c.line);
        ASSERT_EQ(run.status, 0) << c.line;
        EXPECT_EQ(after_sign_on(run.out), std::string("A>") + c.line + "\r\n" + c.out) << c.line;
        EXPECT_EQ(script_err(run), "") << c.line;
    }
}

TEST(Commands, DirStartsEveryLineWithTheDrive) {
    ScratchDisk disk;
    for (const char* name : {"A.COM", "B.COM", "C.COM", "D.COM", "E.COM"}) disk.write(name, "");
    RunResult run = run_script(disk, "b:\ndir");
    EXPECT_EQ(after_sign_on(run.out),
              "A>b:\r\nB>dir\r\nB: A        COM : B        COM : C        COM : D        COM \r\n"
              "B: E        COM \r\nB>");
}

// The text ends at the first 0x1A, wherever it is; without one, at the end
// of the file.
TEST(Commands, TypeWritesTheTextUpToTheFirstEndOfTextMark) {
    std::string records[4];
    for (int i = 0; i < 4; ++i) records[i] = std::string(126, char('a' + i)) + "\r\n";
    const std::string text = records[0] + records[1] + records[2] + records[3] + "tail";
    // Where a 0x1A replaces a character of the text: in the first record (the
    // later ones are not typed), inside a later one, inside the short last
    // record, and none (the whole file is typed).
    for (size_t mark : {size_t(7), size_t(2 * 128 + 40), size_t(4 * 128 + 2), text.size()}) {
        ScratchDisk disk;
        std::string file = text;
        if (mark < file.size()) file[mark] = '\x1A';
        disk.write("TEXT.TXT", file);
        RunResult run = run_script(disk, "type text.txt");
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(after_sign_on(run.out), "A>type text.txt\r\n" + text.substr(0, mark) + "\r\nA>") << mark;
    }
}

TEST(Commands, TypeOfAMissingOrAmbiguousFileWritesNothing) {
    ScratchDisk disk;
    disk.write("ONE.TXT", "one");
    for (const char* line : {"type none.txt", "type *.txt", "type", "type one.?xt"}) {
        RunResult run = run_script(disk, line);
        EXPECT_EQ(after_sign_on(run.out), std::string("A>") + line + "\r\nA>") << line;
        EXPECT_EQ(script_err(run), "") << line;
    }
}

TEST(Commands, UserReportsAndSetsTheUserNumber) {
    struct Case {
        const char* line;
        const char* err;
        const char* prompt;
    };
    // clang-format off
    const Case cases[] = {
        {"user 12", "User: 12\n", "A12>"}, {"user 16", "User: 16\n", "A>"},
        {"user -1", "User: -1\n", "A>"},   {"user", "User: 0\n", "A>"},
        {"user 7", "User: 7\n", "A7>"},    {"user x", "User: 0\n", "A>"},
    };
    // clang-format on
    for (const Case& c : cases) {
        ScratchDisk disk;
        RunResult run = run_script(disk, c.line);
        EXPECT_EQ(script_err(run), c.err);
        EXPECT_EQ(after_sign_on(run.out), std::string("A>") + c.line + "\r\n" + c.prompt) << c.line;
    }
}

TEST(Commands, CdShowsAndChangesTheHostDirectory) {
    ScratchDisk disk;
    std::filesystem::create_directory(disk.file("lower"));
    disk.write("lower/INSIDE.TXT", "x");
    std::string here = std::filesystem::canonical(disk.path()).string();
    struct Case {
        const char* script;
        std::string out;
    };
    // clang-format off
    const Case cases[] = {
        {"cd", "A>cd\r\n" + here + "\n\r\nA>"},
        {"cd nosuchdir", "A>cd nosuchdir\r\nPath not found!\n\nA>"},
        // A host path keeps the case it was typed in.
        {"cd lower\ncd\ndir", "A>cd lower\r\nA>cd\r\n" + here + "/lower\n\r\nA>dir\r\nA: INSIDE   TXT \r\nA>"},
        // The directory stays with its drive.
        {"b:\ncd lower\na:\ndir\nb:\ndir",
         "A>b:\r\nB>cd lower\r\nB>a:\r\nA>dir\r\nA>b:\r\nB>dir\r\nB: INSIDE   TXT \r\nB>"},
    };
    // clang-format on
    for (const Case& c : cases) {
        RunResult run = run_script(disk, c.script);
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(after_sign_on(run.out), c.out) << c.script;
    }
}

TEST(Commands, ResetBringsEveryDriveBackToTheStartDirectory) {
    ScratchDisk disk;
    std::filesystem::create_directory(disk.file("sub"));
    disk.write("sub/IN.TXT", "x");
    disk.write("TOP.TXT", "x");
    RunResult run = run_keys(disk, "cd sub\rreset\rdir\r");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(count_of(run.out, "64k CP/M vers 2.2"), 2);
    EXPECT_EQ(after_sign_on(after_sign_on(run.out)), "A>dir\r\r\nA: TOP      TXT \r\nA>");
}

TEST(Commands, XdirListsEveryHostEntry) {
    ScratchDisk disk;
    disk.write("FOO.COM", std::string(1234, 'x'));
    disk.write("long name.text", "");
    disk.write(".hidden", "ab");
    disk.write("ro.txt", "abc");
    chmod(disk.file("ro.txt").c_str(), 0444);
    std::filesystem::create_directory(disk.file("Sub"));
    disk.write("big.dat", "");
    std::filesystem::resize_file(disk.file("big.dat"), 5ull << 30);  // sparse: 5 GiB, beyond 32 bits
    RunResult run = run_script(disk, "xdir");
    ASSERT_EQ(run.status, 0);
    std::string here = std::filesystem::canonical(disk.path()).string();
    // The whole listing goes to the console.
    std::string out = after_sign_on(run.out);
    const std::pair<const char*, const char*> entries[] = {
        {"---H-", "\\.hidden"}, {"-----", "FOO\\.COM"}, {"-----", "big\\.dat"}, {"-----", "long name\\.text"},
        {"----R", "ro\\.txt"},  {"-D---", "Sub"},       {"-D---", "scripts"}};
    for (const auto& [attributes, name] : entries) {
        std::regex line(std::string(attributes) + " +\\d+ " + name + "\r\n");
        EXPECT_TRUE(std::regex_search(out, line)) << name << out;
    }
    // The directory's own entries come as the host delivers them.
    EXPECT_TRUE(std::regex_search(out, std::regex(R"( -D-[H-]- +\d+ \.\r\n)"))) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex(R"( -D-[H-]- +\d+ \.\.\r\n)"))) << out;
    EXPECT_EQ(script_err(run), "");
    EXPECT_EQ(out.rfind("A>xdir\r\nList of directory " + here + "\r\n", 0), 0u) << out;
    const std::regex entry(
        R"(\n(\d| )\d\.(\d| )\d\.\d{4} \d\d:\d\d:\d\d [-A][-D][-S][-H][-R] +\d+ [^\r]+\r)");
    EXPECT_EQ(std::distance(std::sregex_iterator(out.begin(), out.end(), entry), std::sregex_iterator()), 9)
        << out;
    EXPECT_NE(out.find("-----       1234 FOO.COM\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" 5368709120 big.dat\r\n"), std::string::npos) << out;
}

TEST(Commands, XdirOfAMissingDirectory) {
    ScratchDisk disk;
    RunResult run = run_script(disk, "xdir nowhere");
    EXPECT_EQ(after_sign_on(run.out),
              "A>xdir nowhere\r\nList of directory nowhere\r\nError opening selected directory!\n\nA>");
    EXPECT_EQ(script_err(run), "");
}

TEST(Commands, XtypeWritesAHostTextFile) {
    ScratchDisk disk;
    disk.write("notes.txt", "one\r\ntwo\rthree\n\x1Ahidden");
    struct Case {
        const char* line;
        const char* out;
    };
    const Case cases[] = {
        {"xtype notes.txt", "one\r\ntwo\rthree\r\n"},  // each line ends with CR LF
        {"xtype NOTES.TXT", "File not found!\n\n"},    // host paths are exact
        {"xtype", "Wrong command syntax!\n\n"},
    };
    for (const Case& c : cases) {
        RunResult run = run_script(disk, c.line);
        EXPECT_EQ(after_sign_on(run.out), std::string("A>") + c.line + "\r\n" + c.out + "A>") << c.line;
    }
}

TEST(Commands, FreqSetsAndReportsTheClock) {
    ScratchDisk disk;
    disk.add_program("CPULOOP");
    RunResult first = run_script(disk, "freq");
    EXPECT_EQ(script_err(first), "Requested frequency: 10000kHz\n");

    RunResult run = run_script(disk, "freq 4000\ncpuloop\nfreq\n");
    ASSERT_EQ(run.status, 0);
    std::string err = script_err(run);
    EXPECT_EQ(err.rfind("Requested frequency: 4000kHz\n", 0), 0u) << err;
    std::smatch figures;
    ASSERT_TRUE(std::regex_search(err, figures,
                                  std::regex(R"(\nRequested frequency: 4000kHz\nLast simulated frequency: )"
                                             R"((\d+)kHz \((\d+) cycles in (\d+) ms\)\n)")))
        << err;
    long khz = std::stol(figures[1]);
    long cycles = std::stol(figures[2]);
    long ms = std::stol(figures[3]);
    EXPECT_GE(cycles, 1703936);  // one round of the loop
    // The clock comes from the run's microseconds, so it lies between the
    // whole milliseconds' figures.
    EXPECT_LE(khz, cycles / ms);
    EXPECT_GE(khz, cycles / (ms + 1));
}

TEST(Commands, FreqRefusesValuesTheExecutionLoopCannotUse) {
    ScratchDisk disk;
    struct Case {
        const char* line;
        bool accepted;
        const char* shown;
    };
    // clang-format off
    const Case cases[] = {
        {"freq 0", false, "0"},           {"freq -5", false, "-5"},        {"freq abc", false, "0"},
        {"freq 100000001", false, "100000001"}, {"freq 4294967295", false, "-1"},
        {"freq 100000000", true, "100000000"},  {"freq 1", true, "1"},
    };
    // clang-format on
    for (const Case& c : cases) {
        RunResult run = run_script(disk, std::string(c.line) + "\nfreq");
        std::string err = script_err(run);
        std::string kept = c.accepted ? c.shown : "10000";
        std::string refusal = c.accepted ? ""
                                         : std::string("Frequency ") + c.shown +
                                               "kHz refused: it must be from 1 to 100000000kHz\n";
        EXPECT_EQ(err, refusal + "Requested frequency: " + (c.accepted ? c.shown : "10000") +
                           "kHz\nRequested frequency: " + kept + "kHz\n")
            << c.line;
    }
}

TEST(Commands, ExitEndsTheProcessAtOnce) {
    ScratchDisk disk;
    RunResult run = run_script(disk, "exit\nuser 3\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(after_sign_on(run.out), "A>exit\r\n");
    EXPECT_EQ(script_err(run), "");
}

TEST(Commands, EraErasesWithWildcards) {
    ScratchDisk disk;
    for (const char* name : {"A.BAK", "b.bak", "C.TXT"}) disk.write(name, "x");
    RunResult run = run_script(disk, "era *.bak\nera c.txt\nera c.txt\nera");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(after_sign_on(run.out),
              "A>era *.bak\r\nA>era c.txt\r\nA>era c.txt\r\nNO FILE\r\nA>era\r\nNO FILE\r\nA>");
    EXPECT_EQ(disk.names(), std::vector<std::string>{"scripts"});
}

TEST(Commands, EraOfAllFilesAsksFirst) {
    struct Case {
        const char* answer;
        bool erased;
    };
    const Case cases[] = {{"y", true}, {"Y", true}, {"n", false}, {"yes", false}, {"", false}};
    for (const Case& c : cases) {
        ScratchDisk disk;
        disk.write("ONE.TXT", "1");
        disk.write("TWO.COM", "2");
        // The answer comes from the script, as the commands do.
        RunResult run = run_script(disk, std::string("era *.*\n") + c.answer + "\n");
        EXPECT_EQ(disk.exists("ONE.TXT"), !c.erased) << c.answer;
        EXPECT_EQ(disk.exists("TWO.COM"), !c.erased) << c.answer;
        EXPECT_EQ(
            after_sign_on(run.out).rfind(std::string("A>era *.*\r\nALL (Y/N)?") + c.answer + "\r\nA>", 0), 0u)
            << run.out;
        EXPECT_EQ(script_err(run), "") << run.err;
    }
    ScratchDisk disk;
    disk.write("ONE.TXT", "1");
    RunResult typed = run_keys(disk, "era b:*.*\ry\r");
    EXPECT_FALSE(disk.exists("ONE.TXT"));
    EXPECT_EQ(after_sign_on(typed.out), "A>era b:*.*\r\r\nALL (Y/N)?y\r\r\nA>");
}

TEST(Commands, RenRenamesNewEqualsOld) {
    ScratchDisk disk;
    disk.write("old.txt", "contents");
    disk.write("TAKEN.TXT", "other");
    struct Case {
        const char* line;
        const char* out;
    };
    const Case cases[] = {
        {"ren taken.txt=old.txt", "FILE EXISTS\r\n"},
        {"ren x.txt=missing.txt", "NO FILE\r\n"},
        {"ren a*.txt=old.txt", "REN?\r\n"},
        {"ren new.txt=o?d.txt", "REN?\r\n"},
        {"ren new.txt", "REN?\r\n"},
        {"ren b:new.txt=c:old.txt", "REN?\r\n"},
        {"ren b:new.txt=old.txt", ""},
    };
    std::string script;
    std::string expected = "A>";
    for (const Case& c : cases) {
        script += std::string(c.line) + "\n";
        expected += c.line + std::string("\r\n") + c.out + "A>";
    }
    RunResult run = run_script(disk, script);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(after_sign_on(run.out), expected);
    EXPECT_FALSE(disk.exists("old.txt"));
    EXPECT_EQ(disk.read("NEW.TXT"), "contents");
    EXPECT_EQ(disk.read("TAKEN.TXT"), "other");
}

TEST(Commands, SaveWritesPagesFromTheProgramArea) {
    ScratchDisk disk;
    disk.add_program("ARGS");
    std::string program = disk.read("ARGS.COM");
    RunResult run = run_script(disk, "args\nsave 1 copy.com\nsave 0 empty.com\ncopy again\n");
    ASSERT_EQ(run.status, 0);
    std::string saved = disk.read("COPY.COM");
    ASSERT_EQ(saved.size(), 256u);
    // The program from 0x0100, its short last record padded with 0x1A by the
    // loader's read, and nothing from beyond it.
    ASSERT_LT(program.size(), 256u);
    size_t loaded = (program.size() + 127) / 128 * 128;
    EXPECT_EQ(saved.substr(0, program.size()), program);
    EXPECT_EQ(saved.substr(program.size(), loaded - program.size()),
              std::string(loaded - program.size(), '\x1A'));
    EXPECT_EQ(saved.substr(loaded), std::string(256 - loaded, '\0'));
    EXPECT_TRUE(disk.exists("EMPTY.COM"));
    EXPECT_EQ(disk.read("EMPTY.COM").size(), 0u);
    EXPECT_NE(run.out.find("06 [ AGAIN]"), std::string::npos) << run.out;  // the copy runs
    EXPECT_EQ(run.err.find("Possible read-write request"), std::string::npos) << run.err;
}

TEST(Commands, SaveRefusesWhatItCannotParse) {
    ScratchDisk disk;
    for (const char* line :
         {"save x.com", "save 2 *.com", "save 256 big.com", "save -1 neg.com", "save 3", "save 2x y.com"}) {
        RunResult run = run_script(disk, line);
        EXPECT_EQ(after_sign_on(run.out), std::string("A>") + line + "\r\nSAVE?\r\nA>") << line;
    }
    EXPECT_EQ(disk.names(), std::vector<std::string>{"scripts"});
}

// Read-only files: "save" does not replace one, "era" and "ren" leave it as
// it is, and each says so; "era" goes on with the other files.
TEST(Commands, ReadOnlyFilesAreRefusedWithTheirReason) {
    struct Case {
        const char* script;
        const char* out;                 // after the first prompt
        std::vector<std::string> names;  // left afterwards, besides the scripts
    };
    // clang-format off
    const Case cases[] = {
        {"save 1 locked.com", "save 1 locked.com\r\nFILE R/O\r\nA>", {"B.BAK", "C.BAK", "LOCKED.COM"}},
        {"era locked.com", "era locked.com\r\nFILE R/O: LOCKED.COM\r\nA>", {"B.BAK", "C.BAK", "LOCKED.COM"}},
        {"ren free.com=locked.com", "ren free.com=locked.com\r\nFILE R/O\r\nA>", {"B.BAK", "C.BAK", "LOCKED.COM"}},
        {"era *.*\ny", "era *.*\r\nALL (Y/N)?y\r\nFILE R/O: LOCKED.COM\r\nA>", {"LOCKED.COM"}},
        {"era *.bak", "era *.bak\r\nA>", {"LOCKED.COM"}},
        {"era ?.*", "era ?.*\r\nA>", {"LOCKED.COM"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        ScratchDisk disk;
        disk.write("LOCKED.COM", "keep");
        chmod(disk.file("LOCKED.COM").c_str(), 0444);
        disk.write("B.BAK", "b");
        disk.write("C.BAK", "c");
        RunResult run = run_script(disk, c.script);
        ASSERT_EQ(run.status, 0) << c.script;
        EXPECT_EQ(after_sign_on(run.out), std::string("A>") + c.out) << c.script;
        EXPECT_EQ(disk.read("LOCKED.COM"), "keep") << c.script;
        std::vector<std::string> names = c.names;
        names.push_back("scripts");
        EXPECT_EQ(disk.names(), names) << c.script;
    }
}

TEST(Commands, SaveOnAFullDiskLeavesNoTruncatedFile) {
    ScratchDisk disk;
    SmallDisk small(disk.file("small"), "16k");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    RunResult run = run_keys_in(disk.file("small"), "save 2 fits.com\rsave 100 big.com\r");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(after_sign_on(run.out), "A>save 2 fits.com\r\r\nA>save 100 big.com\r\r\nNO SPACE\r\nA>");
    EXPECT_TRUE(disk.exists("small/FITS.COM"));
    EXPECT_EQ(disk.read("small/FITS.COM").size(), 512u);
    EXPECT_FALSE(disk.exists("small/BIG.COM"));
}

// Files that are no regular files never block and are refused with a clear
// message; a directory is no file at all.
TEST(Commands, TypeAndXtypeRefuseWhatIsNoRegularFile) {
    ScratchDisk disk;
    ASSERT_EQ(mkfifo(disk.file("PIPE.TXT").c_str(), 0644), 0);
    std::filesystem::create_directory(disk.file("sdir"));
    struct Case {
        const char* line;
        const char* out;
    };
    const Case cases[] = {
        {"xtype PIPE.TXT", "Not a regular file!\n\n"},
        {"xtype /dev/zero", "Not a regular file!\n\n"},
        {"xtype sdir", "File not found!\n\n"},
        {"type pipe.txt", "Not a regular file!\r\n"},
        {"type sdir", ""},  // no file to CP/M at all
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.arguments = {"-a", SCRIPT_PATH};
        options.timeout_seconds = 10;
        disk.write(SCRIPT_PATH, c.line);
        RunResult run = run_cpmhost(disk.path(), options);
        ASSERT_FALSE(run.timed_out) << c.line;
        EXPECT_EQ(after_sign_on(run.out), std::string("A>") + c.line + "\r\n" + c.out + "A>") << c.line;
    }
}

// A regular file of the kernel's that has nothing to read yet would keep a
// reader waiting for ever: xtype refuses it. /proc/kmsg is one (its reader
// takes the kernel's messages, which dmesg still shows); it needs root.
TEST(Commands, XtypeRefusesAFileThatWouldWait) {
    int kmsg = open("/proc/kmsg", O_RDONLY | O_NONBLOCK);
    struct stat st {};
    if (kmsg < 0 || fstat(kmsg, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (kmsg >= 0) close(kmsg);
        GTEST_SKIP() << "no readable /proc/kmsg here";
    }
    char buffer[4096];
    while (read(kmsg, buffer, sizeof buffer) > 0) {}
    close(kmsg);
    ScratchDisk disk;
    RunOptions options;
    options.arguments = {"-a", SCRIPT_PATH};
    options.timeout_seconds = 20;
    disk.write(SCRIPT_PATH, "xtype /proc/kmsg\n");
    RunResult run = run_cpmhost(disk.path(), options);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    // A message the kernel wrote meanwhile is shown and the text ends there.
    std::string out = after_sign_on(run.out);
    if (out.find("File cannot be read") == std::string::npos)
        GTEST_SKIP() << "the kernel wrote meanwhile: " << out;
    EXPECT_EQ(out, "A>xtype /proc/kmsg\r\nFile cannot be read without waiting!\n\nA>");
}

TEST(Script, AScriptThatIsNoRegularFileIsRefused) {
    ScratchDisk disk;
    ASSERT_EQ(mkfifo(disk.file("pipe").c_str(), 0644), 0);
    std::filesystem::create_directory(disk.file("sdir"));
    struct Case {
        const char* script;
        const char* err;  // after the banner
    };
    const Case cases[] = {
        {"pipe", "pipe: Not a regular file!\nUser: 5\n"},
        {"sdir", "sdir: File not found!\nUser: 5\n"},
        {"missing.cpm", "User: 5\n"},  // no script at all is no error
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.arguments = {"-a", c.script};
        options.input = "user 5\r";
        options.timeout_seconds = 10;
        RunResult run = run_cpmhost(disk.path(), options);
        ASSERT_FALSE(run.timed_out) << c.script;
        EXPECT_EQ(after_banner(run.err), c.err) << c.script;
        EXPECT_EQ(after_sign_on(run.out), "A>user 5\r\r\nA5>") << c.script;
    }
}

// A script line keeps its first 125 characters; the rest of it is no command.
TEST(Script, ALongLineIsCutNotSplit) {
    ScratchDisk disk;
    std::string long_line = "dir" + std::string(130, ' ') + "save 1 oops.com";
    std::string full_line = "user 2" + std::string(119, ' ');  // 125 characters exactly
    RunResult run = run_script(disk, long_line + "\r\n" + full_line + "\nuser 3\n");
    ASSERT_EQ(run.status, 0);
    EXPECT_FALSE(disk.exists("OOPS.COM"));
    EXPECT_EQ(disk.names(), std::vector<std::string>{"scripts"});
    EXPECT_EQ(script_err(run),
              "Script line longer than 125 characters: 23 more left out\nUser: 2\nUser: 3\n");
    EXPECT_EQ(after_sign_on(run.out),
              "A>" + long_line.substr(0, 125) + "\r\nA>" + full_line + "\r\nA2>user 3\r\nA3>");
}

}  // namespace
