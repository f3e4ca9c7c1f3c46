// The CP/M 2.2 file functions on disk images that cpmtools made, checked
// against what cpmtools reads back.
#include "bdos/image_fixture.h"

namespace image_test {
namespace {

// One disk format and the file sizes the tests use on it. The tests rely on records being above
// 200, because record 200 is rewritten in place, and on far_record lying in an extent that a file
// of that many records has no entry for.
struct FormatCase {
    const char* format;
    uint32_t records;     // a file of several extents (and modules on the big disk)
    uint32_t far_record;  // a random record well past the first extents
};

// 300 records end in extent 2 of ibm-3740 (256 to 383) and record 400 is in extent 3. On the big
// disk a module ends at record 4096, so 4500 crosses one boundary and 9000, past 8192, crosses
// two.
const FormatCase FORMATS[] = {
    {"ibm-3740", 300, 400},          // 3 entries of 128 records; 243 blocks of 1 KB
    {"8megAltairSIMH", 4500, 9000},  // 18 entries of 256 records, past the first module
};

// Joins the mounted disk_ and the image helpers of ImageTest to a format parameter, so that each
// TEST_P below runs once per row of FORMATS.
class ImageFormatTest : public ImageTest, public ::testing::WithParamInterface<FormatCase> {};

// GoogleTest takes no hyphen in a parameter name, so ibm-3740 cannot serve as it is. Names must
// also be unique: a third format needs a branch of its own here, or it would share hd8mb.
INSTANTIATE_TEST_SUITE_P(Formats, ImageFormatTest, ::testing::ValuesIn(FORMATS), [](const auto& param_info) {
    return std::string(param_info.param.format).substr(0, 3) == "ibm" ? "ibm3740" : "hd8mb";
});

TEST_P(ImageFormatTest, FilesCpmtoolsPutAreReadRecordByRecordInTheirUserArea) {
    const char* format = GetParam().format;
    std::string image = make_image(format);
    std::string big = pattern_bytes(40000);
    // Files go onto the image before the mount, because the mounted disk keeps a directory in
    // memory (disk_.directory). The number before the colon is the user area.
    put(format, image, "0:big.dat", big);
    put(format, image, "3:small.txt", "hello\r\n");
    mount(format, image);

    std::string read = read_all("BIG.DAT");
    // CP/M counts whole records: 40000 / 128 is 312.5, so 313 records come back and the comparison
    // below leaves out the padding of the last one.
    ASSERT_EQ(read.size(), 313u * 128);
    EXPECT_SAME_BYTES(read.substr(0, big.size()), big);
    EXPECT_EQ(read_all("SMALL.TXT", 3).substr(0, 7), "hello\r\n");
    // A file is visible in its own user area only; read_all gives this text in place of the
    // contents when the name is not there.
    EXPECT_EQ(read_all("SMALL.TXT", 0), "(not found)");
    EXPECT_EQ(read_all("BIG.DAT", 3), "(not found)");

    TestFcb size("BIG.DAT");
    EXPECT_EQ(image_file_size(disk_, size, 0), 0);
    // The size comes back in the random record field as the number after the last record: records
    // 0 to 312 give 313.
    EXPECT_EQ(size.random(), 313u);
}

// mkfs.cpm leaves the image short; a block that runs from the image's last
// track into the next (block 3 of ibm-3740, after one that cpmtools put)
// must be whole in the file, since cpmtools reads whole blocks.
TEST_P(ImageFormatTest, AFileWrittenAfterOneCpmtoolsPutIsWhatCpmtoolsReadsBack) {
    const char* format = GetParam().format;
    std::string image = make_image(format);
    // 145 bytes take two records and so one 1 KB block of ibm-3740: block 2, as the directory
    // holds 0 and 1. LETTER.TXT then gets block 3, records 24 to 31 of the data area. With 26
    // records to a track, its two records are the last of one track and the rest of the block lies
    // on the next.
    put(format, image, "0:first.com", pattern_bytes(145));
    mount(format, image);
    write_new("LETTER.TXT", pattern_bytes(2 * CPM_RECORD, 5));
    EXPECT_SAME_BYTES(get(format, image, "0:letter.txt"), pattern_bytes(2 * CPM_RECORD, 5));
    expect_clean(format, image);
}

TEST_P(ImageFormatTest, FilesWrittenSequentiallyAreWhatCpmtoolsReadsBack) {
    const char* format = GetParam().format;
    std::string image = make_image(format);
    mount(format, image);
    std::string bytes = pattern_bytes(GetParam().records * CPM_RECORD);
    write_new("LONG.DAT", bytes);
    write_new("USER7.TXT", pattern_bytes(5 * CPM_RECORD, 3), 7);

    // The disk is still mounted here, so cpmtools sees just what the writes have already put into
    // the image file.
    EXPECT_SAME_BYTES(get(format, image, "0:long.dat"), bytes);
    EXPECT_EQ(get(format, image, "7:user7.txt"), pattern_bytes(5 * CPM_RECORD, 3));
    Shell listed = shell(std::string("cpmls -f ") + format + " " + image);
    EXPECT_NE(listed.output.find("long.dat"), std::string::npos) << listed.output;
    // cpmls groups its list under a heading for each user area, so this text shows that the file
    // went to user 7 and not merely that it exists.
    EXPECT_NE(listed.output.find("7:\nuser7.txt"), std::string::npos) << listed.output;
    expect_clean(format, image);
    EXPECT_SAME_BYTES(read_all("LONG.DAT"), bytes);
}

TEST_P(ImageFormatTest, EveryWrittenRecordIsOnTheImageBeforeAnyClose) {
    const char* format = GetParam().format;
    std::string image = make_image(format);
    mount(format, image);
    TestFcb fcb("OPEN.DAT");
    // Make and open return a directory code from 0 to 3 on success and 0xFF on failure, hence the
    // check against 3 rather than 0.
    ASSERT_LE(image_make(disk_, fcb, 0), 3);
    std::string bytes = pattern_bytes(GetParam().records * CPM_RECORD, 5);
    // The FCB carries the position from call to call, so the loop advances only its place in the
    // source bytes.
    for (size_t at = 0; at < bytes.size(); at += CPM_RECORD) {
        ASSERT_EQ(image_write_sequential(disk_, fcb, 0, reinterpret_cast<const uint8_t*>(bytes.data() + at)),
                  0);
    }
    // No close has been called: both the data and the directory entries that lead to it must be in
    // the image file by now.
    EXPECT_SAME_BYTES(get(format, image, "0:open.dat"), bytes);
    expect_clean(format, image);
}

TEST_P(ImageFormatTest, RandomRecordsLandWhereCpmtoolsFindsThem) {
    const char* format = GetParam().format;
    uint32_t records = GetParam().records;
    std::string image = make_image(format);
    mount(format, image);
    std::string bytes = pattern_bytes(records * CPM_RECORD);
    write_new("RANDOM.DAT", bytes);
    TestFcb fcb("RANDOM.DAT");
    ASSERT_LE(image_open(disk_, fcb, 0), 3);
    // Rewritten in the middle, and one record added at the end.
    const uint32_t written[] = {5, 200, records / 2, records};
    // For 300 records the order is 5, 200, 150, 300, which steps back as well as forward. Record
    // 300 follows the last one, 299, and makes the file 301 records long.
    for (uint32_t record : written) {
        std::string text(CPM_RECORD, char('A' + record % 26));
        fcb.set_random(record);
        ASSERT_EQ(image_write_random(disk_, fcb, 0, reinterpret_cast<const uint8_t*>(text.data()), false), 0);
        // The FCB addresses the record written, not the one after it.
        EXPECT_EQ(fcb[FCB_CR], record % 128);
        // The expected bytes grow only for the added record; for the rewritten ones max keeps the
        // length as it is.
        bytes.resize(std::max<size_t>(bytes.size(), (record + 1) * CPM_RECORD));
        bytes.replace(record * CPM_RECORD, CPM_RECORD, text);
    }
    TestFcb size("RANDOM.DAT");
    ASSERT_EQ(image_file_size(disk_, size, 0), 0);
    EXPECT_EQ(size.random(), records + 1);
    EXPECT_SAME_BYTES(get(format, image, "0:random.dat"), bytes);
    expect_clean(format, image);

    TestFcb reader("RANDOM.DAT");
    ASSERT_LE(image_open(disk_, reader, 0), 3);
    uint8_t record[CPM_RECORD];
    reader.set_random(200);
    ASSERT_EQ(image_read_random(disk_, reader, 0, record), 0);
    // 200 % 26 is 18, so the record written above is full of 'S'.
    EXPECT_EQ(record[0], 'A' + 200 % 26);
    // A sequential read after a random one reads the same record again.
    record[0] = 0;
    ASSERT_EQ(image_read_sequential(disk_, reader, 0, record), 0);
    EXPECT_EQ(record[0], 'A' + 200 % 26);
    // The random read left the FCB on record 200 and the sequential read moved it on by one, so
    // the position turned back into a random record number is 201.
    image_set_random_record(reader);
    EXPECT_EQ(reader.random(), 201u);
    reader.set_random(records + 1);
    // An unwritten record gives 1 when its extent has an entry and 4 when it would begin a new
    // extent. Here 301 % 128 is 45 and 4501 % 128 is 21, so both formats expect 1.
    EXPECT_EQ(image_read_random(disk_, reader, 0, record), (records + 1) % 128 == 0 ? 4 : 1);
    reader.set_random(GetParam().far_record);
    EXPECT_EQ(image_read_random(disk_, reader, 0, record), 4) << "an extent with no entry";
    // 65536 is the first number that does not fit the two low random record bytes; a value in the
    // third byte gives 6.
    reader.set_random(65536);
    EXPECT_EQ(image_read_random(disk_, reader, 0, record), 6);
}

// A file written at random far apart: an extent with no record written has
// no entry (a read there gives 4), and the places before a written record
// in its entry get cleared blocks, so the entry's record count never counts
// records no block holds and the image stays one that fsck.cpm finds sound.
TEST_P(ImageFormatTest, RandomWritesFarApartClearTheGapsInTheirEntries) {
    const char* format = GetParam().format;
    uint32_t far = GetParam().far_record;
    std::string image = make_image(format);
    mount(format, image);
    TestFcb fcb("HOLES.DAT");
    ASSERT_LE(image_make(disk_, fcb, 0), 3);
    // On ibm-3740 these fall in extents 0, 1 and 3, so extent 2 gets no entry. Within extent 1,
    // records 128 to 199 are the gap that has to be cleared.
    const uint32_t written[] = {0, 200, far};
    for (uint32_t record : written) {
        std::string text(CPM_RECORD, char('A' + record % 26));
        fcb.set_random(record);
        ASSERT_EQ(image_write_random(disk_, fcb, 0, reinterpret_cast<const uint8_t*>(text.data()), false), 0);
    }
    TestFcb size("HOLES.DAT");
    ASSERT_EQ(image_file_size(disk_, size, 0), 0);
    // The size follows the highest record written, not how many were: three writes give 401
    // records on ibm-3740.
    EXPECT_EQ(size.random(), far + 1);
    std::string out = get(format, image, "0:holes.dat");
    ASSERT_EQ(out.size(), size_t(far + 1) * CPM_RECORD);
    for (uint32_t record : written) {
        EXPECT_EQ(out.substr(record * CPM_RECORD, CPM_RECORD),
                  std::string(CPM_RECORD, char('A' + record % 26)));
    }
    expect_clean(format, image);
    uint8_t record[CPM_RECORD];
    // Record 150 shares an entry with record 200 on both formats (128 to 255, or 0 to 255) and
    // lies before it, so it has a cleared block and reads as zeros.
    fcb.set_random(150);
    EXPECT_EQ(image_read_random(disk_, fcb, 0, record), 0) << "a record of a cleared gap";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record), CPM_RECORD), std::string(CPM_RECORD, '\0'));
    // Picks a record in an entry that was skipped: 300 is in extent 2 of ibm-3740, and 8400 is in
    // the big disk's entry for 8192 to 8447, while record 9000 is in the one from 8960.
    fcb.set_random(far > 1000 ? far - 600 : 300);
    EXPECT_EQ(image_read_random(disk_, fcb, 0, record), 4) << "an extent with no entry";
}

