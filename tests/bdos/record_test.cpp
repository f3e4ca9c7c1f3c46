// Functions 20, 21, 33 to 36 and the record arithmetic under them.
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "bdos/disk_map.h"
#include "bdos/file_fixture.h"

namespace files_test {
namespace {

struct Position {
    uint8_t s2, ex, cr;
};

class RecordTest : public FileTest {
protected:
    void open_file(const char* name, uint16_t at = FCB_AT) {
        set_fcb(at, name);
        ASSERT_EQ(bdos_call(bdos, 15, at), 0) << name;
    }
    void make_file(const char* name, uint16_t at = FCB_AT) {
        set_fcb(at, name);
        ASSERT_EQ(bdos_call(bdos, 22, at), 0) << name;
    }
    void set_random(uint16_t record, uint16_t at = FCB_AT) {
        ram[at + FCB_R0] = uint8_t(record);
        ram[at + FCB_R1] = uint8_t(record >> 8);
    }
    uint16_t random_record(uint16_t at = FCB_AT) {
        return uint16_t(ram[at + FCB_R0] | ram[at + FCB_R1] << 8);
    }
    std::string dma_record() { return std::string(reinterpret_cast<char*>(&ram[machine.dma_address]), 128); }
    void fill_dma(char c) { std::memset(&ram[machine.dma_address], c, 128); }
    Position position(uint16_t at = FCB_AT) { return {ram[at + FCB_S2], ram[at + FCB_EX], ram[at + FCB_CR]}; }
};

#define EXPECT_POSITION(at, s2_, ex_, cr_) \
    do {                                   \
        Position p_ = position(at);        \
        EXPECT_EQ(p_.s2, s2_) << "s2";     \
        EXPECT_EQ(p_.ex, ex_) << "ex";     \
        EXPECT_EQ(p_.cr, cr_) << "cr";     \
    } while (0)

TEST(RecordArithmetic, OffsetsAdvanceAndRandomPositioning) {
    EXPECT_EQ(fcb_record_offset(0x80, 0, 0), 0u);
    EXPECT_EQ(fcb_record_offset(0x81, 2, 5), 557696u);  // record 4357
    EXPECT_EQ(fcb_record_offset(0x8F, 31, 127), 65535u * 128);
    EXPECT_EQ(fcb_record_offset(0xC0, 0xE0, 0x80), 0u);      // only the counting bits count
    EXPECT_EQ(fcb_record_number(0x90, 0, 0), RECORD_LIMIT);  // past the largest file

    Machine machine;
    Fcb fcb{machine.ram, 0x0400};
    struct Step {
        Position before;
        Position after;
        uint8_t rc;
    };
    // A file of 40,000 bytes: 313 records, the last one short.
    for (const Step& s : {Step{{0x80, 0, 5}, {0x80, 0, 6}, 0x55}, Step{{0x80, 0, 127}, {0x80, 1, 0}, 128},
                          Step{{0x80, 1, 127}, {0x80, 2, 0}, 57}, Step{{0x80, 31, 127}, {0x81, 0, 0}, 0},
                          // Past record 65535: record 65536, which no file holds.
                          Step{{0x8F, 31, 127}, {0x90, 0, 0}, 0}}) {
        fcb[FCB_S2] = s.before.s2;
        fcb[FCB_EX] = s.before.ex;
        fcb[FCB_CR] = s.before.cr;
        fcb[FCB_RC] = 0x55;
        sequential_advance(fcb, 40000);
        EXPECT_EQ(fcb[FCB_S2], s.after.s2);
        EXPECT_EQ(fcb[FCB_EX], s.after.ex);
        EXPECT_EQ(fcb[FCB_CR], s.after.cr);
        // rc changes only with a new extent.
        EXPECT_EQ(fcb[FCB_RC], s.rc);
    }

    fcb[FCB_S2] = 0xEF;
    fcb[FCB_R0] = 44;
    fcb[FCB_R1] = 1;
    fcb[FCB_R2] = 0;
    EXPECT_EQ(position_from_random_record(fcb), 300u * 128);
    EXPECT_EQ(fcb[FCB_CR], 44);
    EXPECT_EQ(fcb[FCB_EX], 2);
    EXPECT_EQ(fcb[FCB_S2], 0xC0);  // bits 6 and 7 kept, the module cleared
    EXPECT_EQ(fcb[FCB_R2], 0);
}

TEST(RecordArithmetic, RecordCountsIncludeAShortLastRecord) {
    struct Case {
        uint64_t size;
        uint32_t records;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{127, 1}, Case{128, 1}, Case{129, 2}, Case{1000, 8},
                          Case{uint64_t(RECORD_LIMIT) * 128 - 1, RECORD_LIMIT},
                          Case{uint64_t(RECORD_LIMIT) * 128, RECORD_LIMIT}, Case{100u << 20, RECORD_LIMIT},
                          Case{(uint64_t(1) << 32) + 128, RECORD_LIMIT}}) {
        EXPECT_EQ(disk_file_records(c.size), c.records) << c.size;
    }
}

TEST_F(RecordTest, ShortFileReadsPaddedThenEndOfFile) {
    std::string bytes = pattern_bytes(200);
    write_host_file(path("SHORT.DAT"), bytes);
    open_file("SHORT.DAT");
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(dma_record(), bytes.substr(0, 128));
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(dma_record(), bytes.substr(128) + std::string(56, '\x1A'));
    // The FCB addresses the record after the short one, as on CP/M.
    EXPECT_EQ(bdos_call(bdos, 36, FCB_AT), 0);
    EXPECT_EQ(random_record(), 2);
    fill_dma('k');
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 1);
    EXPECT_POSITION(FCB_AT, 0x80, 0, 2);
    EXPECT_EQ(dma_record(), std::string(128, 'k'));
}

