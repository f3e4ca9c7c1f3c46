// The boot image: what a cold boot writes and what a warm boot writes again.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "bdos/bdos_records.h"
#include "host/current_directory.h"
#include "console/streams.h"
#include "bdos/bdos.h"
#include "bdos/drives.h"
#include "machine/machine.h"
#include "runner/boot.h"

namespace {

constexpr int CCP_IMAGE = 0xE800;  // 2 KB below the BDOS at 0xF000

// The image right after a cold boot, written out from the memory map itself;
// the command processor's text (the rest of its 2 KB after its command
// buffer) is checked on its own.
std::vector<uint8_t> expected_cold_image(const uint8_t* ram) {
    std::vector<uint8_t> image(65536, 0);
    // The BDOS entry follows the BDOS's six-byte serial number.
    const uint8_t zero_page[] = {0xC3, 0x03, 0xF8, 0x00, 0x00, 0xC3, 0x06, 0xF0};
    std::memcpy(&image[0x0000], zero_page, sizeof zero_page);
    image[0x0038] = 0xC9;
    image[0xF006] = 0xC3;
    image[0xF007] = 0xFE;
    image[0xF008] = 0xFF;
    // The command processor: JP to the cold and the warm entry's trap, and an
    // empty command buffer of 127 characters.
    const uint8_t ccp_head[] = {0xC3, 0xD8, 0xFF, 0xC3, 0xDA, 0xFF, 0x7F, 0x00};
    std::memcpy(&image[CCP_IMAGE], ccp_head, sizeof ccp_head);
    std::memcpy(&image[CCP_IMAGE + sizeof ccp_head], &ram[CCP_IMAGE + sizeof ccp_head],
                0x800 - sizeof ccp_head);
    for (int i = 0; i < 17; ++i) {
        int halt = 0xFFFC - 2 * i;
        image[0xF800 + 3 * i] = 0xC3;
        image[0xF801 + 3 * i] = uint8_t(halt & 0xFF);
        image[0xF802 + 3 * i] = 0xFF;
    }
    for (int address = 0xFFD8; address <= 0xFFFF; address += 2) {
        image[address] = 0x76;
        image[address + 1] = 0xC9;
    }
    // DIRBUF 0xF8E0, DPB 0xF890, CSV 0xF8C0, ALV 0xF960.
    const uint8_t dph[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0xF8, 0x90, 0xF8, 0xC0, 0xF8, 0x60, 0xF9};
    std::memcpy(&image[0xF880], dph, sizeof dph);
    // An 8 MB fixed disk: 128 records a track, 4 KB blocks (BSH 5, BLM 31,
    // EXM 1), DSM 2047, DRM 1023 in the eight blocks of AL0, no check vector,
    // no reserved track.
    const uint8_t dpb[15] = {0x80, 0x00, 5, 0x1F, 1, 0xFF, 0x07, 0xFF, 0x03, 0xFF, 0x00, 0, 0, 0, 0};
    std::memcpy(&image[0xF890], dpb, sizeof dpb);
    return image;
}

void cold_boot_without_command_processor(Drives& drives) {
    reset_machine_image(drives);
    prepare_warm_boot(drives);
}

class Boot : public ::testing::Test, protected BdosRecords {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_get_current_directory(&machine.start_directory));
        std::memset(machine.ram, 0xAA, sizeof machine.ram);  // whatever a previous run left
    }
};

TEST_F(Boot, ColdBootImageIsExactByteByByte) {
    ram[IOBYTE_ADDR] = 0x55;
    ram[DRIVE_USER_ADDR] = 0x72;
    bdos.drives.drive[2].path = "/elsewhere";
    machine.dma_address = 0x1234;
    cold_boot_without_command_processor(bdos.drives);

    std::vector<uint8_t> expected = expected_cold_image(ram);
    int mismatches = 0;
    for (int address = 0; address < 65536; ++address) {
        if (ram[address] != expected[address] && ++mismatches <= 10)
            ADD_FAILURE() << std::hex << "byte 0x" << address << " is 0x" << int(ram[address])
                          << ", expected 0x" << int(expected[address]);
    }
    EXPECT_EQ(mismatches, 0);

    EXPECT_EQ(machine.dma_address, 0x0080);
    EXPECT_EQ(cpu.mem, ram);
    EXPECT_EQ(cpu.pc, 0x0000);
    EXPECT_EQ(cpu.im, 1);
    EXPECT_EQ(cpu.iff1, 0);
    EXPECT_EQ(cpu.iff2, 0);
    // A: to D: are the start directory; E: to P: exist only when mapped.
    for (int drive = 0; drive < DRIVE_COUNT; ++drive) {
        EXPECT_EQ(bdos.drives.drive[drive].path, drive < STANDARD_DRIVES ? machine.start_directory : "")
            << drive;
    }
}

