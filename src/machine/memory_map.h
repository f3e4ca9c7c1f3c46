// Every fixed address of the emulated machine. The operating system is host
// code; memory holds only what a CP/M 2.2 program may look at or jump to.
#pragma once
#include <cstdint>

#include "machine/disk_parameters.h"

constexpr uint16_t WARM_BOOT_VECTOR = 0x0000;  // JP BIOS WBOOT
constexpr uint16_t IOBYTE_ADDR = 0x0003;
constexpr uint16_t DRIVE_USER_ADDR = 0x0004;  // low nibble drive, high nibble user
constexpr uint16_t BDOS_CALL_ADDR = 0x0005;   // JP BDOS_ENTRY; the word at 0x0006 tops the TPA
constexpr uint16_t BDOS_ADDRESS_WORD = 0x0006;
constexpr uint16_t RST38_VECTOR = 0x0038;  // RET, so RST 38H returns at once
constexpr uint16_t DEFAULT_FCB = 0x005C;
constexpr uint16_t SECOND_FCB = 0x006C;
constexpr uint16_t DEFAULT_DMA = 0x0080;  // also the command tail at program start
constexpr uint16_t TPA_START = 0x0100;
constexpr uint16_t LOAD_LIMIT = 0xEC00;  // the loader reads records only below this
// The command processor's image: 2 KB below the BDOS, as on CP/M, where
// programs may read and overwrite it. Its first byte is the cold entry, the
// fourth the warm entry; both jump to traps that enter the host's command
// processor.
constexpr uint16_t CCP_BASE = 0xE800;
constexpr uint16_t CCP_SIZE = 0x0800;
constexpr uint16_t CCP_COLD_ENTRY = CCP_BASE;
constexpr uint16_t CCP_WARM_ENTRY = CCP_BASE + 3;
constexpr uint16_t PROGRAM_SP = 0xEFEE;  // holds 0xF803, so a final RET enters WBOOT
// The BDOS starts with a six-byte serial number, and its entry follows it,
// as on CP/M: programs (and resident extensions) take the BDOS's start and
// the command processor's from the entry's address at 0x0006.
constexpr uint16_t BDOS_BASE = 0xF000;
constexpr uint16_t BDOS_SERIAL_SIZE = 6;
constexpr uint16_t BDOS_ENTRY = BDOS_BASE + BDOS_SERIAL_SIZE;
constexpr uint16_t BIOS_TABLE = 0xF800;
// Each drive that is a disk image has its own disk parameter header, block
// and sector translation table, in a slot of its own.
constexpr uint16_t IMAGE_DPH_BASE = 0xF100;
constexpr uint16_t IMAGE_DPH_STRIDE = 0x60;
constexpr uint16_t IMAGE_DPB_OFFSET = 0x10;
constexpr uint16_t IMAGE_XLT_OFFSET = 0x20;
constexpr uint16_t IMAGE_XLT_SIZE = IMAGE_DPH_STRIDE - IMAGE_XLT_OFFSET;
constexpr uint16_t DPH_ADDR = 0xF880;
constexpr uint16_t DPB_ADDR = 0xF890;
constexpr uint16_t CSV_ADDR = 0xF8C0;       // named in the DPH; a fixed disk has no check vector
constexpr uint16_t DIRBUF_ADDR = 0xF8E0;    // 128 bytes
constexpr uint16_t ALV_ADDR = 0xF960;       // allocation vector, one bit per block (disk_parameters.h)
constexpr uint16_t CMD_BUFFER = 0xFC00;     // command line in function-10 layout
constexpr uint16_t CCP_COLD_TRAP = 0xFFD8;  // HALT;RET pairs of the two command processor entries
constexpr uint16_t CCP_WARM_TRAP = 0xFFDA;
constexpr uint16_t BIOS_TRAP_BASE = 0xFFDC;  // 17 HALT;RET pairs
constexpr uint16_t BDOS_TRAP = 0xFFFE;       // HALT at 0xFFFE, RET at 0xFFFF
constexpr uint16_t BDOS_STOP = 0xFFFF;       // cpu.pc after the BDOS trap's HALT

static_assert(CCP_BASE + CCP_SIZE == BDOS_BASE);
static_assert(CCP_COLD_TRAP + 4 == BIOS_TRAP_BASE);
static_assert(DIRBUF_ADDR + 128 <= ALV_ADDR);
static_assert(IMAGE_DPH_BASE + 16 * IMAGE_DPH_STRIDE <= BIOS_TABLE);
static_assert(ALV_ADDR + DISK_ALV_SIZE <= CMD_BUFFER);

constexpr int BIOS_ENTRY_COUNT = 17;
constexpr uint16_t bios_vector(int entry) { return uint16_t(BIOS_TABLE + 3 * entry); }
constexpr uint16_t bios_halt(int entry) { return uint16_t(0xFFFC - 2 * entry); }
constexpr uint16_t bios_stop(int entry) { return uint16_t(0xFFFD - 2 * entry); }

// BIOS entry numbers, in the order of the CP/M 2.2 jump table.
// clang-format off
enum BiosEntry {
    BIOS_BOOT, BIOS_WBOOT, BIOS_CONST, BIOS_CONIN, BIOS_CONOUT, BIOS_LIST, BIOS_PUNCH,
    BIOS_READER, BIOS_HOME, BIOS_SELDSK, BIOS_SETTRK, BIOS_SETSEC, BIOS_SETDMA,
    BIOS_READ, BIOS_WRITE, BIOS_LISTST, BIOS_SECTRAN
};
// clang-format on

constexpr uint8_t OP_JP = 0xC3;
constexpr uint8_t OP_HALT = 0x76;
constexpr uint8_t OP_RET = 0xC9;