TEST_F(RecordTest, ReadingAcrossExtentsUpdatesTheRecordCount) {
    std::string bytes = pattern_bytes(40000);
    write_host_file(path("BIG.DAT"), bytes);
    open_file("BIG.DAT");
    EXPECT_EQ(ram[FCB_AT + FCB_RC], 128);
    for (int record = 0; record < 128; ++record) ASSERT_EQ(bdos_call(bdos, 20, FCB_AT), 0) << record;
    EXPECT_POSITION(FCB_AT, 0x80, 1, 0);
    EXPECT_EQ(ram[FCB_AT + FCB_RC], 128);
    for (int record = 128; record < 256; ++record) ASSERT_EQ(bdos_call(bdos, 20, FCB_AT), 0) << record;
    EXPECT_POSITION(FCB_AT, 0x80, 2, 0);
    EXPECT_EQ(ram[FCB_AT + FCB_RC], 57);  // 7,232 bytes left: 56 whole records and a short one
    EXPECT_EQ(dma_record(), bytes.substr(255 * 128, 128));
    // 56 whole records and the short one are left.
    for (int record = 256; record < 313; ++record) ASSERT_EQ(bdos_call(bdos, 20, FCB_AT), 0) << record;
    EXPECT_EQ(bdos_call(bdos, 36, FCB_AT), 0);
    EXPECT_EQ(random_record(), 313);  // the record after the short last one
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 1);
    EXPECT_POSITION(FCB_AT, 0x80, 2, 57);
}

TEST_F(RecordTest, WritingOneHundredThirtyRecords) {
    make_file("OUT.DAT");
    std::string expected;
    for (int record = 0; record < 130; ++record) {
        fill_dma(char('A' + record % 26));
        expected += dma_record();
        ASSERT_EQ(bdos_call(bdos, 21, FCB_AT), 0) << record;
        if (record == 127) {
            EXPECT_POSITION(FCB_AT, 0x00, 1, 0);
            EXPECT_EQ(ram[FCB_AT + FCB_RC], 0);  // nothing yet beyond the first extent
        }
    }
    EXPECT_POSITION(FCB_AT, 0x00, 1, 2);
    EXPECT_EQ(fs::file_size(path("OUT.DAT")), 16640u);
    streams_capture_start();
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    streams_capture_stop();
    EXPECT_EQ(read_host_file(path("OUT.DAT")), expected);
}

