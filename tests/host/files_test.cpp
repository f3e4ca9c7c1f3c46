// The host file layer: plain names relative to a directory handle, read-only
// files, unbuffered transfers with the length kept by the process, removal
// and rename.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/current_directory.h"
#include "host/file_length.h"
#include "host/files.h"
#include "machine/machine.h"

namespace {

namespace fs = std::filesystem;

void write_file(const std::string& name, const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file, so the bytes can be read back by the next line of a test. Opening truncates whatever
    // the name held before.
    std::ofstream(name, std::ios::binary) << bytes;
}
std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    // Stream-buffer iterators take raw bytes, so blanks and zero bytes survive. A file that cannot
    // be opened reads as an empty string, just like an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void make_read_only(const std::string& name) {
    // This replaces the whole mode with 0444 rather than clearing single bits.
    fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Works inside a fresh directory "work" under a temporary root, so that a
// name escaping it would show as a file in the root.
class HostFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before anything moves the process, since TearDown goes back there.
        host_get_current_directory(&saved_);
        char pattern[] = "/tmp/cpmhost_hostfiles_XXXXXX";
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a string literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directory(root_ + "/work");
        // The helpers above and the std::filesystem calls use names relative to the process, while
        // the functions under test go through dir_. Both must mean "work", or a test would check a
        // different file from the one it changed.
        ASSERT_TRUE(host_set_current_directory((root_ + "/work").c_str()));
        ASSERT_TRUE(host_directory_open(host_process_directory(), (root_ + "/work").c_str(), &dir_));
    }
    void TearDown() override {
        host_directory_close(&dir_);
        // The process leaves "work" before the tree is removed, so the next test does not start in
        // a deleted directory.
        host_set_current_directory(saved_.c_str());
        fs::remove_all(root_);
    }
    std::string saved_, root_;
    HostDirectory dir_;
};

TEST(HostFileNames, OnlyPlainNamesAreValid) {
    struct Case {
        const char* name;
        bool valid;
    };
    // Dots are refused only as the whole names "." and "..": "...TXT" passes. Any slash, control
    // bytes such as 0x1F and 0x7F, a byte with the high bit set, and the wildcards '?' and '*' all
    // make a name invalid.
    for (const Case& c : {Case{"FOO.TXT", true}, Case{"foo", true}, Case{".TXT", true}, Case{"...TXT", true},
                          Case{"A B", true}, Case{"a,b[1]", true}, Case{"", false}, Case{".", false},
                          Case{"..", false}, Case{"../X", false}, Case{"A/B", false}, Case{"/etc", false},
                          Case{"A\x01", false}, Case{"\x1F", false}, Case{"A\x7F", false},
                          Case{"\xC1", false}, Case{"?.TXT", false}, Case{"*", false}}) {
        EXPECT_EQ(host_file_name_is_valid(c.name), c.valid) << c.name;
    }
    // A null name is answered with false, so the check has to come before any byte is looked at.
    EXPECT_FALSE(host_file_name_is_valid(nullptr));
}

TEST_F(HostFilesTest, OpenReadWriteAtOffsetsWithoutBuffering) {
    write_file("data", "0123456789");
    HostFile file;
    EXPECT_FALSE(host_file_open(dir_, "DATA", &file));  // names are exact here
    ASSERT_TRUE(host_file_open(dir_, "data", &file));
    EXPECT_FALSE(file.read_only);
    EXPECT_EQ(file.size, 10u);
    uint8_t buffer[8];
    // Ten bytes less offset 6 leaves 4, so a read across the end returns a short count rather than
    // an error. At offset 10, exactly the length, it returns 0.
    EXPECT_EQ(host_file_read_at(file, 6, buffer, 8), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "6789");
    EXPECT_EQ(host_file_read_at(file, 10, buffer, 8), 0);
    // The write starts two bytes past the end: offsets 10 and 11 become zeros, and the length
    // grows to 12 + 2 = 14. The expected string is given its length because it holds zero bytes.
    EXPECT_EQ(host_file_write_at(file, 12, reinterpret_cast<const uint8_t*>("AB"), 2), 2);
    // Visible to any other reader at once: nothing waits in the process.
    EXPECT_EQ(read_file("data"), std::string("0123456789\0\0AB", 14));
    EXPECT_EQ(file.size, 14u);  // kept by the write, not asked for
    host_file_close(&file);
    // The descriptor is reset to -1, so a closed HostFile does not keep a number the system may
    // hand out again.
    EXPECT_EQ(file.descriptor, -1);
}