TEST_P(ImageFormatTest, ZeroFillClearsTheRestOfATakenBlock) {
    const char* format = GetParam().format;
    std::string image = make_image(format);
    // A block full of old data that a deleted file leaves behind.
    put(format, image, "0:old.dat", std::string(16384, 'x'));
    // Deleting frees the blocks but leaves the 'x' bytes in them, so a block taken afterwards
    // shows whether it was cleared.
    ASSERT_EQ(shell(std::string("cpmrm -f ") + format + " " + image + " 0:old.dat").status, 0);
    mount(format, image);
    TestFcb fcb("ZERO.DAT");
    ASSERT_LE(image_make(disk_, fcb, 0), 3);
    uint8_t record[CPM_RECORD];
    std::memset(record, 'z', sizeof record);
    // Record 1 is written and record 0 of the same block is not. With the last argument true,
    // record 0 must come out as zeros, not as old data.
    fcb.set_random(1);
    ASSERT_EQ(image_write_random(disk_, fcb, 0, record, true), 0);
    std::string out = get(format, image, "0:zero.dat");
    ASSERT_EQ(out.size(), 2u * CPM_RECORD);
    EXPECT_EQ(out.substr(0, CPM_RECORD), std::string(CPM_RECORD, '\0'));
    EXPECT_EQ(out.substr(CPM_RECORD), std::string(CPM_RECORD, 'z'));
}