// The command processor's text is printable, with a blank at 0x0006's word
// less 30Eh, where programs look for one.
TEST_F(Boot, TheCommandProcessorImageIsText) {
    cold_boot_without_command_processor(bdos.drives);
    for (int address = CCP_IMAGE + 8; address < CCP_IMAGE + 0x800; ++address) {
        ASSERT_TRUE(ram[address] >= 0x20 && ram[address] < 0x7F) << std::hex << address;
    }
    EXPECT_NE(std::string(reinterpret_cast<char*>(&ram[CCP_IMAGE + 8]), 0x800 - 8).find("cpmhost"),
              std::string::npos);
    EXPECT_EQ(ram[uint16_t(ram_word(machine, 0x0006) - 0x30E)], 0x20);
}

TEST_F(Boot, WarmBootRewritesTheVectorsAndKeepsEverythingElse) {
    cold_boot_without_command_processor(bdos.drives);
    // A program ran: it left code at 0x0100, changed IOBYTE, drive and user,
    // overwrote the BDOS vector and the DPB, and moved the DMA address.
    const uint8_t program[] = {0x3E, 0x42, 0xC9};
    std::memcpy(&ram[TPA_START], program, sizeof program);
    ram[IOBYTE_ADDR] = 0x94;
    ram[DRIVE_USER_ADDR] = 0x31;
    ram[0x0005] = 0x00;
    ram[0x0006] = 0x12;
    ram[0xF890] = 0x00;
    ram[0xFFFE] = 0x00;
    ram[CCP_IMAGE + 3] = 0x00;
    ram[DEFAULT_FCB + 1] = 'X';
    ram[ALV_ADDR] = 0x77;
    machine.dma_address = 0x4000;
    cpu.a = 1, cpu.f = 2, cpu.b = 3, cpu.c = 4, cpu.d = 5, cpu.e = 6, cpu.h = 7, cpu.l = 8;
    cpu.a_alt = 9, cpu.f_alt = 10, cpu.ix = 0x1111, cpu.iy = 0x2222, cpu.i = 0x33, cpu.r = 0x44;
    cpu.sp = 0xEFEE, cpu.pc = 0xFFFB, cpu.im = 2, cpu.iff1 = 1, cpu.iff2 = 1;

    prepare_warm_boot(bdos.drives);

    std::vector<uint8_t> expected = expected_cold_image(ram);
    for (int address : {0x0005, 0x0006, 0x0007, 0xF890, 0xFFFE, CCP_IMAGE + 3})
        EXPECT_EQ(ram[address], expected[address]);
    EXPECT_EQ(0, std::memcmp(&ram[TPA_START], program, sizeof program));
    EXPECT_EQ(ram[IOBYTE_ADDR], 0x94);
    EXPECT_EQ(ram[DRIVE_USER_ADDR], 0x31);
    EXPECT_EQ(ram[DEFAULT_FCB + 1], 'X');
    EXPECT_EQ(ram[ALV_ADDR], 0x77);
    EXPECT_EQ(machine.dma_address, 0x0080);
    EXPECT_EQ(cpu.pc, 0x0000);
    EXPECT_EQ(cpu.im, 1);
    EXPECT_EQ(cpu.iff1, 0);
    EXPECT_EQ(cpu.iff2, 0);
    EXPECT_EQ(cpu.sp, 0xEFEE);
    const std::array<uint8_t, 12> kept = {cpu.a, cpu.f, cpu.b,     cpu.c,     cpu.d, cpu.e,
                                          cpu.h, cpu.l, cpu.a_alt, cpu.f_alt, cpu.i, cpu.r};
    EXPECT_EQ(kept, (std::array<uint8_t, 12>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x33, 0x44}));
    EXPECT_EQ(cpu.ix, 0x1111);
    EXPECT_EQ(cpu.iy, 0x2222);
}

TEST_F(Boot, ColdBootClearsWhatAWarmBootKeeps) {
    cold_boot_without_command_processor(bdos.drives);
    ram[IOBYTE_ADDR] = 0x94;
    ram[TPA_START] = 0xC9;
    bdos.drives.drive[1].path = "/tmp";
    cold_boot_without_command_processor(bdos.drives);
    EXPECT_EQ(ram[IOBYTE_ADDR], 0);
    EXPECT_EQ(ram[TPA_START], 0);
    EXPECT_EQ(bdos.drives.drive[1].path, machine.start_directory);
}

// A start directory that has gone: every drive is the directory the process
// is in, so that the prompt names the directory files go to.
TEST_F(Boot, AVanishedStartDirectoryLeavesTheDrivesWhereTheProcessIs) {
    std::string here = machine.start_directory;
    machine.start_directory = "/nonexistent/cpmhost-start";
    bdos.drives.drive[1].path = "/tmp";
    streams_capture_start();
    reset_machine_image(bdos.drives);
    streams_capture_stop();
    for (int drive = 0; drive < DRIVE_COUNT; ++drive) {
        EXPECT_EQ(bdos.drives.drive[drive].path, drive < STANDARD_DRIVES ? here : "") << drive;
    }
    EXPECT_EQ(streams_captured_err(),
              "Start directory /nonexistent/cpmhost-start cannot be entered; the drives are " + here + "\n");
    std::string now;
    host_get_current_directory(&now);
    EXPECT_EQ(now, here);
}

}  // namespace
