// Functions 23, 30 and 40, names that have no host form, case variants of one
// CP/M name and delete of an open file.
#include <vector>

#include "bdos/file_fixture.h"

namespace files_test {
namespace {

class NamesTest : public FileTest {
protected:
    // An FCB for rename: the old name in bytes 0 to 11, the new in 16 to 27
    // (given as 11 bytes of FCB form when it has 11 characters).
    void set_rename(uint16_t at, const char* old_name, const char* new_name) {
        set_fcb(at, old_name);
        uint8_t parsed[16];
        parse_fcb_name(parsed, new_name);
        if (std::strlen(new_name) == 11) std::memcpy(parsed + 1, new_name, 11);
        for (uint16_t i = 0; i < 12; ++i) ram[uint16_t(at + 16 + i)] = i == 0 ? 0 : parsed[i];
    }
    // Sorted "name=content" of every entry of drive A:'s directory.
    std::vector<std::string> listing(int drive = 0) {
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(drive_dir(drive))) {
            std::string name = entry.path().filename().string();
            entries.push_back(name + "=" +
                              (entry.is_directory() ? "<dir>" : read_host_file(entry.path().string())));
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    std::vector<std::string> search_all(const char* pattern) {
        set_fcb(OTHER_FCB, pattern);
        std::vector<std::string> names;
        for (uint16_t r = bdos_call(bdos, 17, OTHER_FCB); r == 0 && names.size() < 100;
             r = bdos_call(bdos, 18, OTHER_FCB))
            names.push_back(fcb_name_bytes(machine.dma_address));
        return names;
    }
};

TEST_F(NamesTest, RenameGivesTheFileItsNewNameAndKeepsItsBytes) {
    write_host_file(path("OLD.TXT"), "contents");
    set_rename(FCB_AT, "OLD.TXT", "NEW.DOC");
    EXPECT_EQ(bdos_call(bdos, 23, FCB_AT), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"NEW.DOC=contents"}));
    // A pattern that matches one file renames it; the match ignores case.
    write_host_file(path("lower.txt"), "l");
    set_rename(FCB_AT, "LOW??.T?T", "UPPER.TXT");
    EXPECT_EQ(bdos_call(bdos, 23, FCB_AT), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"NEW.DOC=contents", "UPPER.TXT=l"}));
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
}

TEST_F(NamesTest, RenameRefusalsChangeNothing) {
    write_host_file(path("A.TXT"), "a");
    write_host_file(path("B.TXT"), "b");
    write_host_file(path("other.dat"), "o");
    write_host_file(path("RO.TXT"), "r");
    make_read_only(path("RO.TXT"));
    fs::create_directory(path("SUB.DIR"));
    struct Case {
        const char* old_name;
        const char* new_name;
        const char* why;
    };
    for (const Case& c :
         {Case{"NONE.TXT", "X.TXT", "no file matches"}, Case{"A.TXT", "B.TXT", "the new name exists"},
          Case{"A.TXT", "OTHER.DAT", "the new name exists in another case"},
          Case{"A.TXT", "A.TXT", "the new name is the file's own"},
          Case{"A.TXT", "SUB.DIR", "a directory has the new name"},
          Case{"A.TXT", "X?.TXT", "a '?' in the new name"}, Case{"A.TXT", "*.TXT", "a '*' in the new name"},
          Case{"?.TXT", "C.TXT", "two files would get one name"},
          Case{"RO.TXT", "RW.TXT", "the file is read-only"},
          Case{"A.TXT", "C D     TXT", "a blank inside the new name"},
          Case{"A.TXT", "C<      TXT", "a character no CP/M name holds"},
          Case{"A.TXT", "C       T\x01T", "a control character in the new type"}}) {
        set_rename(FCB_AT, c.old_name, c.new_name);
        EXPECT_EQ(bdos_call(bdos, 23, FCB_AT), 0xFF) << c.why;
        EXPECT_EQ(listing(), (std::vector<std::string>{"A.TXT=a", "B.TXT=b", "RO.TXT=r", "SUB.DIR=<dir>",
                                                       "other.dat=o"}))
            << c.why;
    }
    // A blank inside the old name, whose host form would be A.TXT.
    set_rename(FCB_AT, "A.TXT", "Q.TXT");
    ram[FCB_AT + 3] = 'Z';  // "A Z     TXT"
    EXPECT_EQ(bdos_call(bdos, 23, FCB_AT), 0xFF);
    EXPECT_TRUE(fs::exists(path("A.TXT")));
    EXPECT_FALSE(fs::exists(path("Q.TXT")));
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
}