TEST_P(ImageFormatTest, RenameDeleteAndAttributesAreWhatCpmtoolsLists) {
    const char* format = GetParam().format;
    std::string image = make_image(format);
    mount(format, image);
    write_new("FIRST.TXT", pattern_bytes(GetParam().records * CPM_RECORD));
    write_new("SECOND.TXT", pattern_bytes(CPM_RECORD));
    // Counted with both files in place, so that the delete at the end has to raise it.
    uint32_t free_before = cpm_free_block_count(disk_);

    TestFcb rename("FIRST.TXT");
    TestFcb to("RENAMED.TXT");
    // A rename FCB holds the old name in its first half and the new one from byte 16; the 12 bytes
    // are the drive and the 11 characters of name and type.
    std::memcpy(rename.bytes + 16, to.bytes, 12);
    EXPECT_EQ(image_rename(disk_, rename, 0), 0);
    TestFcb onto("RENAMED.TXT");
    TestFcb second("SECOND.TXT");
    std::memcpy(onto.bytes + 16, second.bytes, 12);
    EXPECT_EQ(image_rename(disk_, onto, 0), 0xFF) << "a rename onto an existing name";

    TestFcb marks("RENAMED.TXT");
    // Attributes are the top bits of the type's characters, so they are set with an OR that leaves
    // the letters as they are.
    marks[ATTRIBUTE_READ_ONLY] |= 0x80;
    marks[ATTRIBUTE_SYSTEM] |= 0x80;
    marks[ATTRIBUTE_ARCHIVE] |= 0x80;
    EXPECT_EQ(image_set_attributes(disk_, marks, 0), 0);
    Shell listed = shell(std::string("cpmls -F -f ") + format + " " + image);
    EXPECT_NE(listed.output.find("RENAMED  TXT"), std::string::npos) << listed.output;
    EXPECT_EQ(listed.output.find("FIRST"), std::string::npos) << listed.output;
    size_t line = listed.output.find("RENAMED  TXT");
    // The search is limited to the file's own line, from its name to the line end, so that letters
    // elsewhere in the list cannot satisfy it.
    EXPECT_NE(listed.output.substr(line, listed.output.find('\n', line) - line).find("RSA"),
              std::string::npos)
        << listed.output;

    TestFcb erase("RENAMED.TXT");
    EXPECT_EQ(image_delete(disk_, erase, 0), 0xFF) << "a read-only file is not deleted";
    TestFcb writer("RENAMED.TXT");
    // Read-only does not stop an open; the write that follows is what is refused, with 5.
    ASSERT_LE(image_open(disk_, writer, 0), 3);
    uint8_t record[CPM_RECORD] = {};
    EXPECT_EQ(image_write_sequential(disk_, writer, 0, record), 5) << "a read-only file is not written";
    // An FCB with none of the top bits set takes the attributes off again, after which the same
    // erase FCB succeeds once and then finds nothing.
    TestFcb clear("RENAMED.TXT");
    EXPECT_EQ(image_set_attributes(disk_, clear, 0), 0);
    EXPECT_EQ(image_delete(disk_, erase, 0), 0);
    EXPECT_EQ(image_delete(disk_, erase, 0), 0xFF);
    EXPECT_GT(cpm_free_block_count(disk_), free_before);

    listed = shell(std::string("cpmls -f ") + format + " " + image);
    EXPECT_EQ(listed.output, "0:\nsecond.txt\n");
    expect_clean(format, image);
}