// A random read leaves the FCB at its record: sequential reading goes on from
// that record itself, and set random record gives it back.
TEST_F(RecordTest, RandomReadPositionsAndSequentialReadGoesOn) {
    std::string bytes = pattern_bytes(300 * 128);
    write_host_file(path("RAND.DAT"), bytes);
    open_file("RAND.DAT");
    set_random(261);
    EXPECT_EQ(bdos_call(bdos, 33, FCB_AT), 0);
    EXPECT_EQ(dma_record(), bytes.substr(33408, 128));
    EXPECT_POSITION(FCB_AT, 0x80, 2, 5);
    EXPECT_EQ(random_record(), 261);  // r0, r1 stay
    EXPECT_EQ(bdos_call(bdos, 36, FCB_AT), 0);
    EXPECT_EQ(random_record(), 261);
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(dma_record(), bytes.substr(261 * 128, 128));
    EXPECT_POSITION(FCB_AT, 0x80, 2, 6);
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(dma_record(), bytes.substr(262 * 128, 128));
    EXPECT_POSITION(FCB_AT, 0x80, 2, 7);
    // r2 names records from 65536 on, which no file holds: nothing moves.
    set_random(5);
    ram[FCB_AT + FCB_R2] = 1;
    fill_dma('k');
    EXPECT_EQ(bdos_call(bdos, 33, FCB_AT), 6);
    EXPECT_EQ(dma_record(), std::string(128, 'k'));
    EXPECT_POSITION(FCB_AT, 0x80, 2, 7);
    ram[FCB_AT + FCB_R2] = 0;
    EXPECT_EQ(bdos_call(bdos, 33, FCB_AT), 0);
    EXPECT_EQ(dma_record(), bytes.substr(5 * 128, 128));
    EXPECT_EQ(bdos_call(bdos, 36, FCB_AT), 0);
    EXPECT_EQ(random_record(), 5);
}

// The usual append to a text file: a random read of its last record, then
// sequential writes from that record, which the first one rewrites.
TEST_F(RecordTest, RandomReadThenSequentialWriteRewritesTheRecord) {
    std::string bytes = pattern_bytes(3 * 128);
    write_host_file(path("TEXT.TXT"), bytes);
    open_file("TEXT.TXT");
    set_random(2);
    EXPECT_EQ(bdos_call(bdos, 33, FCB_AT), 0);
    fill_dma('n');
    EXPECT_EQ(bdos_call(bdos, 21, FCB_AT), 0);
    fill_dma('m');
    EXPECT_EQ(bdos_call(bdos, 21, FCB_AT), 0);
    EXPECT_POSITION(FCB_AT, 0x80, 0, 4);
    streams_capture_start();
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    streams_capture_stop();
    EXPECT_EQ(read_host_file(path("TEXT.TXT")),
              bytes.substr(0, 256) + std::string(128, 'n') + std::string(128, 'm'));
}

TEST_F(RecordTest, RandomWriteWithRecordTwoSetWritesNothing) {
    write_host_file(path("R2.DAT"), pattern_bytes(2 * 128));
    open_file("R2.DAT");
    for (uint8_t r2 : {uint8_t(1), uint8_t(2), uint8_t(0xFF)}) {
        set_random(0);
        ram[FCB_AT + FCB_R2] = r2;
        fill_dma('x');
        EXPECT_EQ(bdos_call(bdos, 34, FCB_AT), 6) << int(r2);
        EXPECT_EQ(bdos_call(bdos, 40, FCB_AT), 6) << int(r2);
    }
    EXPECT_EQ(read_host_file(path("R2.DAT")), pattern_bytes(2 * 128));
}

TEST_F(RecordTest, RandomReadBeyondTheEndLeavesTheFcbAtTheRecord) {
    write_host_file(path("FIVE.DAT"), pattern_bytes(5 * 128));
    open_file("FIVE.DAT");
    fill_dma('k');
    set_random(10);
    EXPECT_EQ(bdos_call(bdos, 33, FCB_AT), 1);
    EXPECT_POSITION(FCB_AT, 0x80, 0, 10);
    EXPECT_EQ(dma_record(), std::string(128, 'k'));
}