TEST_F(HostFilesTest, ReadOnlyFilesOpenForReadingOnly) {
    // The owner's write bit decides, so this holds for root as well.
    write_file("ro.txt", "keep");
    // The mode changes only after the contents are written, because an ordinary user could not
    // open the file for writing afterwards.
    make_read_only("ro.txt");
    HostFile file;
    ASSERT_TRUE(host_file_open(dir_, "ro.txt", &file));
    EXPECT_TRUE(file.read_only);
    // A refused write reports 0 bytes transferred; the contents are compared at the end of the
    // test.
    EXPECT_EQ(host_file_write_at(file, 0, reinterpret_cast<const uint8_t*>("XX"), 2), 0);
    host_file_close(&file);
    // Create empties an existing file, so it has to refuse before truncating anything.
    EXPECT_FALSE(host_file_create(dir_, "ro.txt", &file));
    EXPECT_FALSE(host_file_remove(dir_, "ro.txt"));
    EXPECT_EQ(read_file("ro.txt"), "keep");
}

TEST_F(HostFilesTest, OnlyRegularFilesOpen) {
    fs::create_directory("sub");
    // The FIFO has no process at its other end, so an open that waited for one would hang the test
    // here.
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    HostFile file;
    for (const char* name : {"sub", "pipe", "missing"}) {
        EXPECT_FALSE(host_file_open(dir_, name, &file)) << name;
        // "missing" is exempt from this check and the next: create may make that file and remove
        // may then take it away. Open comes first in the loop, while the name still stands for
        // nothing.
        EXPECT_FALSE(host_file_create(dir_, name, &file) && name != std::string("missing")) << name;
        EXPECT_FALSE(host_file_remove(dir_, name) && name != std::string("missing")) << name;
    }
    // The refused calls must also have left both entries in place and of their own kind.
    EXPECT_TRUE(fs::is_directory("sub"));
    EXPECT_TRUE(fs::is_fifo("pipe"));
}

TEST_F(HostFilesTest, CreateMakesNewFilesAndEmptiesExistingOnes) {
    HostFile file;
    ASSERT_TRUE(host_file_create(dir_, "New.Dat", &file));
    host_file_close(&file);
    EXPECT_TRUE(fs::exists("New.Dat"));
    write_file("old.dat", "long contents");
    ASSERT_TRUE(host_file_create(dir_, "old.dat", &file));
    // The handle's length must be 0 as well as the one on disk, checked below after the close.
    EXPECT_EQ(file.size, 0u);
    host_file_close(&file);
    EXPECT_EQ(fs::file_size("old.dat"), 0u);
}

TEST_F(HostFilesTest, NamesThatLeaveTheDirectoryReachNothing) {
    // This file really exists beside "work", so "../outside" fails because of its form and not
    // because nothing is there.
    write_file(root_ + "/outside", "out");
    write_file("inside", "in");
    HostFile file;
    // "../work/x" would lead back into the same directory and is refused all the same. "../new"
    // does not exist, so a create that got through would add an entry to the root.
    for (const char* name : {"../outside", "..", ".", "/tmp", "../work/x", "../new"}) {
        EXPECT_FALSE(host_file_open(dir_, name, &file)) << name;
        EXPECT_FALSE(host_file_create(dir_, name, &file)) << name;
        EXPECT_FALSE(host_file_remove(dir_, name)) << name;
        // The bad name is tried both as the target and as the source of a rename.
        EXPECT_FALSE(host_rename_file(dir_, "inside", name)) << name;
        EXPECT_FALSE(host_rename_file(dir_, name, "stolen")) << name;
    }
    EXPECT_EQ(read_file(root_ + "/outside"), "out");
    EXPECT_EQ(read_file("inside"), "in");
    // Directory iterators skip "." and "..": "work" holds just "inside", and the root holds
    // "outside" and "work".
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2);
}

// Which entry a CP/M name stands for is the listing's question: here a
// name is exactly the entry's.
TEST_F(HostFilesTest, RemoveTakesTheExactName) {
    write_file("gone.txt", "");
    EXPECT_FALSE(host_file_remove(dir_, "GONE.TXT"));
    EXPECT_TRUE(host_file_remove(dir_, "gone.txt"));
    EXPECT_FALSE(fs::exists("gone.txt"));
    // Removing a name that no longer exists is a failure, not a silent success.
    EXPECT_FALSE(host_file_remove(dir_, "gone.txt"));
}

TEST_F(HostFilesTest, RenameNeverReplaces) {
    write_file("old.txt", "o");
    write_file("other.txt", "x");
    EXPECT_FALSE(host_rename_file(dir_, "old.txt", "other.txt"));
    EXPECT_EQ(read_file("other.txt"), "x");
    EXPECT_FALSE(host_rename_file(dir_, "none.txt", "NEW.TXT"));
    EXPECT_TRUE(host_rename_file(dir_, "old.txt", "NEW.TXT"));
    EXPECT_FALSE(fs::exists("old.txt"));
    EXPECT_EQ(read_file("NEW.TXT"), "o");
    // A change of case alone renames the file itself.
    EXPECT_TRUE(host_rename_file(dir_, "NEW.TXT", "New.Txt"));
    EXPECT_EQ(read_file("New.Txt"), "o");
    EXPECT_FALSE(fs::exists("NEW.TXT"));
    // A file's own name is not an obstacle: renaming to the same name succeeds even though the
    // target exists.
    EXPECT_TRUE(host_rename_file(dir_, "New.Txt", "New.Txt"));
    fs::create_directory("dir");
    // "DIR2" is free, so the refusal comes from the source being a directory.
    EXPECT_FALSE(host_rename_file(dir_, "dir", "DIR2"));
}

}  // namespace

