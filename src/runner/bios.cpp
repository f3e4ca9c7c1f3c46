// The 17 BIOS entries. Console entries go straight to the console device,
// drive selection and DMA to the BDOS's drive routines; the sector-level disk
// entries stop the system, since drives are host directories without tracks.
#include "runner/bios.h"

#include "bdos/bdos.h"
#include "bdos/console_keys.h"
#include "console/character_devices.h"
#include "console/console.h"
#include "console/streams.h"
#include "machine/machine.h"

namespace {

uint16_t register_bc() { return uint16_t(cpu.b << 8 | cpu.c); }

void set_hl(uint16_t value) {
    cpu.h = uint8_t(value >> 8);
    cpu.l = uint8_t(value);
}

[[noreturn]] void bios_boot() {
    err_printf("\nBIOS BOOT\n");
    resume_restart_point();
}

[[noreturn]] void bios_wboot() {
    // Shown after every program otherwise, inside the screen of the next one.
    if (diagnostics_visible()) err_printf("\nBIOS WBOOT\n");
    bdos_trace = 0;
    resume_warm_restart_point();
}

// The key held by the BDOS's break check is the BIOS's next key too.
void bios_const() { cpu.a = key_waiting() ? 0xFF : 0x00; }
void bios_conin() { cpu.a = take_key(); }
void bios_conout() { console_out(cpu.c); }
void bios_list() { list_out(cpu.c); }
void bios_punch() { punch_out(cpu.c); }
void bios_reader() { cpu.a = reader_in(); }
[[noreturn]] void bios_home() { illegal_call("HOME"); }
void bios_seldsk() { set_hl(select_drive(cpu.c)); }
[[noreturn]] void bios_settrk() { illegal_call("SET TRK"); }
[[noreturn]] void bios_setsec() { illegal_call("SET SEC"); }
void bios_setdma() { set_dma(register_bc()); }
[[noreturn]] void bios_read() { illegal_call("SEC READ"); }
[[noreturn]] void bios_write() { illegal_call("SEC WRITE"); }
void bios_listst() { cpu.a = list_status(); }
void bios_sectran() { set_hl(register_bc()); }  // no sector translation

using BiosRoutine = void (*)();

const BiosRoutine bios_routines[BIOS_ENTRY_COUNT] = {
    bios_boot,           // 0  BOOT
    bios_wboot,          // 1  WBOOT
    bios_const,          // 2  CONST
    bios_conin,          // 3  CONIN
    bios_conout,         // 4  CONOUT
    bios_list,           // 5  LIST
    bios_punch,          // 6  PUNCH
    bios_reader,         // 7  READER
    bios_home,           // 8  HOME
    bios_seldsk,         // 9  SELDSK
    bios_settrk,         // 10 SETTRK
    bios_setsec,         // 11 SETSEC
    bios_setdma,         // 12 SETDMA
    bios_read,           // 13 READ
    bios_write,          // 14 WRITE
    bios_listst,         // 15 LISTST
    bios_sectran,        // 16 SECTRAN
};

}  // namespace

void bios_call(int entry) {
    if (entry < 0 || entry >= BIOS_ENTRY_COUNT) return;
    bios_routines[entry]();
}