TEST_F(RecordTest, RandomWritesAcrossModulesAndTheLastRecord) {
    make_file("SPARSE.DAT");
    ram[FCB_AT + FCB_S2] = 0x80;  // as open would leave it
    fill_dma('1');
    set_random(4095);
    EXPECT_EQ(bdos_call(bdos, 34, FCB_AT), 0);
    EXPECT_POSITION(FCB_AT, 0x80, 31, 127);  // at the record written
    fill_dma('2');
    EXPECT_EQ(bdos_call(bdos, 21, FCB_AT), 0);  // rewrites it
    EXPECT_POSITION(FCB_AT, 0x81, 0, 0);        // record 4096 opens module 1
    fill_dma('3');
    EXPECT_EQ(bdos_call(bdos, 21, FCB_AT), 0);
    EXPECT_POSITION(FCB_AT, 0x81, 0, 1);

    fill_dma('L');
    set_random(65535);
    EXPECT_EQ(bdos_call(bdos, 34, FCB_AT), 0);  // the last record of the largest file
    EXPECT_POSITION(FCB_AT, 0x8F, 31, 127);
    EXPECT_EQ(bdos_call(bdos, 21, FCB_AT), 0);  // the same record again
    EXPECT_POSITION(FCB_AT, 0x90, 0, 0);
    EXPECT_EQ(fs::file_size(path("SPARSE.DAT")), 65536u * 128);
    // Past it a sequential write finds no room and writes nothing.
    fill_dma('0');
    EXPECT_EQ(bdos_call(bdos, 21, FCB_AT), 2);
    EXPECT_POSITION(FCB_AT, 0x90, 0, 0);
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);

    std::string data = read_host_file(path("SPARSE.DAT"));
    EXPECT_EQ(data.size(), 65536u * 128);
    EXPECT_EQ(data.substr(0, 128), std::string(128, '\0'));
    EXPECT_EQ(data.substr(4094 * 128, 128), std::string(128, '\0'));
    EXPECT_EQ(data.substr(4095 * 128, 128), std::string(128, '2'));
    EXPECT_EQ(data.substr(4096 * 128, 128), std::string(128, '3'));
    EXPECT_EQ(data.substr(65535u * 128, 128), std::string(128, 'L'));

    // Reading the last record works; a sequential read after it finds the end.
    open_file("SPARSE.DAT");
    set_random(65535);
    EXPECT_EQ(bdos_call(bdos, 33, FCB_AT), 0);
    EXPECT_EQ(dma_record(), std::string(128, 'L'));
    fill_dma('k');
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);  // the same record again
    EXPECT_EQ(dma_record(), std::string(128, 'L'));
    fill_dma('k');
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 1);
    EXPECT_EQ(dma_record(), std::string(128, 'k'));
    EXPECT_POSITION(FCB_AT, 0x90, 0, 0);
}

// A host file larger than 8 MB: its records from 65536 on are out of reach,
// and a sequential read loop ends there instead of starting over.
TEST_F(RecordTest, SequentialReadStopsAtTheEndOfTheLargestFile) {
    {
        std::ofstream out(path("HUGE.DAT"), std::ios::binary);
        out << std::string(128, 'a');
    }
    fs::resize_file(path("HUGE.DAT"), (uint64_t(RECORD_LIMIT) + 10) * 128);
    open_file("HUGE.DAT");
    ram[FCB_AT + FCB_S2] = 0x8F;
    ram[FCB_AT + FCB_EX] = 31;
    ram[FCB_AT + FCB_CR] = 126;
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);  // record 65535
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 1);
    EXPECT_POSITION(FCB_AT, 0x90, 0, 0);
    EXPECT_EQ(bdos_call(bdos, 35, FCB_AT), 0);
    EXPECT_EQ(random_record(), 0);
    EXPECT_EQ(ram[FCB_AT + FCB_R2], 1);  // 65,536 records: the most a CP/M file has
}

