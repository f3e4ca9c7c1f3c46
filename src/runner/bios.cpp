// The 17 BIOS entries. Console entries go straight to the console device,
// drive selection and DMA to the BDOS's drive routines. The sector-level disk
// entries read and write the sectors of a drive that is a disk image; on a
// directory drive, which has no tracks, they stop the system.
#include "runner/bios.h"

#include "bdos/bdos.h"
#include "bdos/console_keys.h"
#include "bdos/image_drives.h"
#include "console/character_devices.h"
#include "console/console.h"
#include "console/streams.h"
#include "machine/machine.h"

namespace {

uint16_t register_bc(const CpuState& cpu) { return uint16_t(cpu.b << 8 | cpu.c); }

void set_hl(CpuState& cpu, uint16_t value) {
    cpu.h = uint8_t(value >> 8);
    cpu.l = uint8_t(value);
}

[[noreturn]] void bios_boot(Bdos&) {
    err_printf("\nBIOS BOOT\n");
    resume_restart_point();
}

[[noreturn]] void bios_wboot(Bdos& bdos) {
    // Shown after every program otherwise, inside the screen of the next one.
    if (diagnostics_visible(bdos.machine)) err_printf("\nBIOS WBOOT\n");
    bdos.machine.bdos_trace = 0;
    resume_warm_restart_point();
}

// The key held by the BDOS's break check is the BIOS's next key too.
void bios_const(Bdos& bdos) { bdos.machine.cpu.a = key_waiting(bdos) ? 0xFF : 0x00; }
void bios_conin(Bdos& bdos) { bdos.machine.cpu.a = take_key(bdos); }
void bios_conout(Bdos& bdos) { console_out(bdos.console, bdos.machine.cpu.c); }
void bios_list(Bdos& bdos) { list_out(bdos.machine.cpu.c); }
void bios_punch(Bdos& bdos) { punch_out(bdos.machine.cpu.c); }
void bios_reader(Bdos& bdos) { bdos.machine.cpu.a = reader_in(); }
constexpr uint8_t SECTOR_DONE = 0, SECTOR_ERROR = 1;

// The current drive's image; a directory drive stops the system with the
// entry's name.
CpmDisk& image_or_stop(Bdos& bdos, const char* entry) {
    Drives& drives = bdos.drives;
    CpmDisk* disk = image_disk(drives, drives.current);
    if (disk == nullptr) illegal_call(bdos, entry);
    return *disk;
}

// The record of the track that the sector set names: with a translation
// table sectors are physical and count from 1, as the table's entries do;
// without one they count from 0 in the disk's logical order.
bool sector_record(Drives& drives, uint32_t* record, bool* through_skew) {
    *through_skew = image_xlt_address(drives, drives.current) == 0;
    if (*through_skew) {
        *record = drives.bios_sector;
        return true;
    }
    *record = uint32_t(drives.bios_sector) - 1;
    return drives.bios_sector != 0;
}

void bios_home(Bdos& bdos) {
    image_or_stop(bdos, "HOME");
    bdos.drives.bios_track = 0;
}
void bios_seldsk(Bdos& bdos) { set_hl(bdos.machine.cpu, select_drive(bdos.drives, bdos.machine.cpu.c)); }
void bios_settrk(Bdos& bdos) {
    image_or_stop(bdos, "SET TRK");
    bdos.drives.bios_track = register_bc(bdos.machine.cpu);
}
void bios_setsec(Bdos& bdos) {
    image_or_stop(bdos, "SET SEC");
    bdos.drives.bios_sector = register_bc(bdos.machine.cpu);
}
void bios_setdma(Bdos& bdos) { set_dma(bdos.machine, register_bc(bdos.machine.cpu)); }

void bios_read(Bdos& bdos) {
    Machine& machine = bdos.machine;
    CpmDisk& disk = image_or_stop(bdos, "SEC READ");
    uint32_t record = 0;
    bool through_skew = false;
    uint8_t buffer[CPM_RECORD];
    if (!sector_record(bdos.drives, &record, &through_skew) ||
        !cpm_disk_read_track_record(disk, bdos.drives.bios_track, record, through_skew, buffer)) {
        machine.cpu.a = SECTOR_ERROR;
        return;
    }
    for (uint16_t i = 0; i < CPM_RECORD; ++i) machine.ram[uint16_t(machine.dma_address + i)] = buffer[i];
    machine.cpu.a = SECTOR_DONE;
}

// C, the kind of write, needs no deblocking here: every write reaches the image at once.
void bios_write(Bdos& bdos) {
    Machine& machine = bdos.machine;
    CpmDisk& disk = image_or_stop(bdos, "SEC WRITE");
    uint32_t record = 0;
    bool through_skew = false;
    uint8_t buffer[CPM_RECORD];
    for (uint16_t i = 0; i < CPM_RECORD; ++i) buffer[i] = machine.ram[uint16_t(machine.dma_address + i)];
    if (!sector_record(bdos.drives, &record, &through_skew) ||
        !cpm_disk_write_track_record(disk, bdos.drives.bios_track, record, through_skew, buffer)) {
        machine.cpu.a = SECTOR_ERROR;
        return;
    }
    // A disk utility that writes the directory changes what the BDOS finds there.
    if (cpm_disk_directory_track(disk, bdos.drives.bios_track)) cpm_disk_reload_directory(disk);
    machine.cpu.a = SECTOR_DONE;
}

void bios_listst(Bdos& bdos) { bdos.machine.cpu.a = list_status(); }

// With a table (DE, from an image drive's header) the sector is looked up in
// it; without one (DE = 0, as every directory drive's header has) it stays.
void bios_sectran(Bdos& bdos) {
    Drives& drives = bdos.drives;
    CpuState& cpu = bdos.machine.cpu;
    uint16_t table = uint16_t(cpu.d << 8 | cpu.e);
    if (table == 0 || image_disk(drives, drives.current) == nullptr) {
        set_hl(cpu, register_bc(cpu));
        return;
    }
    set_hl(cpu, bdos.machine.ram[uint16_t(table + register_bc(cpu))]);
}

using BiosRoutine = void (*)(Bdos& bdos);

constexpr BiosRoutine bios_routines[BIOS_ENTRY_COUNT] = {
    bios_boot,     // 0  BOOT
    bios_wboot,    // 1  WBOOT
    bios_const,    // 2  CONST
    bios_conin,    // 3  CONIN
    bios_conout,   // 4  CONOUT
    bios_list,     // 5  LIST
    bios_punch,    // 6  PUNCH
    bios_reader,   // 7  READER
    bios_home,     // 8  HOME
    bios_seldsk,   // 9  SELDSK
    bios_settrk,   // 10 SETTRK
    bios_setsec,   // 11 SETSEC
    bios_setdma,   // 12 SETDMA
    bios_read,     // 13 READ
    bios_write,    // 14 WRITE
    bios_listst,   // 15 LISTST
    bios_sectran,  // 16 SECTRAN
};

}  // namespace

void bios_call(Bdos& bdos, int entry) {
    if (entry < 0 || entry >= BIOS_ENTRY_COUNT) return;
    bios_routines[entry](bdos);
}