TEST_F(HostFilesTest, SetReadOnlyTakesAndGivesBackTheWritePermission) {
    write_file("attr.txt", "a");
    EXPECT_TRUE(host_file_set_read_only(dir_, "attr.txt", true));
    // All three write bits must be gone, not just the owner's.
    EXPECT_EQ(fs::status("attr.txt").permissions() &
                  (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
    HostFile file;
    EXPECT_FALSE(host_file_create(dir_, "attr.txt", &file));
    HostFileFacts facts;
    ASSERT_TRUE(host_file_facts(dir_, "attr.txt", &facts));
    EXPECT_TRUE(facts.read_only);
    EXPECT_TRUE(host_file_set_read_only(dir_, "attr.txt", false));
    // Only the owner's bit is required to come back; group and others are left open here.
    EXPECT_NE(fs::status("attr.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    ASSERT_TRUE(host_file_facts(dir_, "attr.txt", &facts));
    EXPECT_FALSE(facts.read_only);
    EXPECT_TRUE(host_file_remove(dir_, "attr.txt"));
    fs::create_directory("adir");
    EXPECT_FALSE(host_file_set_read_only(dir_, "adir", true));
    EXPECT_FALSE(host_file_set_read_only(dir_, "none", true));
}

TEST_F(HostFilesTest, WholeWritesExtendWithZerosAndRefuseReadOnlyFiles) {
    write_file("w.dat", "abc");
    HostFile file;
    ASSERT_TRUE(host_file_open(dir_, "w.dat", &file));
    // With 3 bytes in the file, a write at 8 fills offsets 3 to 7 with five zeros and ends at 8 +
    // 2 = 10.
    EXPECT_EQ(host_file_write_whole(file, 8, reinterpret_cast<const uint8_t*>("XY"), 2), HostWrite::done);
    EXPECT_EQ(read_file("w.dat"), std::string("abc\0\0\0\0\0XY", 10));
    EXPECT_EQ(file.size, 10u);
    EXPECT_EQ(host_file_write_whole(file, 1, reinterpret_cast<const uint8_t*>("B"), 1), HostWrite::done);
    EXPECT_EQ(file.size, 10u);  // a write inside the file leaves its length
    host_file_close(&file);
    make_read_only("w.dat");
    // Opened afresh after the mode change, so that the handle is one for a read-only file.
    ASSERT_TRUE(host_file_open(dir_, "w.dat", &file));
    EXPECT_EQ(host_file_write_whole(file, 0, reinterpret_cast<const uint8_t*>("Q"), 1), HostWrite::refused);
    host_file_close(&file);
    EXPECT_EQ(read_file("w.dat"), std::string("aBc\0\0\0\0\0XY", 10));
}

// The length is the process's own: what another process adds is seen when
// the host is asked again, and a cut of our own is kept too.
TEST_F(HostFilesTest, TheLengthFollowsOwnWritesAndCutsAndIsAskedForOnRequest) {
    write_file("len.dat", "1234");
    HostFile file;
    ASSERT_TRUE(host_file_open(dir_, "len.dat", &file));
    EXPECT_EQ(host_file_write_at(file, 6, reinterpret_cast<const uint8_t*>("78"), 2), 2);
    EXPECT_EQ(file.size, 8u);
    ASSERT_TRUE(host_file_set_length(file, 3));
    EXPECT_EQ(file.size, 3u);
    EXPECT_EQ(fs::file_size("len.dat"), 3u);
    // A separate stream adds 8 bytes behind the handle's back: the disk holds 3 + 8 = 11 while
    // file.size stays 3. host_file_current_size returns the new length and stores it in the handle
    // too.
    std::ofstream("len.dat", std::ios::app) << "appended";
    EXPECT_EQ(file.size, 3u);
    EXPECT_EQ(host_file_current_size(file), 11u);
    EXPECT_EQ(file.size, 11u);
    host_file_close(&file);
}

TEST_F(HostFilesTest, RenameNeverReplacesAFileOfTheExactNewName) {
    write_file("a.txt", "a");
    write_file("B.TXT", "b");
    EXPECT_FALSE(host_rename_file(dir_, "a.txt", "B.TXT"));
    EXPECT_EQ(read_file("B.TXT"), "b");
    // A refused rename must leave the source under its old name as well.
    EXPECT_EQ(read_file("a.txt"), "a");
}
