// The runner's pieces that can be checked in the process: the BIOS entries
// and a program's run.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bdos/bdos.h"
#include "bdos/bdos_records.h"
#include "bdos/console_keys.h"
#include "console/console.h"
#include "host/printer.h"
#include "console/streams.h"
#include "host/terminal.h"
#include "machine/machine.h"
#include "runner/bios.h"
#include "runner/program_run_fixture.h"

namespace {

class BiosEntries : public ::testing::Test, protected BdosRecords {
protected:
    void SetUp() override {
        bdos.drives.reset(".");
        host_script_keys("");
    }
};

TEST_F(BiosEntries, DevicesAnswerAsIdleAndKeepTheOtherRegisters) {
    for (int entry : {BIOS_READER, BIOS_LISTST}) {
        cpu.a = 0x77;
        cpu.b = 0x55;
        cpu.h = 0x66;
        cpu.l = 0x44;
        bios_call(bdos, entry);
        EXPECT_EQ(cpu.a, 0) << entry;
        EXPECT_EQ(cpu.b, 0x55) << entry;
        EXPECT_EQ(cpu.h, 0x66) << entry;
        EXPECT_EQ(cpu.l, 0x44) << entry;
    }
    streams_capture_start();
    cpu.c = 'L';
    bios_call(bdos, BIOS_LIST);
    cpu.c = 'P';
    bios_call(bdos, BIOS_PUNCH);
    streams_capture_stop();
    EXPECT_EQ(streams_captured_out(), "");
}

TEST_F(BiosEntries, ListAppendsToThePrinterFileAndEchoesCtrlP) {
    std::string path = (std::filesystem::temp_directory_path() / "cpmhost-printer-test").string();
    {
        std::ofstream old(path, std::ios::binary);
        old << "old\n";
    }
    ASSERT_EQ(host_printer_open(path.c_str()), PrinterOpen::opened);
    bios_call(bdos, BIOS_LISTST);
    EXPECT_EQ(cpu.a, 0xFF);  // a printer file is always ready
    cpu.c = 'H';
    bios_call(bdos, BIOS_LIST);
    cpu.c = 'i';
    bios_call(bdos, BIOS_LIST);
    bdos_call(bdos, 5, '!');  // list output
    // Ctrl-P in a line turns the list echo on: what the console shows is printed too.
    // clang-format off
    host_script_keys("\x10" "ab\r\x10\r");
    // clang-format on
    ram[0x1000] = 20;
    bdos_call(bdos, 10, 0x1000);
    bdos_call(bdos, 10, 0x1000);  // and off again
    bdos_call(bdos, 2, 'z');
    host_printer_close();
    std::ifstream file(path, std::ios::binary);
    std::string printed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(printed.substr(0, 7), "old\nHi!");
    EXPECT_NE(printed.find("ab"), std::string::npos) << printed;
    EXPECT_EQ(printed.find('z'), std::string::npos) << printed;
    std::filesystem::remove(path);
    bios_call(bdos, BIOS_LISTST);
    EXPECT_EQ(cpu.a, 0x00);  // without a printer file never ready
}

TEST_F(BiosEntries, SectranTranslatesNothing) {
    cpu.b = 0x00;
    cpu.c = 0x05;
    cpu.d = 0x12;
    cpu.e = 0x34;
    bios_call(bdos, BIOS_SECTRAN);
    EXPECT_EQ(cpu.h, 0x00);
    EXPECT_EQ(cpu.l, 0x05);
    cpu.b = 0xAB;
    cpu.c = 0xCD;
    bios_call(bdos, BIOS_SECTRAN);
    EXPECT_EQ(cpu.h, 0xAB);
    EXPECT_EQ(cpu.l, 0xCD);
}

TEST_F(BiosEntries, SeldskAnswersWithTheDphOrZero) {
    cpu.c = 4;
    bios_call(bdos, BIOS_SELDSK);
    EXPECT_EQ(cpu.h << 8 | cpu.l, 0x0000);
    EXPECT_EQ(ram[DRIVE_USER_ADDR] & 0x0F, 0);
    cpu.c = 0;
    cpu.e = 0xFF;  // E is not looked at
    bios_call(bdos, BIOS_SELDSK);
    EXPECT_EQ(cpu.h << 8 | cpu.l, DPH_ADDR);
}

TEST_F(BiosEntries, SetdmaSetsTheAddressButNotTheBdosCopy) {
    uint16_t bdos_copy = bdos.drives.dma;
    cpu.b = 0x20;
    cpu.c = 0x00;
    bios_call(bdos, BIOS_SETDMA);
    EXPECT_EQ(machine.dma_address, 0x2000);
    EXPECT_EQ(bdos.drives.dma, bdos_copy);
}

TEST_F(BiosEntries, ConsoleEntries) {
    host_script_keys("k");
    cpu.b = 0x55;
    bios_call(bdos, BIOS_CONST);
    EXPECT_EQ(cpu.a, 0xFF);
    EXPECT_EQ(cpu.b, 0x55);
    bios_call(bdos, BIOS_CONIN);
    EXPECT_EQ(cpu.a, 'k');
    bios_call(bdos, BIOS_CONST);
    EXPECT_EQ(cpu.a, 0x00);
    // The key the BDOS's break check holds is the BIOS's next key too.
    bdos.lookahead_key = 'i';
    bios_call(bdos, BIOS_CONST);
    EXPECT_EQ(cpu.a, 0xFF);
    bios_call(bdos, BIOS_CONIN);
    EXPECT_EQ(cpu.a, 'i');

    console.column = 3;
    cpu.c = 'x';
    streams_capture_start();
    bios_call(bdos, BIOS_CONOUT);
    streams_capture_stop();
    EXPECT_EQ(streams_captured_out(), "x");
    EXPECT_EQ(console.column, 3);  // the BDOS's count does not see BIOS output
}

TEST_F(BiosEntries, BootAndWarmBootEndTheRun) {
    streams_capture_start();
    EXPECT_THROW(bios_call(bdos, BIOS_BOOT), RestartPoint);
    machine.bdos_trace = 1;
    EXPECT_THROW(bios_call(bdos, BIOS_WBOOT), WarmRestartPoint);
    streams_capture_stop();
    EXPECT_EQ(machine.bdos_trace, 0);
    EXPECT_EQ(streams_captured_err(), "\nBIOS BOOT\n\nBIOS WBOOT\n");
}

TEST_F(BiosEntries, SectorEntriesHaltUntilCtrlC) {
    struct Case {
        int entry;
        const char* name;
    };
    const Case cases[] = {{BIOS_HOME, "HOME"},
                          {BIOS_SETTRK, "SET TRK"},
                          {BIOS_SETSEC, "SET SEC"},
                          {BIOS_READ, "SEC READ"},
                          {BIOS_WRITE, "SEC WRITE"}};
    for (const Case& c : cases) {
        host_script_keys("ab\x03z");
        streams_capture_start();
        EXPECT_THROW(bios_call(bdos, c.entry), RestartPoint) << c.name;
        streams_capture_stop();
        EXPECT_EQ(streams_captured_err(), std::string("\nIllegal call: ") + c.name + "! System halted.\n");
        EXPECT_EQ(console_in(console), 'z') << c.name;  // keys after the Ctrl-C stay queued
    }
}

// A program's run, from its start at 0x0100 to the warm boot that ends it.
class RunProgram : public ProgramRunTest {
protected:
    void load(std::initializer_list<uint8_t> bytes) { load_at(TPA_START, bytes); }
    void load_at(uint16_t at, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), &ram[at]);
    }
};

