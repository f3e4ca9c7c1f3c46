// Close (16) records a file, but the FCB stays usable, as on CP/M: programs
// close a file to record it and write on, or read on after a close.
#include <gtest/gtest.h>

#include <string>

#include "bdos/file_fixture.h"
#include "bdos/host_objects.h"

namespace files_test {
namespace {

constexpr uint16_t FCB_AT = 0x0200;

void fill_dma(uint8_t* ram, char c) {
    for (uint16_t i = 0; i < RECORD_SIZE; ++i) ram[uint16_t(DEFAULT_DMA + i)] = uint8_t(c);
}

TEST_F(FileTest, WritesAfterACloseGoOnInTheSameFile) {
    set_fcb(FCB_AT, "LOG.DAT");
    ASSERT_EQ(bdos_call(bdos, 22, FCB_AT), 0);
    fill_dma(ram, 'a');
    ASSERT_EQ(bdos_call(bdos, 21, FCB_AT), 0);
    ASSERT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);  // a close leaves no host file open
    fill_dma(ram, 'b');
    EXPECT_EQ(bdos_call(bdos, 21, FCB_AT), 0);
    fill_dma(ram, 'c');
    EXPECT_EQ(bdos_call(bdos, 21, FCB_AT), 0);
    ASSERT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
    EXPECT_EQ(read_host_file(path("LOG.DAT")),
              std::string(RECORD_SIZE, 'a') + std::string(RECORD_SIZE, 'b') + std::string(RECORD_SIZE, 'c'));
}

TEST_F(FileTest, ReadsAfterACloseGoOnFromTheNextRecord) {
    write_host_file(path("IN.DAT"), std::string(RECORD_SIZE, '1') + std::string(RECORD_SIZE, '2'));
    set_fcb(FCB_AT, "IN.DAT");
    ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    ASSERT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    ASSERT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 0);
    EXPECT_EQ(dma_bytes(RECORD_SIZE), std::string(RECORD_SIZE, '2'));
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 1);
}

// A file deleted after its close is gone: the FCB finds nothing and makes nothing.
TEST_F(FileTest, ATransferAfterACloseFindsNoDeletedFile) {
    set_fcb(FCB_AT, "GONE.DAT");
    ASSERT_EQ(bdos_call(bdos, 22, FCB_AT), 0);
    ASSERT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    uint8_t saved[16];
    for (uint16_t i = 0; i < 16; ++i) saved[i] = ram[uint16_t(FCB_AT + i)];
    ASSERT_EQ(bdos_call(bdos, 19, FCB_AT), 0);
    for (uint16_t i = 0; i < 16; ++i) ram[uint16_t(FCB_AT + i)] = saved[i];
    fill_dma(ram, 'x');
    EXPECT_EQ(bdos_call(bdos, 21, FCB_AT), 5);
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 1);
    EXPECT_FALSE(fs::exists(path("GONE.DAT")));
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
}

// Close records a record count the program lowered in the file's last extent
// when it marked the FCB changed (s2's bit 7 clear), as a command processor
// or a line feeder takes the last line of a batch: the file loses the
// records. An FCB that wrote, or that make prepared, never cuts the file,
// nor does an FCB still marked unchanged.
TEST_F(FileTest, CloseRecordsALoweredRecordCount) {
    struct Case {
        const char* what;
        bool make;
        bool write;
        uint8_t s2;
        uint8_t rc;
        size_t records_left;
    };
    for (const Case& c :
         {Case{"taken a record", false, false, 0x00, 2, 2}, Case{"taken all", false, false, 0x00, 0, 0},
          Case{"marked unchanged", false, false, 0x80, 1, 3}, Case{"written", false, true, 0x00, 1, 3},
          Case{"made", true, true, 0x00, 0, 1}}) {
        write_host_file(path("$$$.SUB"), std::string(3 * RECORD_SIZE, 'l'));
        set_fcb(FCB_AT, "$$$.SUB");
        ASSERT_EQ(bdos_call(bdos, c.make ? 22 : 15, FCB_AT), 0) << c.what;
        if (c.write) {
            ram[FCB_AT + FCB_CR] = 0;
            ASSERT_EQ(bdos_call(bdos, 21, FCB_AT), 0) << c.what;
        }
        ram[FCB_AT + FCB_S2] = c.s2;
        ram[FCB_AT + FCB_RC] = c.rc;
        streams_capture_start();
        EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0) << c.what;
        streams_capture_stop();
        EXPECT_EQ(read_host_file(path("$$$.SUB")).size(), c.records_left * RECORD_SIZE) << c.what;
    }
    // Not the last extent: the records after it stay.
    write_host_file(path("BIG.DAT"), std::string(200 * RECORD_SIZE, 'b'));
    set_fcb(FCB_AT, "BIG.DAT");
    ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    ram[FCB_AT + FCB_S2] = 0;
    ram[FCB_AT + FCB_RC] = 5;
    streams_capture_start();
    EXPECT_EQ(bdos_call(bdos, 16, FCB_AT), 0);
    streams_capture_stop();
    EXPECT_EQ(read_host_file(path("BIG.DAT")).size(), 200u * RECORD_SIZE);
}

}  // namespace
}  // namespace files_test
