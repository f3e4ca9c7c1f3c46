// The Z80 register record: filled by boot, run by the CPU core in slices,
// read and written by the execution loop and the BIOS between slices.
#pragma once
#include <cstdint>

struct CpuState {
    uint8_t* mem;      // base of the 64 KB emulated memory; the core never changes it
    uint32_t tstates;  // T-states spent in the last slice (written by the core)
    uint32_t budget;   // T-state budget of the slice (read by the core)
    uint8_t a, f, b, c, d, e, h, l;
    uint8_t r;  // refresh register as last stored: LD R,A, LD A,R
    // The opcode fetches R's low 7 bits have counted, carried from slice to
    // slice, so that R goes on counting across the calls that end a slice.
    uint8_t refresh;
    uint8_t a_alt, f_alt, b_alt, c_alt, d_alt, e_alt, h_alt, l_alt;
    uint8_t i;
    uint8_t iff1, iff2;
    uint8_t im;
    uint16_t pc;
    uint16_t ix, iy;
    uint16_t sp;
};
