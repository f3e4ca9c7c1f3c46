/*
 * Mounts disk images as drives and mirrors their geometry into the machine's memory as CP/M
 * tables. A mount goes from format lookup through a size check to the image itself, which is
 * stored in the drive record before the tables are written from it. Every header names the same
 * directory buffer, check vector and allocation vector, so the memory at ALV_ADDR describes one
 * drive at a time and has to be refilled when another drive's vector is wanted.
 */
#include "bdos/image_drives.h"

#include "bdos/disk_format.h"
#include "bdos/drives.h"
#include "machine/machine.h"

namespace {

// DPH words and DPB fields, as CP/M 2.2 lays them out.
constexpr uint16_t DPH_XLT = 0, DPH_DIRBUF = 8, DPH_DPB = 10, DPH_CSV = 12, DPH_ALV = 14;
constexpr uint16_t DPB_SPT = 0, DPB_BSH = 2, DPB_BLM = 3, DPB_EXM = 4, DPB_DSM = 5, DPB_DRM = 7, DPB_AL0 = 9,
                   DPB_AL1 = 10, DPB_CKS = 11, DPB_OFF = 13;

bool skew_is_identity(const DiskFormat& format) {
    for (uint32_t i = 0; i < format.skew.size(); ++i) {
        if (format.skew[i] != i) return false;
    }
    return true;
}

bool has_translation(const CpmDisk& disk) {
    const DiskFormat& f = disk.format;
    // The table translates 128-byte records, so larger sectors get none, nor does a skew that
    // would not fit in IMAGE_XLT_SIZE bytes.
    return f.sector_size == CPM_RECORD && !skew_is_identity(f) && f.sectors_per_track <= IMAGE_XLT_SIZE;
}

void write_parameters(Drives& drives, uint8_t drive, const CpmDisk& disk) {
    Machine& machine = drives.machine;
    uint8_t* ram = machine.ram;
    uint16_t dph = image_dph_address(drive), dpb = image_dpb_address(drive),
             xlt = image_xlt_address(drives, drive);
    // Header words not set below, at offsets 2, 4 and 6, are left 0 by this.
    for (uint16_t i = 0; i < IMAGE_DPH_STRIDE; ++i) ram[uint16_t(dph + i)] = 0;
    ram_set_word(machine, uint16_t(dph + DPH_XLT), xlt);
    ram_set_word(machine, uint16_t(dph + DPH_DIRBUF), DIRBUF_ADDR);
    ram_set_word(machine, uint16_t(dph + DPH_DPB), dpb);
    ram_set_word(machine, uint16_t(dph + DPH_CSV), CSV_ADDR);
    ram_set_word(machine, uint16_t(dph + DPH_ALV), ALV_ADDR);
    const DiskParameters& p = disk.dpb;
    ram_set_word(machine, uint16_t(dpb + DPB_SPT), p.spt);
    ram[uint16_t(dpb + DPB_BSH)] = p.bsh;
    ram[uint16_t(dpb + DPB_BLM)] = p.blm;
    ram[uint16_t(dpb + DPB_EXM)] = p.exm;
    ram_set_word(machine, uint16_t(dpb + DPB_DSM), p.dsm);
    ram_set_word(machine, uint16_t(dpb + DPB_DRM), p.drm);
    ram[uint16_t(dpb + DPB_AL0)] = p.al0;
    ram[uint16_t(dpb + DPB_AL1)] = p.al1;
    ram_set_word(machine, uint16_t(dpb + DPB_CKS), p.cks);
    ram_set_word(machine, uint16_t(dpb + DPB_OFF), p.off);
    if (xlt != 0) {
        for (uint32_t i = 0; i < disk.format.sectors_per_track; ++i) {
            // The skew counts sectors from 0 and the table from 1: a skew of 0, 6, 12 is stored as
            // 1, 7, 13.
            ram[uint16_t(xlt + i)] = uint8_t(disk.format.skew[i] + 1);
        }
    }
}

}  // namespace

bool image_drive_mount(Drives& drives, uint8_t drive, const std::string& path, const std::string& format_name,
                       bool read_only, std::string* error) {
    // Going first, this leaves the drive without an image if any later step fails.
    image_drive_unmount(drives, drive);
    DiskFormat format;
    if (!disk_format_find(format_name, DISKDEFS_PATH, &format, error)) return false;
    // Every drive's header names the one allocation vector.
    if (disk_format_parameters(format).dsm >= DISK_BLOCKS) {
        *error = "format " + format_name + " has more blocks than the allocation vector holds";
        // dsm is the highest block number, not the count, so a dsm equal to DISK_BLOCKS is already
        // one block too many.
        return false;
    }
    // The drive owns the mounted image: when the last copy of the drive
    // record lets go of it, the image is unmounted and its lock released.
    std::shared_ptr<CpmDisk> disk(new CpmDisk, [](CpmDisk* gone) {
        cpm_disk_unmount(gone);
        delete gone;
    });
    // A failure here also runs the deleter above, so cpm_disk_unmount has to accept a disk whose
    // mount failed.
    if (!cpm_disk_mount(path, format, read_only, disk.get(), error)) return false;
    drives.drive[drive].image = disk;
    // Must follow the assignment: image_xlt_address finds the disk through the drive record and
    // would give 0 without it.
    write_parameters(drives, drive, *disk);
    return true;
}

void image_drive_unmount(Drives& drives, uint8_t drive) {
    if (drive < DRIVE_COUNT) drives.drive[drive].image.reset();
}

CpmDisk* image_disk(Drives& drives, uint8_t drive) {
    return drive < DRIVE_COUNT ? drives.drive[drive].image.get() : nullptr;
}

bool drive_exists(Drives& drives, uint8_t drive) {
    return drive < DRIVE_COUNT && (drives.drive[drive].image != nullptr || !drives.drive[drive].path.empty());
}

uint16_t image_dph_address(uint8_t drive) { return uint16_t(IMAGE_DPH_BASE + drive * IMAGE_DPH_STRIDE); }
uint16_t image_dpb_address(uint8_t drive) { return uint16_t(image_dph_address(drive) + IMAGE_DPB_OFFSET); }

uint16_t image_xlt_address(Drives& drives, uint8_t drive) {
    const CpmDisk* disk = image_disk(drives, drive);
    if (disk == nullptr || !has_translation(*disk)) return 0;
    return uint16_t(image_dph_address(drive) + IMAGE_XLT_OFFSET);
}

void write_image_disk_parameters(Drives& drives) {
    for (uint8_t drive = 0; drive < DRIVE_COUNT; ++drive) {
        if (const CpmDisk* disk = image_disk(drives, drive)) write_parameters(drives, drive, *disk);
    }
}

void write_image_allocation_vector(Drives& drives, uint8_t drive) {
    const CpmDisk* disk = image_disk(drives, drive);
    if (disk == nullptr) return;
    for (uint16_t i = 0; i < DISK_ALV_SIZE; ++i) {
        // Bytes past the disk's own vector are set to 0xFF, so blocks it does not have read as in
        // use: with a 31-byte allocation, bytes 31 onward are filled.
        drives.machine.ram[uint16_t(ALV_ADDR + i)] = i < disk->allocation.size() ? disk->allocation[i] : 0xFF;
    }
}
