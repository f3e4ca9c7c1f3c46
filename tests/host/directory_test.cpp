// Host directory enumeration: Windows wildcard rules, case-insensitive
// order, attributes and DOS time stamps; directory handles, their raw
// entries and change stamps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/directory.h"
#include "host/directory_handle.h"
#include "host/open_directory_fixture.h"

namespace {

namespace fs = std::filesystem;

// Tests wildcard matching from a table and directory access on a real directory. Each MatchCase
// row goes through the PatternMatch suite to host_pattern_matches and needs no files. The
// DirectoryListing tests make entries under the path root_ and read them back through the open
// handle dir_, so both must name the same directory. The last test breaks that link on purpose, by
// renaming the directory while the handle stays open.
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
        MatchCase{"*.C", "A.B.C", true}, MatchCase{"*.B", "A.B.C", false},
        MatchCase{"*A*B*", "xxAyyBzz", true}, MatchCase{"*A*B*", "xxByyAzz", false},
        MatchCase{"a/b", "a", false}, MatchCase{"", "x", false},
        // Control bytes in a pattern are plain characters, never wildcards.
        MatchCase{"\x01", "x", false}, MatchCase{"\x02x", "abx", false}));

// The name holds no 'b', so the match must fail. A matcher that backtracks through every star
// would first try a combinatorial number of ways to spread the stars over 200 characters. The test
// sets no time limit: such a matcher shows itself by not finishing.
TEST(PatternMatch, ManyStarsStayFast) {
    std::string name(200, 'a');
    EXPECT_FALSE(host_pattern_matches("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", name.c_str()));
}

class DirectoryListing : public OpenDirectoryTest {
protected:
    void write(const std::string& name, size_t size) {
        std::ofstream(root_ + "/" + name, std::ios::binary) << std::string(size, 'x');
    }
    // Keeps the order in which the listing delivers the entries, so a comparison with the result
    // checks the sorting as well as the selection. A failed listing is reported, but the test goes
    // on.
    std::vector<std::string> names(const char* pattern) {
        std::vector<HostDirEntry> entries;
        EXPECT_TRUE(host_list_directory(dir_, pattern, &entries));
        std::vector<std::string> result;
        for (const auto& entry : entries) result.push_back(entry.name);
        return result;
    }
};

TEST_F(DirectoryListing, SortedCaseInsensitivelyWithDotEntries) {
    for (const char* name : {"beta", "Alpha", "alpha", "_under", "Zed.txt", "gamma.TXT"}) write(name, 1);
    // The place of "_under" shows which way case is folded: '_' is 0x5F, after 'Z' (0x5A) but
    // before 'a' (0x61), so it comes last only when letters compare as capitals. "Alpha" and
    // "alpha" are then equal, and the capital goes first.
    EXPECT_EQ(names("*.*"), (std::vector<std::string>{".", "..", "Alpha", "alpha", "beta", "gamma.TXT",
                                                      "Zed.txt", "_under"}));
    EXPECT_EQ(names("*.txt"), (std::vector<std::string>{"gamma.TXT", "Zed.txt"}));
    // A pattern that matches nothing is still a successful listing: names() expects true, and the
    // list is empty.
    EXPECT_EQ(names("nothing"), std::vector<std::string>{});
    HostDirectory missing;
    EXPECT_FALSE(host_directory_open(dir_, "missing", &missing));
    EXPECT_EQ(missing.descriptor, -1);
}

TEST_F(DirectoryListing, AttributesSizeAndDosTime) {
    write("plain.dat", 1234);
    write("locked.dat", 5);
    fs::permissions(root_ + "/locked.dat", fs::perms::owner_read);
    write(".hidden", 0);
    fs::create_directory(root_ + "/sub");
    // 21 March 2008, 14:05:33 UTC: seconds count in twos.
    struct tm when {};
    // tm_year counts from 1900 and tm_mon from 0, so 108 and 2 mean March 2008. timegm takes the
    // fields as UTC, whatever the machine's time zone.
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
    // The file has already lost its write permission. Setting explicit times still works, because
    // that asks for ownership of the file and not for write access.
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "/locked.dat").c_str(), old_times, 0), 0);

    std::vector<HostDirEntry> entries;
    ASSERT_TRUE(host_list_directory(dir_, "*", &entries));
    // A missing name is recorded as a failure and yields a default entry, so the checks after it
    // still run.
    auto find = [&](const char* name) {
        for (const auto& entry : entries)
            if (entry.name == name) return entry;
        ADD_FAILURE() << name;
        return HostDirEntry{};
    };
    HostDirEntry plain = find("plain.dat");
    EXPECT_TRUE(plain.is_regular);
    EXPECT_FALSE(plain.is_directory || plain.read_only || plain.hidden || plain.system || plain.archive);
    EXPECT_EQ(plain.size, 1234u);
    // A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below:
    // 2008 gives 28. In the time, the seconds are halved and rounded down, so 33 becomes 16, which
    // reads back as 32.
    EXPECT_EQ(plain.dos_date, (28 << 9) | (3 << 5) | 21);
    EXPECT_EQ(plain.dos_time, (14 << 11) | (5 << 5) | 16);
    HostDirEntry locked = find("locked.dat");
    EXPECT_TRUE(locked.read_only);
    EXPECT_EQ(locked.dos_date, (1 << 5) | 1);  // before 1980: the first DOS day
    EXPECT_EQ(locked.dos_time, 0);
    EXPECT_TRUE(find(".hidden").hidden);
    // "." and ".." begin with a dot just as ".hidden" does, yet must not count as hidden.
    EXPECT_FALSE(find(".").hidden);
    EXPECT_TRUE(find("..").is_directory);
    EXPECT_FALSE(find("..").hidden);
    HostDirEntry sub = find("sub");
    EXPECT_TRUE(sub.is_directory);
    EXPECT_FALSE(sub.is_regular);

    // Only the name is filled in beforehand. The file is rewritten with 10 bytes after the listing
    // saw 1234, so the size must come from the disk at the time of the call.
    HostDirEntry again;
    again.name = "plain.dat";
    write("plain.dat", 10);
    ASSERT_TRUE(host_describe_entry(dir_, &again));
    EXPECT_EQ(again.size, 10u);
    again.name = "vanished";
    EXPECT_FALSE(host_describe_entry(dir_, &again));
}