TEST_F(RecordTest, WriteAndReadOnTheSameFileNeedNoFlushBetween) {
    write_host_file(path("MIX.DAT"), pattern_bytes(4 * 128));
    open_file("MIX.DAT");
    fill_dma('w');
    set_random(1);
    ASSERT_EQ(bdos_call(bdos, 34, FCB_AT), 0);
    fill_dma('k');
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);  // record 1, straight after the write
    EXPECT_EQ(dma_record(), std::string(128, 'w'));
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(dma_record(), pattern_bytes(4 * 128).substr(256, 128));
    set_random(1);
    EXPECT_EQ(bdos_call(bdos, 33, FCB_AT), 0);
    EXPECT_EQ(dma_record(), std::string(128, 'w'));
}

TEST_F(RecordTest, ComputeFileSize) {
    struct Case {
        const char* name;
        size_t size;
        uint16_t records;
    };
    struct Sparse {
        const char* name;
        uint64_t size;
        uint32_t records;
    };
    // A short last record counts; 8 MB and more is the largest CP/M file.
    for (const Sparse& c :
         {Sparse{"S200.DAT", 200, 2}, Sparse{"S16K.DAT", 16384, 128}, Sparse{"EMPTY.DAT", 0, 0},
          Sparse{"S127.DAT", 127, 1}, Sparse{"S1000.DAT", 1000, 8}, Sparse{"M8.DAT", 8u << 20, 0x10000},
          Sparse{"M8LESS.DAT", (8u << 20) - 128, 0xFFFF}, Sparse{"M100.DAT", 100u << 20, 0x10000},
          Sparse{"G4.DAT", (uint64_t(1) << 32) + 128, 0x10000}}) {
        write_host_file(path(c.name), "");
        fs::resize_file(path(c.name), c.size);
        set_fcb(FCB_AT, c.name);
        set_random(0xBEEF);
        ram[FCB_AT + FCB_R2] = 0x77;
        EXPECT_EQ(bdos_call(bdos, 35, FCB_AT), 0) << c.name;
        EXPECT_EQ(fcb_random_record(Fcb{ram, FCB_AT}), c.records) << c.name;
    }
    set_fcb(FCB_AT, "MISSING.DAT");
    set_random(0xBEEF);
    std::memset(&ram[DEFAULT_DMA], 0x33, 128);
    EXPECT_EQ(bdos_call(bdos, 35, FCB_AT), 0xFF);
    EXPECT_EQ(random_record(), 0xBEEF);
    EXPECT_EQ(ram[DEFAULT_DMA], 0x33);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
}