// Cutting a file's last records, as a batch line is taken off $$$.SUB: down
// past an entry's start (and on the big disk a module's), the blocks no
// record reaches are free again and cpmtools reads the rest.
TEST_P(ImageFormatTest, CuttingTheLastRecordsShortensTheFileAndFreesItsBlocks) {
    const char* format = GetParam().format;
    // Each value is one below a boundary: 256 starts the third entry of ibm-3740 and 4096 the
    // second module of the big disk. Cutting down to it removes whole entries and then shortens
    // the one before.
    const uint32_t kept = GetParam().format == std::string("ibm-3740") ? 255 : 4095;
    std::string image = make_image(format);
    mount(format, image);
    uint32_t free_empty = cpm_free_block_count(disk_);
    std::string bytes = pattern_bytes(GetParam().records * CPM_RECORD);
    write_new("CUT.DAT", bytes);
    for (uint32_t records = GetParam().records; records > kept; --records) {
        // Each cut gets a fresh FCB that holds just the name, so the end of the file has to be
        // found from the directory each time.
        ASSERT_EQ(image_cut_last_record(disk_, TestFcb("CUT.DAT"), 0), 0) << records;
    }
    TestFcb size("CUT.DAT");
    EXPECT_EQ(image_file_size(disk_, size, 0), 0);
    EXPECT_EQ(size.random(), kept);
    uint32_t per_block = cpm_disk_records_per_block(disk_);
    // Blocks are rounded up: on ibm-3740, with 8 records to a block, 255 records keep (255 + 7) /
    // 8 = 32 blocks, and 241 free blocks become 209.
    EXPECT_EQ(cpm_free_block_count(disk_), free_empty - (kept + per_block - 1) / per_block);
    EXPECT_SAME_BYTES(get(format, image, "0:cut.dat"), bytes.substr(0, kept * CPM_RECORD));
    expect_clean(format, image);
    EXPECT_EQ(image_cut_last_record(disk_, TestFcb("NONE.DAT"), 0), 0xFF);
    TestFcb marks("CUT.DAT");
    marks[ATTRIBUTE_READ_ONLY] |= 0x80;
    ASSERT_EQ(image_set_attributes(disk_, marks, 0), 0);
    EXPECT_EQ(image_cut_last_record(disk_, TestFcb("CUT.DAT"), 0), 0xFF) << "a read-only file";
}

