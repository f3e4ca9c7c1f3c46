// Loading NAME.COM to 0x0100 through the BDOS, and starting the program in
// memory with its command tail and default FCBs.
#include <algorithm>
#include <cstring>

#include "bdos/bdos.h"
#include "bdos/fcb.h"
#include "bdos/fcb_name.h"
#include "ccp/ccp.h"
#include "ccp/commands.h"
#include "console/streams.h"
#include "machine/machine.h"
#include "runner/run_program.h"

namespace {

constexpr size_t TAIL_MAX = 126;  // 0x0081..0x00FE and the NUL at 0x00FF at most

// Characters between the first argument and the second: blanks and the
// separators of "NEW=OLD", "B:=A:X" and the like.
bool separates_arguments(char c) { return is_blank_or_control(c) || std::strchr("=.:;<>", c) != nullptr; }

// Records go below LOAD_LIMIT, and below a resident extension that lowered
// the top of the TPA at 0x0006: no record may overwrite it.
uint32_t load_limit(const Machine& machine) {
    uint32_t top = ram_word(machine, BDOS_ADDRESS_WORD);
    uint32_t last_record_start = top >= RECORD_SIZE ? top - (RECORD_SIZE - 1) : 0;
    return std::min<uint32_t>(LOAD_LIMIT, last_record_start);
}

}  // namespace

uint16_t open_default_fcb(Bdos& bdos) {
    bdos.machine.ram[DEFAULT_FCB + FCB_CR] = 0;
    return bdos_call(bdos, 15, DEFAULT_FCB);
}

void load_program(Bdos& bdos, const char* rest) {
    Machine& machine = bdos.machine;
    Drives& drives = bdos.drives;
    if ((open_default_fcb(bdos) & 0xFF) > 3) {
        err_printf("Error opening file!\n");
        note_failure(machine, EXIT_NOT_LOADED);
        cancel_submit(drives);
        return;
    }
    uint32_t offset = 0;
    const uint32_t limit = load_limit(machine);
    while (TPA_START + offset < limit) {
        bdos_call(bdos, 26, uint16_t(TPA_START + offset));
        offset += RECORD_SIZE;
        if (bdos_call(bdos, 20, DEFAULT_FCB) != 0) break;
    }
    bdos_call(bdos, 16, DEFAULT_FCB);
    // The read that meets the end of the file advances the offset too, so a
    // program of 468 records is the largest that starts.
    if (TPA_START + offset < limit) {
        start_program(bdos, rest);
    }
    err_printf("Program too large!\n");
    note_failure(machine, EXIT_NOT_LOADED);
    cancel_submit(drives);
}

// The tail is the rest of the line after the command name as it was typed,
// starting with its blank: programs for CP/M 2.2 look for that blank.
void start_program(Bdos& bdos, const char* rest) {
    uint8_t* ram = bdos.machine.ram;
    size_t length = std::strlen(rest);
    if (length > TAIL_MAX) length = TAIL_MAX;
    // The tail may lie in the command buffer; copy it before the FCBs are written.
    std::memmove(&ram[DEFAULT_DMA + 1], rest, length);
    ram[DEFAULT_DMA + 1 + length] = 0;
    ram[DEFAULT_DMA] = uint8_t(length);

    const char* tail = reinterpret_cast<const char*>(&ram[DEFAULT_DMA + 1]);
    int m = parse_fcb_name(&ram[DEFAULT_FCB], tail);
    const char* second = tail + m;
    while (*second != '\0' && separates_arguments(*second)) ++second;
    parse_fcb_name(&ram[SECOND_FCB], second);
    // The parse writes 16 bytes of each FCB (the second one covers the first's
    // allocation bytes); cr and r0-r2 after them still hold what the loader's
    // reads (or an earlier program) left there. A program that makes the file
    // named at 005Ch and writes it sequentially starts at cr, so cr must be 0.
    std::memset(&ram[DEFAULT_FCB + FCB_CR], 0, FCB_SIZE - FCB_CR);

    bdos_call(bdos, 26, DEFAULT_DMA);  // a program always starts with the default buffer
    bdos.program_return_code = 0;      // as CP/M 3's command processor clears it
    // Keys typed ahead of the program are all its own: none is dropped.
    run_program(bdos);
}
