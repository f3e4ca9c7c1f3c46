// Cold and warm boot: the machine's start state and the system vectors.
#include <cstring>

#include "bdos/host_objects.h"
#include "ccp/ccp.h"
#include "host/current_directory.h"
#include "host/streams.h"
#include "machine/machine.h"

namespace {

const char START_DIRECTORY_GONE[] = "Start directory %s cannot be entered; the drives are %s\n";

const char SIGN_ON[] =
    "\n\f\n64k CP/M vers 2.2\n"
    "Copyright (C) 1979, Digital Research\n"
    "cpmhost port for x86 and FAT16/32, Copyright (C) 2007, the cpmhost authors\n";

// Disk parameter header: XLT, three scratch words, DIRBUF, DPB, CSV, ALV.
const uint16_t DPH_IMAGE[8] = {0x0000, 0x0000, 0x0000, 0x0000,
                               DIRBUF_ADDR, DPB_ADDR, CSV_ADDR, ALV_ADDR};

// Disk parameter block of the disk every drive shows (disk_parameters.h).
constexpr uint16_t DPB_SPT = 0, DPB_BSH = 2, DPB_BLM = 3, DPB_EXM = 4, DPB_DSM = 5, DPB_DRM = 7,
                   DPB_AL0 = 9, DPB_AL1 = 10, DPB_CKS = 11, DPB_OFF = 13;

void write_disk_parameter_block() {
    ram_set_word(uint16_t(DPB_ADDR + DPB_SPT), DISK_RECORDS_PER_TRACK);
    ram[DPB_ADDR + DPB_BSH] = DISK_BLOCK_SHIFT;
    ram[DPB_ADDR + DPB_BLM] = DISK_BLOCK_MASK;
    ram[DPB_ADDR + DPB_EXM] = DISK_EXTENT_MASK;
    ram_set_word(uint16_t(DPB_ADDR + DPB_DSM), DISK_BLOCKS - 1);
    ram_set_word(uint16_t(DPB_ADDR + DPB_DRM), DISK_DIR_ENTRIES - 1);
    ram[DPB_ADDR + DPB_AL0] = uint8_t(DISK_DIR_ALLOCATION >> 8);
    ram[DPB_ADDR + DPB_AL1] = uint8_t(DISK_DIR_ALLOCATION);
    ram_set_word(uint16_t(DPB_ADDR + DPB_CKS), 0);  // a fixed disk: no directory check
    ram_set_word(uint16_t(DPB_ADDR + DPB_OFF), 0);  // no reserved tracks
}

void write_jump(uint16_t address, uint16_t target) {
    ram[address] = OP_JP;
    ram_set_word(uint16_t(address + 1), target);
}

}  // namespace

void write_system_vectors() {
    write_jump(WARM_BOOT_VECTOR, bios_vector(BIOS_WBOOT));
    write_jump(BDOS_CALL_ADDR, BDOS_ENTRY);
    ram[RST38_VECTOR] = OP_RET;

    write_jump(BDOS_ENTRY, BDOS_TRAP);
    ram[BDOS_TRAP] = OP_HALT;
    ram[BDOS_STOP] = OP_RET;

    for (int entry = 0; entry < BIOS_ENTRY_COUNT; ++entry) {
        write_jump(bios_vector(entry), bios_halt(entry));
        ram[bios_halt(entry)] = OP_HALT;
        ram[bios_stop(entry)] = OP_RET;
    }

    for (int word = 0; word < 8; ++word) ram_set_word(uint16_t(DPH_ADDR + 2 * word), DPH_IMAGE[word]);
    write_disk_parameter_block();
}

void reset_machine_image() {
    std::memset(ram, 0, sizeof ram);
    for (auto& path : drive_paths) path = start_directory;
    ram[DRIVE_USER_ADDR] = 0;
    bdos_drive = 0;
    bdos_user = 0;
    if (!host_set_current_directory(start_directory.c_str())) {
        // The start directory has gone: the drives are where the process is,
        // so that the prompt A> names the directory files really go to.
        std::string here;
        host_get_current_directory(&here);
        for (auto& path : drive_paths) path = here;
        err_printf(START_DIRECTORY_GONE, start_directory.c_str(), here.c_str());
    }
    ram[IOBYTE_ADDR] = 0;
}

void prepare_warm_boot() {
    // Every warm boot and full restart passes here: the files and searches the
    // program left bound are released, so none stays open for the whole process.
    host_objects_release_all();
    cpu.iff1 = 0;
    cpu.iff2 = 0;
    cpu.im = 1;
    cpu.pc = 0x0000;
    cpu.mem = ram;
    write_system_vectors();
    dma_address = DEFAULT_DMA;
}

void cold_boot() {
    out_write(SIGN_ON, sizeof SIGN_ON - 1);
    reset_machine_image();
    warm_boot();
}

void warm_boot() {
    for (;;) {
        try {
            prepare_warm_boot();
            ccp_loop();
            return;
        } catch (const WarmRestartPoint&) {
            // A program's run ended, or Ctrl-C broke off console input:
            // rebuild the vectors and start the command processor again.
        }
    }
}