TEST_F(RecordTest, ComputeFileSizeOnAnOpenFcbKeepsItsBindingForAppending) {
    write_host_file(path("LOG.DAT"), std::string(3 * 128, 'o'));
    open_file("LOG.DAT");
    OpenFile* file = fcb_open_file(bdos.drives, FCB_AT);
    EXPECT_EQ(bdos_call(bdos, 35, FCB_AT), 0);
    EXPECT_EQ(random_record(), 3);
    EXPECT_EQ(fcb_open_file(bdos.drives, FCB_AT), file);
    fill_dma('n');
    EXPECT_EQ(bdos_call(bdos, 34, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    EXPECT_EQ(read_host_file(path("LOG.DAT")), std::string(3 * 128, 'o') + std::string(128, 'n'));
}

// An appending program takes the size, reads the last record, puts its text
// after the end-of-file mark and writes the record back: the short last
// record is counted, so nothing before the end of the file is lost.
TEST_F(RecordTest, AppendingAfterAShortLastRecordKeepsEveryByte) {
    std::string text = pattern_bytes(1000);
    write_host_file(path("NOTES.TXT"), text);
    open_file("NOTES.TXT");
    ASSERT_EQ(bdos_call(bdos, 35, FCB_AT), 0);
    ASSERT_EQ(random_record(), 8);
    set_random(7);
    ASSERT_EQ(bdos_call(bdos, 33, FCB_AT), 0);
    EXPECT_EQ(dma_record(), text.substr(896) + std::string(24, '\x1A'));
    std::memcpy(&ram[machine.dma_address + 104], "MORE", 4);
    set_random(7);
    ASSERT_EQ(bdos_call(bdos, 34, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    std::string now = read_host_file(path("NOTES.TXT"));
    EXPECT_EQ(now.substr(0, 1000), text);
    EXPECT_EQ(now.substr(1000, 4), "MORE");
}

// Set random record gives the record that cr, ex and s2 address, as on CP/M:
// a program that set them itself gets its own position back.
TEST_F(RecordTest, SetRandomRecordFollowsCrExAndS2) {
    write_host_file(path("POS.DAT"), pattern_bytes(10 * 128));
    open_file("POS.DAT");
    set_random(0x4444);
    EXPECT_EQ(bdos_call(bdos, 36, FCB_AT), 0);
    EXPECT_EQ(random_record(), 0);  // after open
    for (int i = 0; i < 3; ++i) ASSERT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 36, FCB_AT), 0);
    EXPECT_EQ(random_record(), 3);
    struct Case {
        uint8_t s2, ex, cr;
        int record;
    };
    for (const Case& c : {Case{0x80, 0, 90, 90}, Case{0x80, 1, 10, 138}, Case{0x81, 0, 0, 4096},
                          Case{0x8F, 31, 127, 65535}}) {
        ram[FCB_AT + FCB_S2] = c.s2;
        ram[FCB_AT + FCB_EX] = c.ex;
        ram[FCB_AT + FCB_CR] = c.cr;
        EXPECT_EQ(bdos_call(bdos, 36, FCB_AT), 0);
        EXPECT_EQ(random_record(), c.record);
        EXPECT_EQ(ram[FCB_AT + FCB_R2], 0);
    }
}

TEST_F(RecordTest, SetRandomRecordAfterTheLastRecordSetsRecordTwo) {
    make_file("LAST.DAT");
    set_random(65535);
    fill_dma('z');
    ASSERT_EQ(bdos_call(bdos, 34, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 36, FCB_AT), 0);
    EXPECT_EQ(fcb_random_record(Fcb{ram, FCB_AT}), 65535u);  // the random write stays at its record
    ASSERT_EQ(bdos_call(bdos, 21, FCB_AT), 0);               // a sequential write passes it
    ram[FCB_AT + FCB_R2] = 0x55;
    EXPECT_EQ(bdos_call(bdos, 36, FCB_AT), 0);
    EXPECT_EQ(fcb_random_record(Fcb{ram, FCB_AT}), 0x10000u);
}

// The FCB is all the state a CP/M file has, so a program may copy it while
// the file is open and close the copy: the original reads and writes on.
TEST_F(RecordTest, ClosingACopyOfAnOpenFcbLeavesTheOriginalWorking) {
    make_file("COPY.DAT");
    fill_dma('1');
    ASSERT_EQ(bdos_call(bdos, 21, FCB_AT), 0);
    std::memcpy(&ram[OTHER_FCB], &ram[FCB_AT], FCB_SIZE);
    EXPECT_EQ(bdos_call(bdos, 16, OTHER_FCB), 0);
    for (char c : {'2', '3'}) {
        fill_dma(c);
        EXPECT_EQ(bdos_call(bdos, 21, FCB_AT), 0);
    }
    std::memcpy(&ram[OTHER_FCB], &ram[FCB_AT], FCB_SIZE);
    EXPECT_EQ(bdos_call(bdos, 16, OTHER_FCB), 0);
    ram[FCB_AT + FCB_CR] = 1;
    ASSERT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(dma_record(), std::string(128, '2'));
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    EXPECT_EQ(read_host_file(path("COPY.DAT")),
              std::string(128, '1') + std::string(128, '2') + std::string(128, '3'));
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
}

// The append of a CP/M text editor or BASIC: read to the end, take the
// position with set random record, back up one record, read it, and write
// the new text from its end-of-file mark on. The old text stays whole.
TEST_F(RecordTest, AppendingFromTheLastRecordKeepsTheOldText) {
    std::string text(1000, 'L');  // a host text file: no end-of-file mark, a short last record
    write_host_file(path("LOG.TXT"), text);
    open_file("LOG.TXT");
    int reads = 0;
    while (bdos_call(bdos, 20, FCB_AT) == 0) ++reads;
    EXPECT_EQ(reads, 8);
    EXPECT_EQ(bdos_call(bdos, 36, FCB_AT), 0);
    EXPECT_EQ(random_record(), 8);
    set_random(7);
    ASSERT_EQ(bdos_call(bdos, 33, FCB_AT), 0);
    size_t end = dma_record().find('\x1A');
    ASSERT_EQ(end, 1000u - 7 * 128);
    std::memcpy(&ram[DEFAULT_DMA + end], "MORE\x1A", 5);
    ASSERT_EQ(bdos_call(bdos, 34, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    std::string now = read_host_file(path("LOG.TXT"));
    EXPECT_EQ(now.substr(0, 1005), text + "MORE\x1A");
}

TEST_F(RecordTest, TransfersOnAnFcbWithoutAnOpenFile) {
    write_host_file(path("A.DAT"), pattern_bytes(256));
    set_fcb(FCB_AT, "A.DAT");
    fill_dma('k');
    set_random(0x1234);
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 1);
    EXPECT_EQ(bdos_call(bdos, 21, FCB_AT), 5);
    EXPECT_EQ(bdos_call(bdos, 36, FCB_AT), 0);
    EXPECT_EQ(random_record(), 0);  // what cr, ex and s2 address, open or not
    EXPECT_POSITION(FCB_AT, 0, 0, 0);
    EXPECT_EQ(dma_record(), std::string(128, 'k'));
    EXPECT_EQ(read_host_file(path("A.DAT")), pattern_bytes(256));
}

TEST_F(RecordTest, DmaBufferRunningPastTheTopWraps) {
    std::string bytes = pattern_bytes(128);
    write_host_file(path("W.DAT"), bytes);
    open_file("W.DAT");
    bdos_call(bdos, 26, 0xFFC0);
    EXPECT_EQ(machine.dma_address, 0xFFC0);
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&ram[0xFFC0]), 64), bytes.substr(0, 64));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&ram[0x0000]), 64), bytes.substr(64, 64));
    // Writing back from the same place gives the same bytes.
    set_random(1);
    EXPECT_EQ(bdos_call(bdos, 34, FCB_AT), 0);
    EXPECT_EQ(read_host_file(path("W.DAT")), bytes + bytes);
}