// Close records a record count the program lowered in its FCB of the file's
// last extent, once s2 marks the FCB changed (as a line feeder takes a line
// off $$$.SUB); any other FCB a program closes leaves the file as it is.
TEST_P(ImageFormatTest, CloseRecordsALoweredRecordCountOnly) {
    const char* format = GetParam().format;
    const uint32_t several = GetParam().records;  // several extents: open gives the first
    const struct {
        const char* name;
        uint32_t records;  // the file's
        bool changed;      // s2 cleared by the program
        // Applied to the rc of the extent that open gave: 10 records with -3 leave 7, and +5 asks
        // for 15 but the file stays at 10.
        int rc_change;     // added to the rc that open gave
        uint32_t size;     // records afterwards
    } cases[] = {
        {"lowered", 10, true, -3, 7},
        {"lowered to none", 10, true, -10, 0},
        {"lowered, s2 as open left it", 10, false, -3, 10},
        {"raised", 10, true, +5, 10},
        {"lowered in an extent before the last", several, true, -3, several},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has an image file of its own, so the free block count taken below is that of
        // an empty disk.
        std::string image = make_image(format, "close" + std::to_string(++made) + ".img");
        mount(format, image);
        uint32_t free_empty = cpm_free_block_count(disk_);
        write_new("SHORT.SUB", pattern_bytes(c.records * CPM_RECORD));
        TestFcb fcb("SHORT.SUB");
        ASSERT_LE(image_open(disk_, fcb, 0), 3);
        // Open marks s2 and a program that changes the FCB clears it; without this step close
        // takes the lowered rc for one it need not record.
        if (c.changed) fcb[FCB_S2] = 0;
        fcb[FCB_RC] = uint8_t(fcb[FCB_RC] + c.rc_change);
        EXPECT_LE(image_close(disk_, fcb, 0), 3);
        TestFcb size("SHORT.SUB");
        EXPECT_EQ(image_file_size(disk_, size, 0), 0);
        EXPECT_EQ(size.random(), c.size);
        EXPECT_EQ(read_all("SHORT.SUB").size(), c.size * CPM_RECORD);
        uint32_t per_block = cpm_disk_records_per_block(disk_);
        // The blocks behind the cut records must be free as well: 7 records keep one block of
        // ibm-3740, and 0 records keep none.
        EXPECT_EQ(cpm_free_block_count(disk_), free_empty - (c.size + per_block - 1) / per_block);
        EXPECT_SAME_BYTES(get(format, image, "0:short.sub"),
                          pattern_bytes(c.records * CPM_RECORD).substr(0, c.size * CPM_RECORD));
        expect_clean(format, image);
        // disk_ is shared by the cases, so it is let go before the next one mounts its image.
        cpm_disk_unmount(&disk_);
    }
}

