// A private 64 KB machine for running the CPU core instruction by instruction.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "machine/cpu_state.h"
#include "z80/z80.h"

// Every register of the record, comparable as a whole. The defaults are the state a test
// starts from: SP at 0xF000, PC at 0x0100, R with the bit 7 that every slice sets.
struct Regs {
    uint8_t a = 0, f = 0, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
    uint16_t ix = 0, iy = 0, sp = 0xF000, pc = 0x0100;
    uint8_t i = 0, r = 0x80, iff1 = 0, iff2 = 0, im = 0;
    uint8_t a_alt = 0, f_alt = 0, b_alt = 0, c_alt = 0, d_alt = 0, e_alt = 0, h_alt = 0, l_alt = 0;
    bool operator==(const Regs&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Regs& x) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "AF=%02X%02X BC=%02X%02X DE=%02X%02X HL=%02X%02X IX=%04X IY=%04X SP=%04X "
                  "PC=%04X I=%02X R=%02X IFF=%u%u IM=%u AF'=%02X%02X BC'=%02X%02X "
                  "DE'=%02X%02X HL'=%02X%02X",
                  x.a, x.f, x.b, x.c, x.d, x.e, x.h, x.l, x.ix, x.iy, x.sp, x.pc, x.i, x.r, x.iff1, x.iff2,
                  x.im, x.a_alt, x.f_alt, x.b_alt, x.c_alt, x.d_alt, x.e_alt, x.h_alt, x.l_alt);
    return os << text;
}

// clang-format off
inline Regs regs_of(const CpuState& s) {
    return Regs{s.a, s.f, s.b, s.c, s.d, s.e, s.h, s.l, s.ix, s.iy, s.sp, s.pc,
                s.i, s.r, s.iff1, s.iff2, s.im, s.a_alt, s.f_alt, s.b_alt, s.c_alt,
                s.d_alt, s.e_alt, s.h_alt, s.l_alt};
}

inline void set_regs(CpuState& s, const Regs& x) {
    s.a = x.a; s.f = x.f; s.b = x.b; s.c = x.c; s.d = x.d; s.e = x.e; s.h = x.h; s.l = x.l;
    s.ix = x.ix; s.iy = x.iy; s.sp = x.sp; s.pc = x.pc;
    s.i = x.i; s.r = x.r; s.iff1 = x.iff1; s.iff2 = x.iff2; s.im = x.im;
    s.a_alt = x.a_alt; s.f_alt = x.f_alt; s.b_alt = x.b_alt; s.c_alt = x.c_alt;
    s.d_alt = x.d_alt; s.e_alt = x.e_alt; s.h_alt = x.h_alt; s.l_alt = x.l_alt;
}
// clang-format on

struct TestMachine {
    std::vector<uint8_t> memory = std::vector<uint8_t>(65536, 0);
    CpuState cpu{};

    TestMachine() {
        cpu.mem = memory.data();
        set_regs(cpu, Regs{});
    }
    void put(unsigned addr, std::initializer_list<uint8_t> bytes) {
        for (uint8_t byte : bytes) memory[addr++ & 0xFFFF] = byte;
    }
    void put(unsigned addr, const std::vector<uint8_t>& bytes) {
        for (uint8_t byte : bytes) memory[addr++ & 0xFFFF] = byte;
    }
    bool halted = false;  // the last slice ended on a HALT

    // Runs one slice; with budget 0 exactly one instruction (with its prefixes).
    uint32_t run(uint32_t budget = 0) {
        cpu.budget = budget;
        halted = cpu_execute(&cpu) == SliceEnd::HALT;
        return cpu.tstates;
    }
};