// An editor renames the file it still has open; reading goes on through the FCB.
TEST_F(NamesTest, AnOpenFileCanBeRenamedAndStaysReadable) {
    write_host_file(path("DOC.TXT"), pattern_bytes(300));
    set_fcb(OTHER_FCB, "DOC.TXT");
    ASSERT_EQ(bdos_call(bdos, 15, OTHER_FCB), 0);
    set_rename(FCB_AT, "DOC.TXT", "DOC.BAK");
    EXPECT_EQ(bdos_call(bdos, 23, FCB_AT), 0);
    EXPECT_FALSE(fs::exists(path("DOC.TXT")));
    for (int record = 0; record < 3; ++record) ASSERT_EQ(bdos_call(bdos, 20, OTHER_FCB), 0) << record;
    EXPECT_EQ(dma_bytes(44), pattern_bytes(300).substr(256));
    EXPECT_EQ(bdos_call(bdos, 20, OTHER_FCB), 1);
    // As on CP/M, the close finds no DOC.TXT in the directory any more.
    EXPECT_EQ(bdos_call(bdos, 16, OTHER_FCB), 0xFF);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
    EXPECT_EQ(read_host_file(path("DOC.BAK")), pattern_bytes(300));
}

TEST_F(NamesTest, RenameOnTheFcbsDrive) {
    write_host_file(path("F.DAT", 1), "on b");
    set_rename(FCB_AT, "F.DAT", "G.DAT");
    ram[FCB_AT] = 2;
    ram[FCB_AT + 16] = 3;  // the new name's drive byte plays no part
    EXPECT_EQ(bdos_call(bdos, 23, FCB_AT), 0);
    EXPECT_EQ(listing(1), (std::vector<std::string>{"G.DAT=on b"}));
    EXPECT_EQ(bdos_call(bdos, 25, 0), 0);
}

TEST_F(NamesTest, SetAttributesMakesFilesReadOnlyAndWritableAgain) {
    write_host_file(path("K.TXT"), "k");
    write_host_file(path("L.TXT"), "l");
    set_fcb(FCB_AT, "?.TXT");
    ram[FCB_AT + FCB_TYPE] |= 0x80;      // t1: read-only
    ram[FCB_AT + FCB_TYPE + 1] |= 0x80;  // t2: system, no host meaning
    EXPECT_EQ(bdos_call(bdos, 30, FCB_AT), 0);
    for (const char* name : {"K.TXT", "L.TXT"}) {
        EXPECT_EQ(fs::status(path(name)).permissions() & fs::perms::owner_write, fs::perms::none) << name;
    }
    // The search shows the mark; make and delete refuse the file; a write through an open FCB writes nothing.
    set_fcb(OTHER_FCB, "K.TXT");
    ASSERT_EQ(bdos_call(bdos, 17, OTHER_FCB), 0);
    EXPECT_EQ(ram[DEFAULT_DMA + 9] & 0x80, 0x80);
    EXPECT_EQ(bdos_call(bdos, 18, OTHER_FCB), 0xFF);
    set_fcb(OTHER_FCB, "K.TXT");
    EXPECT_EQ(bdos_call(bdos, 19, OTHER_FCB), 0xFF);
    EXPECT_EQ(bdos_call(bdos, 22, OTHER_FCB), 0xFF);
    ASSERT_EQ(bdos_call(bdos, 15, OTHER_FCB), 0);
    EXPECT_EQ(bdos_call(bdos, 21, OTHER_FCB), 5);
    bdos_call(bdos, 16, OTHER_FCB);
    EXPECT_EQ(read_host_file(path("K.TXT")), "k");

    set_fcb(FCB_AT, "K.TXT");
    EXPECT_EQ(bdos_call(bdos, 30, FCB_AT), 0);
    EXPECT_NE(fs::status(path("K.TXT")).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(fs::status(path("L.TXT")).permissions() & fs::perms::owner_write, fs::perms::none);
    set_fcb(FCB_AT, "K.TXT");
    EXPECT_EQ(bdos_call(bdos, 19, FCB_AT), 0);

    set_fcb(FCB_AT, "MISSING.TXT");
    EXPECT_EQ(bdos_call(bdos, 30, FCB_AT), 0xFF);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
}

TEST_F(NamesTest, WriteRandomWithZeroFillLeavesZerosBeforeTheRecord) {
    write_host_file(path("Z.DAT"), std::string(200, 'p'));
    set_fcb(FCB_AT, "Z.DAT");
    ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    std::memset(&ram[DEFAULT_DMA], 'r', 128);
    ram[FCB_AT + FCB_R0] = 5;
    EXPECT_EQ(bdos_call(bdos, 40, FCB_AT), 0);
    EXPECT_EQ(ram[FCB_AT + FCB_CR], 5);  // as function 34: at the record
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    EXPECT_EQ(read_host_file(path("Z.DAT")),
              std::string(200, 'p') + std::string(5 * 128 - 200, '\0') + std::string(128, 'r'));
}

// "A B     TXT" would reach host A.TXT: no function may take it for that file.
TEST_F(NamesTest, NamesWithABlankInsideAreRefused) {
    write_host_file(path("A.TXT"), "keep me");
    struct Case {
        const char* name;  // in FCB form, 11 bytes
    };
    for (const Case& c : {Case{"A B     TXT"}, Case{"A       T X"}, Case{"A     B TXT"}}) {
        for (uint8_t function : {uint8_t(15), uint8_t(19), uint8_t(22), uint8_t(23), uint8_t(30)}) {
            set_rename(FCB_AT, "X", "NEW.TXT");
            std::memcpy(&ram[FCB_AT + 1], c.name, 11);
            EXPECT_EQ(bdos_call(bdos, function, FCB_AT), 0xFF) << c.name << " function " << int(function);
            EXPECT_EQ(listing(), (std::vector<std::string>{"A.TXT=keep me"}))
                << c.name << " " << int(function);
            EXPECT_NE(fs::status(path("A.TXT")).permissions() & fs::perms::owner_write, fs::perms::none);
        }
    }
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
}

// Only the first in sorted order answers to a CP/M name; the others stay
// where they are, unseen and untouched.
TEST_F(NamesTest, OfCaseVariantsOnlyTheFirstInSortedOrderIsSeen) {
    write_host_file(path("notes.txt"), "lower");
    write_host_file(path("NOTES.TXT"), "upper");
    write_host_file(path("Notes.Txt"), "mixed");
    write_host_file(path("other.txt"), "o");
    EXPECT_EQ(search_all("*.*"), (std::vector<std::string>{"NOTES   TXT", "OTHER   TXT"}));
    set_fcb(FCB_AT, "notes.txt");
    ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    ASSERT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(dma_bytes(5), "upper");
    bdos_call(bdos, 16, FCB_AT);
    set_fcb(FCB_AT, "NOTES.TXT");
    EXPECT_EQ(bdos_call(bdos, 35, FCB_AT), 0);
    EXPECT_EQ(ram[FCB_AT + FCB_R0], 1);
    // Delete with a pattern removes the one file the search shows.
    set_fcb(FCB_AT, "*.TXT");
    EXPECT_EQ(bdos_call(bdos, 19, FCB_AT), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"Notes.Txt=mixed", "notes.txt=lower"}));
    // A variant that sorts first hides the others: the new first one now answers.
    EXPECT_EQ(search_all("*.*"), (std::vector<std::string>{"NOTES   TXT"}));
    // A new name that an unseen variant answers to is taken.
    write_host_file(path("keep.doc"), "k");
    write_host_file(path("KEEP.DOC"), "K");
    set_rename(FCB_AT, "NOTES.TXT", "KEEP.DOC");
    EXPECT_EQ(bdos_call(bdos, 23, FCB_AT), 0xFF);
    set_rename(FCB_AT, "KEEP.DOC", "NOTES.TXT");
    EXPECT_EQ(bdos_call(bdos, 23, FCB_AT), 0xFF);
    EXPECT_EQ(listing(),
              (std::vector<std::string>{"KEEP.DOC=K", "Notes.Txt=mixed", "keep.doc=k", "notes.txt=lower"}));
}