TEST_P(ImageFormatTest, SearchDeliversDirectoryRecordsAndEveryEntryForAQuestionMarkDrive) {
    const char* format = GetParam().format;
    std::string image = make_image(format);
    put(format, image, "0:a.txt", pattern_bytes(GetParam().records * CPM_RECORD));
    put(format, image, "2:b.txt", "b");
    mount(format, image);

    TestFcb all("????????.???");
    // Holds the place of the search between first and next, so both calls need the same object.
    ImageSearch search;
    uint8_t dma[CPM_RECORD];
    uint8_t code = image_search_first(disk_, all, 0, &search, dma);
    ASSERT_LE(code, 3);
    // The search delivers a whole 128-byte directory record, and the code tells which of its four
    // 32-byte entries matched. The 1 steps over the user number to the name.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dma + code * 32 + 1), 11), "A       TXT");
    // An entry that covers several extents stores the number of its last one, so on the format
    // with 256 records to an entry the first entry of this file has ex 1. Masking with exm brings
    // it back to 0.
    EXPECT_EQ(dma[code * 32 + ENTRY_EX] & ~disk_.dpb.exm, 0) << "only the first extent is delivered";
    EXPECT_EQ(image_search_next(disk_, &search, dma), 0xFF);

    TestFcb every("????????.???");
    // With '?' as the drive the search matches regardless of user, name and extent, and unused
    // entries count too, so the number delivered is the size of the directory.
    every[FCB_DR] = '?';
    int delivered = 0;
    bool saw_user_two = false;
    for (code = image_search_first(disk_, every, 0, &search, dma); code != 0xFF;
         code = image_search_next(disk_, &search, dma)) {
        ++delivered;
        saw_user_two = saw_user_two || dma[code * 32] == 2;
    }
    EXPECT_EQ(delivered, int(cpm_disk_entries(disk_)));
    EXPECT_TRUE(saw_user_two);
}

