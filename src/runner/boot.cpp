// The boot image: the machine's start state and the system vectors that every
// warm boot writes again.
#include "runner/boot.h"

#include <cstring>

#include "bdos/disk_map.h"
#include "bdos/drive_directories.h"
#include "bdos/drives.h"
#include "bdos/host_objects.h"
#include "host/current_directory.h"
#include "host/directory_handle.h"
#include "console/streams.h"
#include "machine/machine.h"

namespace {

constexpr char START_DIRECTORY_GONE[] = "Start directory %s cannot be entered; the drives are %s\n";

void write_jump(Machine& machine, uint16_t address, uint16_t target) {
    machine.ram[address] = OP_JP;
    ram_set_word(machine, uint16_t(address + 1), target);
}

// The command processor's image: the jumps of its two entries, an empty
// command buffer in function-10 layout, and its name; the rest blank, as the
// text areas of a command processor are.
constexpr uint16_t CCP_BUFFER = CCP_BASE + 6;
constexpr uint8_t CCP_BUFFER_MAX = 127;
constexpr char CCP_NAME[] = "cpmhost command processor: its commands run in the host";

void write_command_processor_image(Machine& machine) {
    uint8_t* ram = machine.ram;
    std::memset(&ram[CCP_BASE], ' ', CCP_SIZE);
    write_jump(machine, CCP_COLD_ENTRY, CCP_COLD_TRAP);
    write_jump(machine, CCP_WARM_ENTRY, CCP_WARM_TRAP);
    ram[CCP_BUFFER] = CCP_BUFFER_MAX;
    ram[CCP_BUFFER + 1] = 0;
    uint16_t name_at = uint16_t(CCP_BUFFER + 2 + CCP_BUFFER_MAX + 1);
    std::memcpy(&ram[name_at], CCP_NAME, sizeof CCP_NAME - 1);
}

}  // namespace

void write_system_vectors(Drives& drives) {
    Machine& machine = drives.machine;
    uint8_t* ram = machine.ram;
    write_jump(machine, WARM_BOOT_VECTOR, bios_vector(BIOS_WBOOT));
    write_jump(machine, BDOS_CALL_ADDR, BDOS_ENTRY);
    ram[RST38_VECTOR] = OP_RET;

    write_jump(machine, BDOS_ENTRY, BDOS_TRAP);
    ram[BDOS_TRAP] = OP_HALT;
    ram[BDOS_STOP] = OP_RET;

    write_command_processor_image(machine);
    for (uint16_t trap : {CCP_COLD_TRAP, CCP_WARM_TRAP}) {
        ram[trap] = OP_HALT;
        ram[uint16_t(trap + 1)] = OP_RET;
    }

    for (int entry = 0; entry < BIOS_ENTRY_COUNT; ++entry) {
        write_jump(machine, bios_vector(entry), bios_halt(entry));
        ram[bios_halt(entry)] = OP_HALT;
        ram[bios_stop(entry)] = OP_RET;
    }

    write_disk_parameters(drives);
}

void reset_machine_image(Drives& drives) {
    Machine& machine = drives.machine;
    uint8_t* ram = machine.ram;
    std::memset(ram, 0, sizeof machine.ram);
    drives.reset(machine.start_directory);
    ram[DRIVE_USER_ADDR] = 0;
    // A full restart opens every drive's directory afresh when it is next used.
    drive_directories_close(drives);
    HostDirectory start;
    if (host_directory_open(host_process_directory(), machine.start_directory.c_str(), &start)) {
        host_directory_close(&start);
    } else {
        // The start directory has gone: the drives are where the process is,
        // so that the prompt A> names the directory files really go to.
        std::string here;
        host_get_current_directory(&here);
        drives.reset(here);
        err_printf(START_DIRECTORY_GONE, machine.start_directory.c_str(), here.c_str());
    }
    ram[IOBYTE_ADDR] = 0;
}

void prepare_command_processor_entry(Drives& drives) {
    // Every warm boot and full restart passes here: the files and searches the
    // program left bound are released, so none stays open for the whole process.
    host_objects_release_all(drives.host_objects);
    Machine& machine = drives.machine;
    CpuState& cpu = machine.cpu;
    cpu.iff1 = 0;
    cpu.iff2 = 0;
    cpu.im = 1;
    cpu.pc = 0x0000;
    machine.dma_address = DEFAULT_DMA;
}

void prepare_warm_boot(Drives& drives) {
    prepare_command_processor_entry(drives);
    write_system_vectors(drives);
}