// CP/M has no open-file state: the delete goes through, the FCB keeps its file.
TEST_F(NamesTest, DeleteOfAFileOpenThroughItsOwnFcb) {
    set_fcb(FCB_AT, "$TEMP.$$$");
    ASSERT_EQ(bdos_call(bdos, 22, FCB_AT), 0);
    std::memset(&ram[DEFAULT_DMA], 't', 128);
    ASSERT_EQ(bdos_call(bdos, 21, FCB_AT), 0);
    set_fcb(OTHER_FCB, "$TEMP.$$$");
    EXPECT_EQ(bdos_call(bdos, 19, OTHER_FCB), 0);
    EXPECT_FALSE(fs::exists(path("$TEMP.$$$")));
    ram[FCB_AT + FCB_CR] = 0;
    std::memset(&ram[DEFAULT_DMA], 0, 128);
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(ram[DEFAULT_DMA], 't');
    streams_capture_start();
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0xFF);  // as on CP/M: the directory has no such file now
    streams_capture_stop();
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
    EXPECT_TRUE(fs::is_empty(drive_dir(0)));
}

// A delete removes links themselves, never the files they lead to, also a
// link whose file went first in the same wildcard delete; it reports 0 when
// it deleted anything.
TEST_F(NamesTest, DeleteRemovesLinksNeverTheirFiles) {
    write_host_file(path("BAR.TXT"), "bar");
    write_host_file(path("FOO.TXT"), "foo");
    fs::create_symlink("FOO.TXT", path("LINK.TXT"));  // after FOO.TXT in the listing
    fs::create_symlink("../b/FAR.TXT", path("OUT.TXT"));
    write_host_file(path("FAR.TXT", 1), "far");
    write_host_file(path("KEEP.COM"), "keep");
    set_fcb(FCB_AT, "*.TXT");
    EXPECT_EQ(bdos_call(bdos, 19, FCB_AT), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"KEEP.COM=keep"}));
    EXPECT_EQ(read_host_file(path("FAR.TXT", 1)), "far");
    set_fcb(FCB_AT, "*.TXT");
    EXPECT_EQ(bdos_call(bdos, 19, FCB_AT), 0xFF);  // nothing left to delete
}

}  // namespace
}  // namespace files_test
