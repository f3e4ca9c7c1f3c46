// A directory's listing kept between calls: which entry a name resolves to,
// which entries a search shows, and when the names are read again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bdos/directory_listing.h"
#include "host/directory_handle.h"
#include "host/open_directory_fixture.h"

namespace {

namespace fs = std::filesystem;

class Listing : public OpenDirectoryTest {
protected:
    void write(const std::string& name) { std::ofstream(root_ + "/" + name) << 'x'; }
    bool listed(const std::string& name) const { return listing_.names.count(name) != 0; }
    std::string resolved(const std::string& name) const {
        ListedEntry entry = listing_resolve(listing_, name);
        return entry == listing_.names.end() ? "<none>" : entry->first;
    }
    // Waits until the file system's clock has moved on by a step since the
    // listing's stamp: a wait, not a measurement.
    void wait_a_time_step() const {
        std::this_thread::sleep_for(std::chrono::nanoseconds(host_directory_time_step_ns(listing_.stamp)) +
                                    std::chrono::milliseconds(10));
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        for (ListedEntry entry = listing_.names.begin(); entry != listing_.names.end(); ++entry) {
            if (listing_shows(listing_, entry)) names.push_back(entry->first);
        }
        return names;
    }

    DirectoryListing listing_;
};

// The exact name wins; else the first in order of the names equal to it
// regardless of case, whatever case the name is given in.
TEST_F(Listing, ANameResolvesToItsExactEntryElseTheFirstOfItsCaseVariants) {
    for (const char* name : {"mixed.TXT", "Mixed.txt", "other.dat"}) write(name);
    ASSERT_TRUE(listing_refresh(listing_, dir_));
    struct Case {
        const char* name;
        const char* entry;
    };
    for (const Case& c : {Case{"mixed.TXT", "mixed.TXT"}, Case{"Mixed.txt", "Mixed.txt"},
                          Case{"MIXED.TXT", "Mixed.txt"}, Case{"mixed.txt", "Mixed.txt"},
                          Case{"OTHER.DAT", "other.dat"}, Case{"MIXED.TX", "<none>"}, Case{"", "<none>"}}) {
        EXPECT_EQ(resolved(c.name), c.entry) << c.name;
    }
}

// A search shows regular files with 8.3 names (a link leads to what it
// leads to), and of names that differ only in case only the first.
TEST_F(Listing, ASearchShowsRegularFilesOfCpmFormOncePerName) {
    for (const char* name : {"readme.txt", "README.TXT", "toolongname.txt", "a.b.c", "NOTYPE", ".PRO"})
        write(name);
    fs::create_directory(root_ + "/SUBDIR");
    fs::create_symlink("NOTYPE", root_ + "/LINK.TXT");
    fs::create_symlink("nowhere", root_ + "/DANGLING");
    ASSERT_EQ(mkfifo((root_ + "/FIFO").c_str(), 0600), 0);
    ASSERT_TRUE(listing_refresh(listing_, dir_));
    EXPECT_EQ(shown(), (std::vector<std::string>{".PRO", "LINK.TXT", "NOTYPE", "README.TXT"}));
    const ListedName& name = listing_.names.at("readme.txt");
    EXPECT_TRUE(name.cpm_form);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.fcb_name), 11), "README  TXT");
    EXPECT_FALSE(listing_.names.at("toolongname.txt").cpm_form);
}

// Another process's change shows at the next refresh; a refresh that finds
// nothing changed reads nothing.
TEST_F(Listing, AnotherProcessesChangeShowsAtTheNextRefresh) {
    write("FIRST.TXT");
    ASSERT_TRUE(listing_refresh(listing_, dir_));
    write("SECOND.TXT");
    ASSERT_TRUE(listing_refresh(listing_, dir_));
    EXPECT_TRUE(listed("SECOND.TXT"));
    fs::remove(root_ + "/FIRST.TXT");
    fs::rename(root_ + "/SECOND.TXT", root_ + "/THIRD.TXT");
    ASSERT_TRUE(listing_refresh(listing_, dir_));
    EXPECT_FALSE(listed("FIRST.TXT"));
    EXPECT_FALSE(listed("SECOND.TXT"));
    EXPECT_TRUE(listed("THIRD.TXT"));
    // Once a step of the clock has passed, the names are read once more and
    // then trusted while nothing changes.
    wait_a_time_step();
    ASSERT_TRUE(listing_refresh(listing_, dir_));
    EXPECT_TRUE(listing_.settled);
    uint64_t generation = listing_.generation;
    ASSERT_TRUE(listing_refresh(listing_, dir_));
    ASSERT_TRUE(listing_refresh(listing_, dir_));
    EXPECT_EQ(listing_.generation, generation);
}

// Our own changes are told to the listing. Another process's change made
// between the last refresh and our own change hides behind the stamp taken
// after ours; it shows once the file system's clock has moved on by a step.
TEST_F(Listing, AChangeHiddenBehindOurOwnShowsOnceTheClockHasMovedOn) {
    write("FIRST.TXT");
    ASSERT_TRUE(listing_refresh(listing_, dir_));
    write("THEIRS.TXT");  // another process, just before our own change
    write("OURS.TXT");
    listing_note_added(listing_, dir_, "OURS.TXT");
    EXPECT_TRUE(listed("OURS.TXT"));
    EXPECT_FALSE(listing_.settled);
    wait_a_time_step();
    ASSERT_TRUE(listing_refresh(listing_, dir_));
    EXPECT_TRUE(listed("THEIRS.TXT"));
    EXPECT_TRUE(listed("OURS.TXT"));
    fs::remove(root_ + "/OURS.TXT");
    listing_note_removed(listing_, dir_, "OURS.TXT");
    EXPECT_FALSE(listed("OURS.TXT"));
}

// A directory that cannot be read any more leaves an empty listing.
TEST_F(Listing, ARemovedDirectoryListsNothing) {
    write("FIRST.TXT");
    ASSERT_TRUE(listing_refresh(listing_, dir_));
    fs::remove_all(root_);
    listing_refresh(listing_, dir_);
    EXPECT_TRUE(listing_.names.empty());
}

}  // namespace
