// Close (16) records a file, but the FCB stays usable, as on CP/M: programs
// close a file to record it and write on, or read on after a close.
#include <gtest/gtest.h>

#include <string>

#include "bdos/file_fixture.h"
#include "bdos/host_objects.h"

namespace files_test {
namespace {

constexpr uint16_t FCB_AT = 0x0200;

void fill_dma(char c) {
    for (uint16_t i = 0; i < RECORD_SIZE; ++i) ram[uint16_t(DEFAULT_DMA + i)] = uint8_t(c);
}

TEST_F(FileTest, WritesAfterACloseGoOnInTheSameFile) {
    set_fcb(FCB_AT, "LOG.DAT");
    ASSERT_EQ(bdos_call(22, FCB_AT), 0);
    fill_dma('a');
    ASSERT_EQ(bdos_call(21, FCB_AT), 0);
    ASSERT_EQ(bdos_call(16, FCB_AT), 0);
    EXPECT_EQ(host_objects_count(), 0u);  // a close leaves no host file open
    fill_dma('b');
    EXPECT_EQ(bdos_call(21, FCB_AT), 0);
    fill_dma('c');
    EXPECT_EQ(bdos_call(21, FCB_AT), 0);
    ASSERT_EQ(bdos_call(16, FCB_AT), 0);
    EXPECT_EQ(host_objects_count(), 0u);
    EXPECT_EQ(read_host_file(path("LOG.DAT")),
              std::string(RECORD_SIZE, 'a') + std::string(RECORD_SIZE, 'b') + std::string(RECORD_SIZE, 'c'));
}

TEST_F(FileTest, ReadsAfterACloseGoOnFromTheNextRecord) {
    write_host_file(path("IN.DAT"), std::string(RECORD_SIZE, '1') + std::string(RECORD_SIZE, '2'));
    set_fcb(FCB_AT, "IN.DAT");
    ASSERT_EQ(bdos_call(15, FCB_AT), 0);
    ASSERT_EQ(bdos_call(20, FCB_AT), 0);
    ASSERT_EQ(bdos_call(16, FCB_AT), 0);
    EXPECT_EQ(bdos_call(20, FCB_AT), 0);
    EXPECT_EQ(dma_bytes(RECORD_SIZE), std::string(RECORD_SIZE, '2'));
    EXPECT_EQ(bdos_call(20, FCB_AT), 1);
}

// A file deleted after its close is gone: the FCB finds nothing and makes nothing.
TEST_F(FileTest, ATransferAfterACloseFindsNoDeletedFile) {
    set_fcb(FCB_AT, "GONE.DAT");
    ASSERT_EQ(bdos_call(22, FCB_AT), 0);
    ASSERT_EQ(bdos_call(16, FCB_AT), 0);
    uint8_t saved[16];
    for (uint16_t i = 0; i < 16; ++i) saved[i] = ram[uint16_t(FCB_AT + i)];
    ASSERT_EQ(bdos_call(19, FCB_AT), 0);
    for (uint16_t i = 0; i < 16; ++i) ram[uint16_t(FCB_AT + i)] = saved[i];
    fill_dma('x');
    EXPECT_EQ(bdos_call(21, FCB_AT), 5);
    EXPECT_EQ(bdos_call(20, FCB_AT), 1);
    EXPECT_FALSE(fs::exists(path("GONE.DAT")));
    EXPECT_EQ(host_objects_count(), 0u);
}

}  // namespace
}  // namespace files_test