TEST_P(ImageFormatTest, AReadOnlyMountChangesNothing) {
    const char* format = GetParam().format;
    std::string image = make_image(format);
    put(format, image, "0:a.txt", "text");
    // Taken after cpmtools has put the file, so that a difference at the end can come only from
    // the calls on the mounted disk.
    std::string before = read_file(image);
    mount(format, image, true);
    TestFcb fcb("A.TXT");
    ASSERT_LE(image_open(disk_, fcb, 0), 3);
    uint8_t record[CPM_RECORD] = {};
    // Through a read-only mount, opening still works. Writes give 5, as for a read-only file, and
    // the calls that would change the directory give 0xFF.
    EXPECT_EQ(image_write_sequential(disk_, fcb, 0, record), 5);
    fcb.set_random(3);
    EXPECT_EQ(image_write_random(disk_, fcb, 0, record, false), 5);
    TestFcb made("NEW.TXT");
    EXPECT_EQ(image_make(disk_, made, 0), 0xFF);
    EXPECT_EQ(image_delete(disk_, fcb, 0), 0xFF);
    EXPECT_EQ(image_set_attributes(disk_, fcb, 0), 0xFF);
    EXPECT_EQ(read_file(image), before);
}

TEST_F(ImageTest, AFullDiskGivesTwoAndWritesNothing) {
    std::string image = make_image("ibm-3740");
    mount("ibm-3740", image);
    // 241 data blocks of 1 KB (two hold the directory): 1,928 records.
    TestFcb fcb("FILL.DAT");
    ASSERT_LE(image_make(disk_, fcb, 0), 3);
    uint8_t record[CPM_RECORD];
    uint32_t written = 0;
    uint8_t result = 0;
    // The bound only ends the loop if the disk should never report that it is full; the expected
    // stop is at 1,928.
    for (; written < 3000; ++written) {
        // Each record is filled with the low byte of its number, which lets the read-back below
        // tell a lost or misplaced record from a good one.
        std::memset(record, int(written & 0xFF), sizeof record);
        result = image_write_sequential(disk_, fcb, 0, record);
        if (result != 0) break;
    }
    EXPECT_EQ(result, 2);
    EXPECT_EQ(written, 241u * 8);
    EXPECT_EQ(cpm_free_block_count(disk_), 0u);
    uint8_t before[FCB_SIZE];
    std::memcpy(before, fcb.bytes, FCB_SIZE);
    // A refused write must not move the position, so the FCB is compared byte for byte across a
    // second refusal.
    EXPECT_EQ(image_write_sequential(disk_, fcb, 0, record), 2);
    EXPECT_EQ(std::memcmp(before, fcb.bytes, FCB_SIZE), 0) << "the FCB is as before";
    fcb.set_random(2500);
    EXPECT_EQ(image_write_random(disk_, fcb, 0, record, false), 2);
    TestFcb other("OTHER.DAT");
    // Make needs a directory entry but no data block, so it succeeds on a full disk and the first
    // write is what fails.
    ASSERT_LE(image_make(disk_, other, 0), 3);
    EXPECT_EQ(image_write_sequential(disk_, other, 0, record), 2);
    // (cpmcp cannot read the last track of an ibm-3740 image, so the
    // records are read back here.)
    std::string all = read_all("FILL.DAT");
    ASSERT_EQ(all.size(), size_t(written) * CPM_RECORD);
    for (uint32_t r = 0; r < written; ++r) ASSERT_EQ(uint8_t(all[r * CPM_RECORD]), r & 0xFF) << r;
    expect_clean("ibm-3740", image);
}

