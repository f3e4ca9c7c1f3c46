// Host directory enumeration: Windows wildcard rules, case-insensitive
// order, attributes and DOS time stamps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/directory.h"

namespace {

namespace fs = std::filesystem;

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

class PatternMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PatternMatch, AsWindowsMatchesFileNames) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(host_pattern_matches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternMatch,
    ::testing::Values(
        MatchCase{"*", "anything.at.all", true}, MatchCase{"*.*", "NOTYPE", true},
        MatchCase{"*.*", "a.b.c", true}, MatchCase{"*.*", ".", true}, MatchCase{"*.*", "..", true},
        MatchCase{"FOO.TXT", "foo.txt", true}, MatchCase{"foo.txt", "FOO.TXT", true},
        MatchCase{"FOO.TXT", "FOO.TX", false}, MatchCase{"FOO.TXT", "FOO.TXTX", false},
        // '?' takes one character, or nothing at a '.' or the end.
        MatchCase{"????????.COM", "A.COM", true}, MatchCase{"????????.COM", "ABCDEFGH.COM", true},
        MatchCase{"????????.COM", "ABCDEFGHI.COM", false}, MatchCase{"????????.???", "README", true},
        MatchCase{"????????.???", "README.TEXT", false}, MatchCase{"A?.TXT", "A.TXT", true},
        MatchCase{"A?C", "AXC", true}, MatchCase{"A?C", "AC", false}, MatchCase{"A??", "A", true},
        // "*." is a name without a type; ".*" after a name allows no type.
        MatchCase{"*.", "NOTYPE", true}, MatchCase{"*.", "HAS.TYPE", false}, MatchCase{"FOO.*", "FOO", true},
        MatchCase{"FOO.*", "FOO.BAR", true}, MatchCase{"FOO.*", "FOOBAR", false},
        // A '*' before a '.' stops at the last '.'.
        MatchCase{"*.C", "A.B.C", true}, MatchCase{"*.B", "A.B.C", false}, MatchCase{"*A*B*", "xxAyyBzz", true},
        MatchCase{"*A*B*", "xxByyAzz", false}, MatchCase{"a/b", "a", false}, MatchCase{"", "x", false},
        // Control bytes in a pattern are plain characters, never wildcards.
        MatchCase{"\x01", "x", false}, MatchCase{"\x02x", "abx", false}));

TEST(PatternMatch, ManyStarsStayFast) {
    std::string name(200, 'a');
    EXPECT_FALSE(host_pattern_matches("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", name.c_str()));
}

class DirectoryListing : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cpmhost_dir_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    void write(const std::string& name, size_t size) {
        std::ofstream(root_ + "/" + name, std::ios::binary) << std::string(size, 'x');
    }
    std::vector<std::string> names(const char* pattern) {
        std::vector<HostDirEntry> entries;
        EXPECT_TRUE(host_list_directory(root_.c_str(), pattern, &entries));
        std::vector<std::string> result;
        for (const auto& entry : entries) result.push_back(entry.name);
        return result;
    }
    std::string root_;
};

TEST_F(DirectoryListing, SortedCaseInsensitivelyWithDotEntries) {
    for (const char* name : {"beta", "Alpha", "alpha", "_under", "Zed.txt", "gamma.TXT"}) write(name, 1);
    EXPECT_EQ(names("*.*"), (std::vector<std::string>{".", "..", "Alpha", "alpha", "beta", "gamma.TXT",
                                                      "Zed.txt", "_under"}));
    EXPECT_EQ(names("*.txt"), (std::vector<std::string>{"gamma.TXT", "Zed.txt"}));
    EXPECT_EQ(names("nothing"), std::vector<std::string>{});
    std::vector<HostDirEntry> entries;
    EXPECT_FALSE(host_list_directory((root_ + "/missing").c_str(), "*", &entries));
}

TEST_F(DirectoryListing, AttributesSizeAndDosTime) {
    write("plain.dat", 1234);
    write("locked.dat", 5);
    fs::permissions(root_ + "/locked.dat", fs::perms::owner_read);
    write(".hidden", 0);
    fs::create_directory(root_ + "/sub");
    // 21 March 2008, 14:05:33 UTC: seconds count in twos.
    struct tm when {};
    when.tm_year = 108;
    when.tm_mon = 2;
    when.tm_mday = 21;
    when.tm_hour = 14;
    when.tm_min = 5;
    when.tm_sec = 33;
    time_t stamp = timegm(&when);
    struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "/plain.dat").c_str(), times, 0), 0);
    struct timespec old_times[2] = {{86400 * 365, 0}, {86400 * 365, 0}};  // 1971
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "/locked.dat").c_str(), old_times, 0), 0);

    std::vector<HostDirEntry> entries;
    ASSERT_TRUE(host_list_directory(root_.c_str(), "*", &entries));
    auto find = [&](const char* name) {
        for (const auto& entry : entries) if (entry.name == name) return entry;
        ADD_FAILURE() << name;
        return HostDirEntry{};
    };
    HostDirEntry plain = find("plain.dat");
    EXPECT_TRUE(plain.is_regular);
    EXPECT_FALSE(plain.is_directory || plain.read_only || plain.hidden || plain.system || plain.archive);
    EXPECT_EQ(plain.size, 1234u);
    EXPECT_EQ(plain.dos_date, (28 << 9) | (3 << 5) | 21);
    EXPECT_EQ(plain.dos_time, (14 << 11) | (5 << 5) | 16);
    HostDirEntry locked = find("locked.dat");
    EXPECT_TRUE(locked.read_only);
    EXPECT_EQ(locked.dos_date, (1 << 5) | 1);  // before 1980: the first DOS day
    EXPECT_EQ(locked.dos_time, 0);
    EXPECT_TRUE(find(".hidden").hidden);
    EXPECT_FALSE(find(".").hidden);
    EXPECT_TRUE(find("..").is_directory);
    EXPECT_FALSE(find("..").hidden);
    HostDirEntry sub = find("sub");
    EXPECT_TRUE(sub.is_directory);
    EXPECT_FALSE(sub.is_regular);

    HostDirEntry again;
    again.name = "plain.dat";
    write("plain.dat", 10);
    ASSERT_TRUE(host_describe_entry(root_.c_str(), &again));
    EXPECT_EQ(again.size, 10u);
    again.name = "vanished";
    EXPECT_FALSE(host_describe_entry(root_.c_str(), &again));
}

}  // namespace