TEST_F(RunProgram, BdosResultInTheRegistersAndTheTraceLine) {
    load({0x11, 0x00, 0x00, 0x0E, 0x0C, 0xCD, 0x05, 0x00, 0xC9});  // LD DE,0; LD C,12; CALL 5; RET
    cpu.f = 0x5A;
    cpu.b = 0x11;
    cpu.h = 0x33;
    machine.trace_setting = 1;
    EXPECT_EQ(run(), "BDOS(0C, 0000)=0022 from 0108 after 58 states\n\nBIOS WBOOT\n");
    EXPECT_EQ(cpu.a, 0x22);
    EXPECT_EQ(cpu.l, 0x22);
    EXPECT_EQ(cpu.b, 0x00);
    EXPECT_EQ(cpu.h, 0x00);
    EXPECT_EQ(cpu.f, 0x5A);             // flags are the program's own
    EXPECT_EQ(cpu.sp, PROGRAM_SP + 2);  // the final RET took the word 0xF803
    EXPECT_EQ(ram_word(machine, PROGRAM_SP), 0xF803);
    EXPECT_EQ(machine.bdos_trace, 0);
    // 58 to the BDOS stop, its RET (10), the final RET (10), JP (10) and HALT (4) of WBOOT.
    EXPECT_EQ(machine.run_tstates, 92u);
}

TEST_F(RunProgram, AHaltInTheProgramsMemoryJustPasses) {
    load({0x76, 0x76, 0xC9});  // HALT; HALT; RET
    EXPECT_EQ(run(), "\nBIOS WBOOT\n");
    EXPECT_EQ(machine.run_tstates, 4u + 4u + 10u + 10u + 4u);
}

// As on CP/M, function 0 jumps to 0x0000: the run ends through the warm-boot
// vector in memory, whatever that leads to.
TEST_F(RunProgram, FunctionZeroEndsTheRunThroughTheWarmBootVector) {
    load({0x0E, 0x00, 0xCD, 0x05, 0x00, 0x76, 0xC3, 0x00, 0xF1});  // LD C,0; CALL 5; then a stray jump
    machine.trace_setting = 1;
    std::string err = run();
    EXPECT_EQ(err.rfind("BDOS(00, ", 0), 0u) << err;
    EXPECT_NE(err.find("BIOS WBOOT"), std::string::npos) << err;
    EXPECT_EQ(cpu.pc, 0xFFFB);
    EXPECT_EQ(machine.bdos_trace, 0);
    // A vector a program (or a resident extension) changed is followed.
    load({0x0E, 0x00, 0xCD, 0x05, 0x00});
    ram[0x0001] = 0x00;
    ram[0x0002] = 0x02;                   // JP 0200h
    load_at(0x0200, {0xC3, 0x03, 0xE8});  // JP the command processor's warm entry
    streams_capture_start();
    EXPECT_THROW(run_program(bdos), CommandProcessorEntry);
    streams_capture_stop();
    EXPECT_EQ(cpu.pc, 0xFFDB);
}

TEST_F(RunProgram, IllegalCallEndsTheRunUnlessSlicesAreOneInstruction) {
    load({0xCD, 0x00, 0xF1, 0xC9});  // CALL 0F100h; RET
    ram[0xF100] = 0x76;              // a HALT that is no trap
    ram[0xF101] = 0xC9;
    EXPECT_EQ(run(), "Illegal BIOS/BDOS call! (F101)\n");
    EXPECT_EQ(cpu.pc, 0xF101);

    machine.freq_khz = 1;
    EXPECT_EQ(run(), "Illegal BIOS/BDOS call! (F101)\n\nBIOS WBOOT\n");
    EXPECT_GT(machine.run_ms, 0u);
}

}  // namespace
