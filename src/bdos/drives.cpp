// Drives, user number and the DMA address: selection and functions 13, 14 and
// 24 to 37.
#include <memory>
#include <string>

#include "bdos/bdos.h"
#include "bdos/disk_map.h"
#include "bdos/drive_directories.h"
#include "bdos/image_drives.h"
#include "host/disk_space.h"
#include "console/streams.h"
#include "machine/machine.h"

Drives::Drives(Machine& on) : machine(on), directories(std::make_unique<DirectoryCache>()) {}
Drives::~Drives() { drive_directories_close(*this); }

namespace {

constexpr uint16_t SELECT_ERROR = 0x00FF;
constexpr uint8_t USER_MASK = 0x1F;
constexpr char DRIVE_NOT_ENTERED[] = "Drive %c: directory %s cannot be entered; the drive stays as it was\n";
constexpr char DRIVE_MISSING[] = "Drive %c: does not exist; the drive stays as it was\n";

// The user's own commands say why a drive was not selected; a program learns
// it from the result, and the note would only be painted into its screen.
bool selection_note_wanted(const Machine& machine) {
    return !machine.program_running || diagnostics_visible(machine);
}

// Why a drive cannot be used: it does not exist, or its directory cannot be entered.
void note_unusable(Drives& drives, uint8_t drive) {
    if (!selection_note_wanted(drives.machine) || drive >= DRIVE_COUNT) return;
    if (drive_exists(drives, drive)) {
        err_printf(DRIVE_NOT_ENTERED, 'A' + drive, drives.drive[drive].path.c_str());
    } else {
        err_printf(DRIVE_MISSING, 'A' + drive);
    }
}

}  // namespace

uint16_t select_drive(Drives& drives, uint8_t drive) {
    if (!drive_exists(drives, drive)) {
        note_unusable(drives, drive);
        return 0;
    }
    bool image = image_disk(drives, drive) != nullptr;
    // A directory that cannot be opened leaves the drive as it was: files
    // must never land in another drive's directory.
    if (!image && drive != drives.current && drive_directory_checked(drives, drive) == nullptr) {
        note_unusable(drives, drive);
        return 0;
    }
    drives.current = drive;
    // A selected drive is logged in, as the CP/M 2.2 BDOS logs in every drive it selects.
    log_in_drive(drives, drive);
    if (image) {
        write_image_allocation_vector(drives, drive);
        return image_dph_address(drive);
    }
    return DPH_ADDR;
}

ListedDirectory* use_drive(Drives& drives, uint8_t drive) {
    ListedDirectory* directory = drive_directory(drives, drive);
    if (directory == nullptr) {
        note_unusable(drives, drive);
        return nullptr;
    }
    log_in_drive(drives, drive);
    return directory;
}

void log_in_drive(Drives& drives, uint8_t drive) {
    if (drive < DRIVE_COUNT) drives.login_vector = uint16_t(drives.login_vector | (1u << drive));
}

void reset_drive_vectors(Drives& drives) {
    drives.readonly_vector = 0;
    drives.login_vector = 0x0001;
    log_in_drive(drives, drives.current);
}

void set_dma(Machine& machine, uint16_t address) { machine.dma_address = address; }

// 13
uint16_t bdos_reset_disk_system(Bdos& bdos, uint16_t) {
    Drives& drives = bdos.drives;
    if (bdos.machine.bdos_trace) err_printf("BDOS: reset disks\n");
    drives.readonly_vector = 0;
    drives.login_vector = 0x0001;
    select_drive(drives, 0);
    return 0;
}

// 14: a drive above D: (which does not exist) and a drive whose directory
// cannot be entered are select errors; the current drive stays.
uint16_t bdos_select_disk(Bdos& bdos, uint16_t de) {
    if (bdos.machine.bdos_trace) err_printf("BDOS: select disk %02X\n", unsigned(de));
    return select_drive(bdos.drives, uint8_t(de)) == 0 ? SELECT_ERROR : 0;
}

// 24
uint16_t bdos_return_login_vector(Bdos& bdos, uint16_t) { return bdos.drives.login_vector; }

// 25
uint16_t bdos_return_current_disk(Bdos& bdos, uint16_t) { return bdos.drives.current; }

// 26
uint16_t bdos_set_dma_address(Bdos& bdos, uint16_t de) {
    bdos.drives.dma = de;
    set_dma(bdos.machine, de);
    return 0;
}

// 27: one allocation vector serves every drive; it is filled from the
// current drive's directory and the host's free space each time it is asked for.
uint16_t bdos_get_alloc_vector(Bdos& bdos, uint16_t) {
    Drives& drives = bdos.drives;
    if (image_disk(drives, drives.current) != nullptr) {
        write_image_allocation_vector(drives, drives.current);
        return ALV_ADDR;
    }
    DiskMap map;
    ListedDirectory* directory = drive_directory(drives, drives.current);
    if (directory != nullptr) disk_map_build(*directory, &map);
    uint8_t vector[DISK_ALV_SIZE];
    disk_allocation_vector(map, vector);
    for (uint16_t i = 0; i < DISK_ALV_SIZE; ++i) bdos.machine.ram[uint16_t(ALV_ADDR + i)] = vector[i];
    return ALV_ADDR;
}

// 28: reported only; no write is ever refused because of it.
uint16_t bdos_write_protect_disk(Bdos& bdos, uint16_t) {
    Drives& drives = bdos.drives;
    drives.readonly_vector = uint16_t(drives.readonly_vector | (1u << drives.current));
    return 0;
}

// 29
uint16_t bdos_get_readonly_vector(Bdos& bdos, uint16_t) {
    Drives& drives = bdos.drives;
    uint16_t vector = drives.readonly_vector;
    for (uint8_t drive = 0; drive < DRIVE_COUNT; ++drive) {
        if (const CpmDisk* disk = image_disk(drives, drive)) {
            if (cpm_disk_read_only(*disk)) vector = uint16_t(vector | (1u << drive));
            continue;
        }
        if (!drive_exists(drives, drive)) continue;
        ListedDirectory* directory = drive_directory(drives, drive);
        if (directory == nullptr || !host_directory_is_writable(directory->handle))
            vector = uint16_t(vector | (1u << drive));
    }
    return vector;
}

// 31: the directory drives share one disk parameter block; an image drive has its own.
uint16_t bdos_get_dpb_address(Bdos& bdos, uint16_t) {
    return image_disk(bdos.drives, bdos.drives.current) != nullptr ? image_dpb_address(bdos.drives.current)
                                                                   : DPB_ADDR;
}

// 32: the user number is stored and reported; the file functions ignore it.
// CP/M 2.2 keeps its low five bits.
uint16_t bdos_user_code(Bdos& bdos, uint16_t de) {
    Drives& drives = bdos.drives;
    uint8_t e = uint8_t(de);
    if (e == 0xFF) return drives.user;
    drives.user = uint8_t(e & USER_MASK);
    return 0;
}

// 37
uint16_t bdos_reset_drive(Bdos& bdos, uint16_t de) {
    Drives& drives = bdos.drives;
    if (bdos.machine.bdos_trace) err_printf("BDOS: reset drive %04X\n", unsigned(de));
    drives.readonly_vector = uint16_t(drives.readonly_vector & ~de);
    drives.login_vector = uint16_t(drives.login_vector & ~de);
    return 0;
}