// The trace names each transfer; the bytes written stay out of the console.
TEST_F(RecordTest, TraceLinesShowPositionsAndNoRecordBytes) {
    write_host_file(path("T.DAT"), pattern_bytes(256));
    open_file("T.DAT");
    machine.bdos_trace = 1;
    streams_capture_start();
    bdos_call(bdos, 20, FCB_AT);
    set_random(0x0105);
    bdos_call(bdos, 33, FCB_AT);
    fill_dma('x');
    set_random(1);
    bdos_call(bdos, 34, FCB_AT);
    bdos_call(bdos, 35, FCB_AT);
    bdos_call(bdos, 36, FCB_AT);
    streams_capture_stop();
    EXPECT_EQ(streams_captured_err(),
              "BDOS: read file 005C (0) -> 0080 [80 00 00]:0\n"
              "BDOS: seek file 005C (0105)\n"
              "BDOS: read file 005C (8280) -> 0080 [80 02 05]:8280\n"
              "BDOS: seek file 005C (0001)\n"
              "BDOS: write file 005C (80) -> 0080 [80 00 01]:80\n"
              "BDOS: get file size 005C\n"
              "BDOS: get random pos 005C\n");
    EXPECT_EQ(streams_captured_out(), "");
}

// Nothing written waits in the process: a file written and never closed holds
// every record even when the process dies without any chance to flush.
TEST_F(RecordTest, WrittenRecordsSurviveTheProcessDyingUnclosed) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        set_fcb(FCB_AT, "KEPT.DAT");
        if (bdos_call(bdos, 22, FCB_AT) != 0) _exit(2);
        for (int record = 0; record < 20; ++record) {
            std::memset(&ram[DEFAULT_DMA], 'a' + record, 128);
            if (bdos_call(bdos, 21, FCB_AT) != 0) _exit(3);
        }
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::string data = read_host_file(path("KEPT.DAT"));
    ASSERT_EQ(data.size(), 20u * 128);
    for (int record = 0; record < 20; ++record) EXPECT_EQ(data[size_t(record) * 128 + 127], 'a' + record);
}

}  // namespace
}  // namespace files_test
