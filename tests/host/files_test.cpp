// The host file layer: plain names only, case-insensitive resolution,
// read-only files, unbuffered transfers, removal and rename.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/current_directory.h"
#include "host/files.h"
#include "machine/machine.h"

namespace {

namespace fs = std::filesystem;

void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}
std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void make_read_only(const std::string& name) {
    fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Works inside a fresh directory "work" under a temporary root, so that a
// name escaping it would show as a file in the root.
class HostFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_get_current_directory(&saved_);
        char pattern[] = "/tmp/cpmhost_hostfiles_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directory(root_ + "/work");
        ASSERT_TRUE(host_set_current_directory((root_ + "/work").c_str()));
    }
    void TearDown() override {
        host_set_current_directory(saved_.c_str());
        fs::remove_all(root_);
    }
    std::string saved_, root_;
};

TEST(HostFileNames, OnlyPlainNamesAreValid) {
    struct Case {
        const char* name;
        bool valid;
    };
    for (const Case& c : {Case{"FOO.TXT", true}, Case{"foo", true}, Case{".TXT", true}, Case{"...TXT", true},
                          Case{"A B", true}, Case{"a,b[1]", true}, Case{"", false}, Case{".", false},
                          Case{"..", false}, Case{"../X", false}, Case{"A/B", false}, Case{"/etc", false},
                          Case{"A\x01", false}, Case{"\x1F", false}, Case{"A\x7F", false}, Case{"\xC1", false},
                          Case{"?.TXT", false}, Case{"*", false}}) {
        EXPECT_EQ(host_file_name_is_valid(c.name), c.valid) << c.name;
    }
    EXPECT_FALSE(host_file_name_is_valid(nullptr));
}

TEST_F(HostFilesTest, ResolutionIgnoresCaseAndTakesTheFirstInSortedOrder) {
    write_file("Mixed.txt", "m");
    std::string found;
    ASSERT_TRUE(host_resolve_file_name("MIXED.TXT", &found));
    EXPECT_EQ(found, "Mixed.txt");
    write_file("mixed.TXT", "n");
    ASSERT_TRUE(host_resolve_file_name("MIXED.TXT", &found));
    EXPECT_EQ(found, "Mixed.txt");  // first of the two in sorted order
    // One entry answers to the name, whatever case it is given in.
    ASSERT_TRUE(host_resolve_file_name("mixed.TXT", &found));
    EXPECT_EQ(found, "Mixed.txt");
    EXPECT_FALSE(host_resolve_file_name("MIXED.TX", &found));
    EXPECT_FALSE(host_resolve_file_name("../work", &found));
}

TEST_F(HostFilesTest, OpenReadWriteAtOffsetsWithoutBuffering) {
    write_file("data", "0123456789");
    HostFile file;
    ASSERT_TRUE(host_file_open("DATA", &file));
    EXPECT_FALSE(file.read_only);
    uint8_t buffer[8];
    EXPECT_EQ(host_file_read_at(file, 6, buffer, 8), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "6789");
    EXPECT_EQ(host_file_read_at(file, 10, buffer, 8), 0);
    EXPECT_EQ(host_file_write_at(file, 12, reinterpret_cast<const uint8_t*>("AB"), 2), 2);
    // Visible to any other reader at once: nothing waits in the process.
    EXPECT_EQ(read_file("data"), std::string("0123456789\0\0AB", 14));
    uint64_t size = 0;
    EXPECT_TRUE(host_file_size(file, &size));
    EXPECT_EQ(size, 14u);
    host_file_close(&file);
    EXPECT_EQ(file.descriptor, -1);
}

TEST_F(HostFilesTest, ReadOnlyFilesOpenForReadingOnly) {
    // The owner's write bit decides, so this holds for root as well.
    write_file("ro.txt", "keep");
    make_read_only("ro.txt");
    HostFile file;
    ASSERT_TRUE(host_file_open("RO.TXT", &file));
    EXPECT_TRUE(file.read_only);
    EXPECT_EQ(host_file_write_at(file, 0, reinterpret_cast<const uint8_t*>("XX"), 2), 0);
    host_file_close(&file);
    EXPECT_FALSE(host_file_create("RO.TXT", &file));
    EXPECT_FALSE(host_file_remove("ro.txt"));
    EXPECT_EQ(read_file("ro.txt"), "keep");
}

TEST_F(HostFilesTest, OnlyRegularFilesOpen) {
    fs::create_directory("sub");
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    HostFile file;
    for (const char* name : {"sub", "SUB", "pipe", "missing"}) {
        EXPECT_FALSE(host_file_open(name, &file)) << name;
        EXPECT_FALSE(host_file_create(name, &file) && name != std::string("missing")) << name;
        EXPECT_FALSE(host_file_remove(name) && name != std::string("missing")) << name;
    }
    EXPECT_TRUE(fs::is_directory("sub"));
    EXPECT_TRUE(fs::is_fifo("pipe"));
}

