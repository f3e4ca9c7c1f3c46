// Fuzzes the CPU core over random memory images and registers: every byte
// sequence is an instruction, so any image must run without a fault.
#include <cstring>

#include "machine/cpu_state.h"
#include "z80/z80.h"

namespace {
uint8_t memory[65536];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t REGISTERS = 24;
    if (size < REGISTERS) return 0;
    CpuState state{};
    state.mem = memory;
    uint8_t* fields[] = {&state.a,     &state.f,     &state.b,     &state.c,     &state.d,     &state.e,
                         &state.h,     &state.l,     &state.r,     &state.a_alt, &state.f_alt, &state.b_alt,
                         &state.c_alt, &state.d_alt, &state.e_alt, &state.h_alt, &state.l_alt, &state.i};
    for (size_t n = 0; n < sizeof fields / sizeof fields[0]; ++n) *fields[n] = data[n];
    state.ix = uint16_t(data[18] | data[19] << 8);
    state.iy = uint16_t(data[20] | data[21] << 8);
    state.sp = uint16_t(data[22] | data[23] << 8);

    // The image repeats the input over all of memory, so that jumps land on code.
    std::memset(memory, 0, sizeof memory);
    size_t image = size - REGISTERS;
    if (image > 0)
        for (size_t address = 0; address < sizeof memory; ++address)
            memory[address] = data[REGISTERS + address % image];
    state.pc = 0x0000;

    for (int slice = 0; slice < 8; ++slice) {
        state.budget = 2000u + 1000u * uint32_t(slice);
        bool halted = cpu_execute(&state) == SliceEnd::HALT;
        if (halted && state.tstates < 4) __builtin_trap();               // a HALT costs 4
        if (!halted && state.tstates <= state.budget) __builtin_trap();  // only a HALT ends a slice early
    }
    return 0;
}