TEST_F(ImageTest, AFullDirectoryRefusesMakeAndANewExtent) {
    std::string image = make_image("ibm-3740");
    mount("ibm-3740", image);
    uint8_t record[CPM_RECORD] = {};
    TestFcb last("LAST.DAT");
    ASSERT_LE(image_make(disk_, last, 0), 3);
    // 128 records fill the one entry of LAST.DAT exactly, so its next write needs a new entry.
    // They use 16 of the 241 blocks, so space is not what runs out.
    for (int i = 0; i < 128; ++i) ASSERT_EQ(image_write_sequential(disk_, last, 0, record), 0);
    // With LAST.DAT these 63 files take up the 64 directory entries of the format.
    for (int i = 1; i < 64; ++i) {
        TestFcb fcb(("F" + std::to_string(i) + ".DAT").c_str());
        ASSERT_LE(image_make(disk_, fcb, 0), 3) << i;
    }
    TestFcb one_more("MORE.DAT");
    EXPECT_EQ(image_make(disk_, one_more, 0), 0xFF);
    EXPECT_EQ(image_write_sequential(disk_, last, 0, record), 1) << "record 128 needs a second entry";
    // Record 200 is in extent 1, which has no entry. The same shortage that gives 1 for a
    // sequential write gives 5 for a random one.
    last.set_random(200);
    EXPECT_EQ(image_write_random(disk_, last, 0, record, false), 5);
    expect_clean("ibm-3740", image);
}

TEST_F(ImageTest, TrackRecordsFollowTheFormatsSkew) {
    std::string image = make_image("ibm-3740");
    put("ibm-3740", image, "0:a.txt", "a");
    mount("ibm-3740", image);
    // ibm-3740: two boot tracks; logical sector n of a data track is
    // physical sector (6n mod 26, stepping past used ones), so the
    // directory's records 0, 1 and 4 are physical sectors 0, 6 and 24.
    const struct {
        uint32_t sector;
        uint32_t directory_record;
    } cases[] = {{0, 0}, {6, 1}, {24, 4}};
    for (const auto& c : cases) {
        uint8_t record[CPM_RECORD];
        // Track 2 is the first data track, after boot tracks 0 and 1, and begins with the
        // directory. The sector is a physical one, so the skew shows in which directory record it
        // holds.
        ASSERT_TRUE(cpm_disk_read_track_record(disk_, 2, c.sector, false, record));
        EXPECT_EQ(std::memcmp(record, disk_.directory.data() + c.directory_record * CPM_RECORD, CPM_RECORD),
                  0)
            << "sector " << c.sector;
    }
    uint8_t boot[CPM_RECORD];
    std::memset(boot, 'B', sizeof boot);
    ASSERT_TRUE(cpm_disk_write_track_record(disk_, 0, 3, false, boot));
    // Track 0 opens the image file, so its sector 3 is found at byte 3 * 128 = 384, with no skew
    // in between.
    EXPECT_EQ(read_file(image).substr(3 * CPM_RECORD, CPM_RECORD), std::string(CPM_RECORD, 'B'));
    // Tracks run from 0 to 76 and sectors from 0 to 25, so 77 and 26 are the first numbers out of
    // range.
    EXPECT_FALSE(cpm_disk_read_track_record(disk_, 77, 0, false, boot));
    EXPECT_FALSE(cpm_disk_read_track_record(disk_, 0, 26, false, boot));
    expect_clean("ibm-3740", image);
}

}  // namespace
}  // namespace image_test