TEST_F(HostFilesTest, CreateMakesNewFilesAndEmptiesExistingOnes) {
    HostFile file;
    ASSERT_TRUE(host_file_create("New.Dat", &file));
    host_file_close(&file);
    EXPECT_TRUE(fs::exists("New.Dat"));
    write_file("old.dat", "long contents");
    ASSERT_TRUE(host_file_create("OLD.DAT", &file));
    host_file_close(&file);
    EXPECT_EQ(fs::file_size("old.dat"), 0u);
    EXPECT_FALSE(fs::exists("OLD.DAT") && !fs::equivalent("OLD.DAT", "old.dat"));
}

TEST_F(HostFilesTest, NamesThatLeaveTheDirectoryReachNothing) {
    write_file(root_ + "/outside", "out");
    write_file("inside", "in");
    HostFile file;
    for (const char* name : {"../outside", "..", ".", "/tmp", "../work/x", "../new"}) {
        EXPECT_FALSE(host_file_open(name, &file)) << name;
        EXPECT_FALSE(host_file_create(name, &file)) << name;
        EXPECT_FALSE(host_file_remove(name)) << name;
        EXPECT_FALSE(host_rename_file("inside", name)) << name;
        EXPECT_FALSE(host_rename_file(name, "stolen")) << name;
    }
    EXPECT_EQ(read_file(root_ + "/outside"), "out");
    EXPECT_EQ(read_file("inside"), "in");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2);
}

TEST_F(HostFilesTest, RemoveResolvesCase) {
    write_file("gone.txt", "");
    EXPECT_TRUE(host_file_remove("GONE.TXT"));
    EXPECT_FALSE(fs::exists("gone.txt"));
    EXPECT_FALSE(host_file_remove("GONE.TXT"));
}

TEST_F(HostFilesTest, RenameResolvesCaseAndNeverReplaces) {
    write_file("old.txt", "o");
    write_file("other.txt", "x");
    EXPECT_FALSE(host_rename_file("OLD.TXT", "OTHER.TXT"));  // another file answers to the new name
    EXPECT_EQ(read_file("other.txt"), "x");
    EXPECT_FALSE(host_rename_file("NONE.TXT", "NEW.TXT"));
    EXPECT_TRUE(host_rename_file("OLD.TXT", "NEW.TXT"));
    EXPECT_FALSE(fs::exists("old.txt"));
    EXPECT_EQ(read_file("NEW.TXT"), "o");
    // A change of case alone renames the file itself.
    EXPECT_TRUE(host_rename_file("new.txt", "New.Txt"));
    EXPECT_EQ(read_file("New.Txt"), "o");
    EXPECT_FALSE(fs::exists("NEW.TXT"));
    EXPECT_TRUE(host_rename_file("New.Txt", "New.Txt"));
    fs::create_directory("dir");
    EXPECT_FALSE(host_rename_file("DIR", "DIR2"));
}

}  // namespace

TEST_F(HostFilesTest, SetReadOnlyTakesAndGivesBackTheWritePermission) {
    write_file("attr.txt", "a");
    EXPECT_TRUE(host_file_set_read_only("ATTR.TXT", true));
    EXPECT_EQ(fs::status("attr.txt").permissions() & (fs::perms::owner_write | fs::perms::group_write |
                                                       fs::perms::others_write),
              fs::perms::none);
    HostFile file;
    EXPECT_FALSE(host_file_create("attr.txt", &file));
    EXPECT_TRUE(host_file_set_read_only("attr.txt", false));
    EXPECT_NE(fs::status("attr.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_TRUE(host_file_remove("attr.txt"));
    fs::create_directory("adir");
    EXPECT_FALSE(host_file_set_read_only("adir", true));
    EXPECT_FALSE(host_file_set_read_only("none", true));
}

TEST_F(HostFilesTest, WholeWritesExtendWithZerosAndRefuseReadOnlyFiles) {
    write_file("w.dat", "abc");
    HostFile file;
    ASSERT_TRUE(host_file_open("w.dat", &file));
    EXPECT_EQ(host_file_write_whole(file, 8, reinterpret_cast<const uint8_t*>("XY"), 2), HostWrite::done);
    EXPECT_EQ(read_file("w.dat"), std::string("abc\0\0\0\0\0XY", 10));
    host_file_close(&file);
    make_read_only("w.dat");
    ASSERT_TRUE(host_file_open("w.dat", &file));
    EXPECT_EQ(host_file_write_whole(file, 0, reinterpret_cast<const uint8_t*>("Q"), 1), HostWrite::refused);
    host_file_close(&file);
    EXPECT_EQ(read_file("w.dat"), std::string("abc\0\0\0\0\0XY", 10));
}

TEST_F(HostFilesTest, RenameNeverReplacesAFileOfTheExactNewName) {
    write_file("a.txt", "a");
    write_file("B.TXT", "b");
    EXPECT_FALSE(host_rename_file("a.txt", "B.TXT"));
    EXPECT_EQ(read_file("B.TXT"), "b");
    EXPECT_EQ(read_file("a.txt"), "a");
}
