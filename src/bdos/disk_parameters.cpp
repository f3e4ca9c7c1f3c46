// The disk parameter header and block of the disk every drive shows, where
// SELDSK and function 31 point programs.
#include "bdos/disk_map.h"
#include "bdos/drives.h"
#include "bdos/image_drives.h"

#include "machine/machine.h"

namespace {

// Disk parameter header: XLT, three scratch words, DIRBUF, DPB, CSV, ALV.
constexpr uint16_t DPH_IMAGE[8] = {0x0000, 0x0000, 0x0000, 0x0000, DIRBUF_ADDR, DPB_ADDR, CSV_ADDR, ALV_ADDR};

// Disk parameter block of the disk every drive shows (disk_parameters.h).
constexpr uint16_t DPB_SPT = 0, DPB_BSH = 2, DPB_BLM = 3, DPB_EXM = 4, DPB_DSM = 5, DPB_DRM = 7, DPB_AL0 = 9,
                   DPB_AL1 = 10, DPB_CKS = 11, DPB_OFF = 13;

void write_disk_parameter_block(Machine& machine) {
    uint8_t* ram = machine.ram;
    ram_set_word(machine, uint16_t(DPB_ADDR + DPB_SPT), DISK_RECORDS_PER_TRACK);
    ram[DPB_ADDR + DPB_BSH] = DISK_BLOCK_SHIFT;
    ram[DPB_ADDR + DPB_BLM] = DISK_BLOCK_MASK;
    ram[DPB_ADDR + DPB_EXM] = DISK_EXTENT_MASK;
    ram_set_word(machine, uint16_t(DPB_ADDR + DPB_DSM), DISK_BLOCKS - 1);
    ram_set_word(machine, uint16_t(DPB_ADDR + DPB_DRM), DISK_DIR_ENTRIES - 1);
    ram[DPB_ADDR + DPB_AL0] = uint8_t(DISK_DIR_ALLOCATION >> 8);
    ram[DPB_ADDR + DPB_AL1] = uint8_t(DISK_DIR_ALLOCATION);
    ram_set_word(machine, uint16_t(DPB_ADDR + DPB_CKS), 0);  // a fixed disk: no directory check
    ram_set_word(machine, uint16_t(DPB_ADDR + DPB_OFF), 0);  // no reserved tracks
}

}  // namespace

void write_disk_parameters(Drives& drives) {
    for (int word = 0; word < 8; ++word)
        ram_set_word(drives.machine, uint16_t(DPH_ADDR + 2 * word), DPH_IMAGE[word]);
    write_disk_parameter_block(drives.machine);
    write_image_disk_parameters(drives);
}