// The handle's raw entries: every name but "." and "..", each with the kind
// of what it leads to.
TEST_F(DirectoryListing, EntriesTellTheKindOfWhatEachNameLeadsTo) {
    write("file.txt", 3);
    fs::create_directory(root_ + "/sub");
    fs::create_symlink("file.txt", root_ + "/link.txt");
    fs::create_symlink("nowhere", root_ + "/dangling");
    fs::create_directory_symlink("sub", root_ + "/sublink");
    // Opening a FIFO to read normally blocks until a writer comes, so finding the kinds by opening
    // each entry that way would hang here.
    ASSERT_EQ(mkfifo((root_ + "/fifo").c_str(), 0600), 0);
    std::vector<HostNamedEntry> entries;
    ASSERT_TRUE(host_directory_entries(dir_, &entries));
    // The map makes the comparison independent of the order in which the file system returns the
    // names.
    std::map<std::string, HostEntryKind> kinds;
    for (const HostNamedEntry& entry : entries) kinds[entry.name] = entry.kind;
    EXPECT_EQ(kinds, (std::map<std::string, HostEntryKind>{{"dangling", HostEntryKind::other},
                                                           {"fifo", HostEntryKind::other},
                                                           {"file.txt", HostEntryKind::regular},
                                                           {"link.txt", HostEntryKind::regular},
                                                           {"sub", HostEntryKind::directory},
                                                           {"sublink", HostEntryKind::directory}}));
    // The handle still lists from the start: the stream had a descriptor of its own.
    ASSERT_TRUE(host_directory_entries(dir_, &entries));
    // The vector still holds the first call's entries, so 6 also shows that the call replaces
    // them; appending would give 12. The count would also reveal a name listed twice, which the
    // map above would merge.
    EXPECT_EQ(entries.size(), 6u);
}

// Every change of the entries changes the stamp: a new name, a removed one,
// a rename within the directory.
TEST_F(DirectoryListing, TheStampChangesWithEveryChangeOfTheEntries) {
    write("a.txt", 1);
    HostDirectoryStamp before, after;
    // Takes a stamp on either side of the change and tells whether they differ. Any back-dating
    // has to come before this call, so that the first stamp already holds the old time.
    auto changed = [&](auto change) {
        EXPECT_TRUE(host_directory_stamp(dir_, &before));
        change();
        EXPECT_TRUE(host_directory_stamp(dir_, &after));
        return !(before == after);
    };
    EXPECT_FALSE(changed([] {}));
    // Back-dated first, so that the clock's step cannot hide the change.
    auto back_date = [&] {
        struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
        // In a lambda, ASSERT_EQ leaves only the lambda: a failure is recorded, and the test
        // carries on.
        ASSERT_EQ(futimens(dir_.descriptor, old), 0);
    };
    back_date();
    EXPECT_TRUE(changed([&] { write("b.txt", 1); }));
    back_date();
    EXPECT_TRUE(changed([&] { fs::rename(root_ + "/a.txt", root_ + "/c.txt"); }));
    back_date();
    EXPECT_TRUE(changed([&] { fs::remove(root_ + "/b.txt"); }));
    // Appending alters the file but no entry of the directory. This relies on the rename above:
    // without an existing c.txt, the stream would create a new name and change the stamp.
    EXPECT_FALSE(changed([&] { std::ofstream(root_ + "/c.txt", std::ios::app) << "more"; }));
}

TEST_F(DirectoryListing, APathLeadsToTheHeldDirectoryUntilItIsReplaced) {
    EXPECT_TRUE(host_directory_still_at(dir_, root_.c_str()));
    std::string real;
    // "sub/.." has to be looked up on the disk. Shortening the text alone would give root_ even
    // though sub is missing.
    ASSERT_TRUE(host_directory_real_path(root_, "sub/..", &real) == false);  // sub does not exist
    fs::create_directory(root_ + "/sub");
    ASSERT_TRUE(host_directory_real_path(root_, "sub/..", &real));
    EXPECT_EQ(real, fs::canonical(root_).string());
    // An absolute second path stands by itself: the base "/nowhere" plays no part in the result.
    ASSERT_TRUE(host_directory_real_path("/nowhere", root_ + "/sub", &real));
    EXPECT_EQ(real, fs::canonical(root_ + "/sub").string());
    // The open handle follows the renamed directory, while the path now leads to the new one. The
    // old directory still exists, so the two cannot share an identity.
    fs::rename(root_, root_ + ".old");
    fs::create_directory(root_);
    EXPECT_FALSE(host_directory_still_at(dir_, root_.c_str()));
    fs::remove_all(root_ + ".old");
}

}  // namespace
