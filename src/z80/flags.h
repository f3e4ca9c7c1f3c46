// Flag bits of the F register and the flag rules shared by all instruction groups.
// Internal to the CPU core. Values are kept in `unsigned` (bytes 0..255, words 0..0xFFFF)
// so that the arithmetic never narrows; the core stores bytes back at the end of a slice.
#pragma once
#include <cstdint>

#include "z80/z80.h"

#define Z80_INLINE [[gnu::always_inline]] inline

namespace z80 {

constexpr unsigned FLAG_S = 0x80;
constexpr unsigned FLAG_Z = 0x40;
constexpr unsigned FLAG_5 = 0x20;
constexpr unsigned FLAG_H = 0x10;
constexpr unsigned FLAG_3 = 0x08;
constexpr unsigned FLAG_PV = 0x04;
constexpr unsigned FLAG_N = 0x02;
constexpr unsigned FLAG_C = 0x01;
constexpr unsigned FLAGS_53 = FLAG_5 | FLAG_3;
constexpr unsigned FLAGS_SZP = FLAG_S | FLAG_Z | FLAG_PV;

// The flag tables, in one record so that the handlers reach all of them from one address;
// entries are words so that F is formed by word loads and ORs alone.
// - sz53, sz53p: S/Z/5/3 of a result byte, and the same with its parity as P/V (the logical
//   operations and rotates).
// - inc, dec: the whole F (less C) of INC and DEC, indexed by their result.
// - add, sub: H, P/V and C of an 8-bit addition or subtraction, indexed by bits 4-8 of
//   x = a ^ v ^ r: bit 4 of x is the carry (borrow) into bit 4, bit 7 the carry into bit 7
//   and bit 8 the carry out, and signed overflow is carry into bit 7 XOR carry out.
struct FlagTables {
    uint32_t sz53[256];
    uint32_t sz53p[256];
    uint8_t inc[256];
    uint8_t dec[256];
    uint32_t add[32];
    uint32_t sub[32];
};

constexpr FlagTables make_flag_tables() {
    FlagTables t{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned sz53 = (v & (FLAG_S | FLAGS_53)) | (v == 0 ? FLAG_Z : 0);
        t.sz53[v] = sz53;
        t.sz53p[v] = sz53 | parity_table[v];
        t.inc[v] = uint8_t(sz53 | ((v & 0x0F) == 0x00 ? FLAG_H : 0) | (v == 0x80 ? FLAG_PV : 0));
        t.dec[v] = uint8_t(sz53 | ((v & 0x0F) == 0x0F ? FLAG_H : 0) | (v == 0x7F ? FLAG_PV : 0) | FLAG_N);
    }
    for (unsigned k = 0; k < 32; ++k) {
        unsigned half = k & 1, into7 = (k >> 3) & 1, out = (k >> 4) & 1;
        unsigned hvc = (half ? FLAG_H : 0) | ((into7 ^ out) ? FLAG_PV : 0) | (out ? FLAG_C : 0);
        t.add[k] = hvc;
        t.sub[k] = hvc | FLAG_N;
    }
    return t;
}

inline constexpr FlagTables flag_tables = make_flag_tables();

Z80_INLINE unsigned sz53(unsigned v) { return flag_tables.sz53[v]; }
Z80_INLINE unsigned sz53p(unsigned v) { return flag_tables.sz53p[v]; }

// 8-bit addition a + v + k (ADD, ADC): the result, F set.
Z80_INLINE unsigned add8(unsigned& f, unsigned a, unsigned v, unsigned k) {
    unsigned r = a + v + k;
    f = sz53(r & 0xFF) | flag_tables.add[(a ^ v ^ r) >> 4];
    return r & 0xFF;
}

// 8-bit subtraction a - v - k (SUB, SBC, CP, NEG): the result, F set.
Z80_INLINE unsigned sub8(unsigned& f, unsigned a, unsigned v, unsigned k) {
    unsigned r = a - v - k;
    f = sz53(r & 0xFF) | flag_tables.sub[((a ^ v ^ r) >> 4) & 0x1F];
    return r & 0xFF;
}

// ALU operation y on A: 0 ADD, 1 ADC, 2 SUB, 3 SBC, 4 AND, 5 XOR, 6 OR, 7 CP.
Z80_INLINE void alu(unsigned y, unsigned& a, unsigned& f, unsigned v) {
    // clang-format off
    switch (y) {
        case 0: a = add8(f, a, v, 0); break;
        case 1: a = add8(f, a, v, f & FLAG_C); break;
        case 2: a = sub8(f, a, v, 0); break;
        case 3: a = sub8(f, a, v, f & FLAG_C); break;
        case 4: a &= v; f = sz53p(a) | FLAG_H; break;
        case 5: a ^= v; f = sz53p(a); break;
        case 6: a |= v; f = sz53p(a); break;
        default: sub8(f, a, v, 0); break;
    }
    // clang-format on
}

// INC and DEC keep C.
Z80_INLINE unsigned inc8(unsigned& f, unsigned v) {
    v = (v + 1) & 0xFF;
    f = (f & FLAG_C) | flag_tables.inc[v];
    return v;
}
Z80_INLINE unsigned dec8(unsigned& f, unsigned v) {
    v = (v - 1) & 0xFF;
    f = (f & FLAG_C) | flag_tables.dec[v];
    return v;
}

// ADD HL,rr (and ADD IX,rr): S, Z, P/V kept; 5/3 from the high byte; H from bit 11.
Z80_INLINE unsigned add16(unsigned& f, unsigned x, unsigned v) {
    unsigned r = x + v;
    f = (f & FLAGS_SZP) | ((r >> 8) & FLAGS_53) | (((x ^ v ^ r) >> 8) & FLAG_H) | (r >> 16);
    return r & 0xFFFF;
}
Z80_INLINE unsigned adc16(unsigned& f, unsigned x, unsigned v) {
    unsigned r = x + v + (f & FLAG_C);
    f = ((r >> 8) & (FLAG_S | FLAGS_53)) | ((r & 0xFFFF) == 0 ? FLAG_Z : 0) | (((x ^ v ^ r) >> 8) & FLAG_H) |
        (((x ^ ~v) & (x ^ r) & 0x8000) >> 13) | (r >> 16);
    return r & 0xFFFF;
}
Z80_INLINE unsigned sbc16(unsigned& f, unsigned x, unsigned v) {
    unsigned r = x - v - (f & FLAG_C);
    f = ((r >> 8) & (FLAG_S | FLAGS_53)) | ((r & 0xFFFF) == 0 ? FLAG_Z : 0) | (((x ^ v ^ r) >> 8) & FLAG_H) |
        (((x ^ v) & (x ^ r) & 0x8000) >> 13) | FLAG_N | ((r >> 16) & FLAG_C);
    return r & 0xFFFF;
}

// Rotate or shift y of the CB group: 0 RLC, 1 RRC, 2 RL, 3 RR, 4 SLA, 5 SRA, 6 SLL, 7 SRL.
Z80_INLINE unsigned shift(unsigned y, unsigned& f, unsigned v) {
    unsigned r, c;
    // clang-format off
    switch (y) {
        case 0: r = ((v << 1) | (v >> 7)) & 0xFF; c = v >> 7; break;
        case 1: r = ((v >> 1) | (v << 7)) & 0xFF; c = v & 1; break;
        case 2: r = ((v << 1) | (f & FLAG_C)) & 0xFF; c = v >> 7; break;
        case 3: r = (v >> 1) | ((f & FLAG_C) << 7); c = v & 1; break;
        case 4: r = (v << 1) & 0xFF; c = v >> 7; break;
        case 5: r = (v >> 1) | (v & 0x80); c = v & 1; break;
        case 6: r = ((v << 1) | 1) & 0xFF; c = v >> 7; break;
        default: r = v >> 1; c = v & 1; break;
    }
    // clang-format on
    f = sz53p(r) | c;
    return r;
}

// BIT y,v: Z and P/V = bit clear, H set, S clear, 5/3 from v itself, C kept.
Z80_INLINE void bit(unsigned& f, unsigned y, unsigned v) {
    f = (f & FLAG_C) | (v & FLAGS_53) | FLAG_H | ((v >> y) & 1 ? 0 : FLAG_Z | FLAG_PV);
}

// DAA: correct A after a BCD addition (N = 0) or subtraction (N = 1), as the
// Z80 does for every A and every flag combination: the low digit is adjusted
// by 6 when H is set or it is above 9, the high one by 0x60 when C is set or A
// is above 0x99, and C is set exactly in the second case. H, S, Z, 5 and 3
// come from the adjusting addition or subtraction, P/V is the parity of A.
Z80_INLINE void daa(unsigned& a, unsigned& f) {
    unsigned carry = f & FLAG_C;
    unsigned corr = 0;
    if ((f & FLAG_H) || (a & 0x0F) > 9) corr = 0x06;
    if (carry || a > 0x99) {
        corr |= 0x60;
        carry = FLAG_C;
    }
    a = (f & FLAG_N) ? sub8(f, a, corr, 0) : add8(f, a, corr, 0);
    f = (f & ~(FLAG_PV | FLAG_C)) | parity_table[a] | carry;
}

// Condition cc: 0 NZ, 1 Z, 2 NC, 3 C, 4 PO, 5 PE, 6 P, 7 M.
Z80_INLINE bool condition(unsigned cc, unsigned f) {
    switch (cc) {
    case 0: return !(f & FLAG_Z);
    case 1: return f & FLAG_Z;
    case 2: return !(f & FLAG_C);
    case 3: return f & FLAG_C;
    case 4: return !(f & FLAG_PV);
    case 5: return f & FLAG_PV;
    case 6: return !(f & FLAG_S);
    default: return f & FLAG_S;
    }
}

// Memory: the plain 64 KB array, every address modulo 0x10000, words low byte first.
Z80_INLINE unsigned read16(const uint8_t* mem, unsigned addr) {
    return mem[addr] | (mem[(addr + 1) & 0xFFFF] << 8);
}
Z80_INLINE void write16(uint8_t* mem, unsigned addr, unsigned v) {
    mem[addr] = uint8_t(v);
    mem[(addr + 1) & 0xFFFF] = uint8_t(v >> 8);
}
// PC is not wrapped as it moves on: it is taken modulo 0x10000 where it is used, so that
// moving it is one addition (the host's chain from one fetch to the next).
Z80_INLINE unsigned next8(const uint8_t* mem, unsigned& pc) {
    unsigned v = mem[pc & 0xFFFF];
    pc += 1;
    return v;
}
Z80_INLINE unsigned next16(const uint8_t* mem, unsigned& pc) {
    unsigned v = read16(mem, pc & 0xFFFF);
    pc += 2;
    return v;
}
// The address of an (IX+d) operand: base plus the signed byte d.
Z80_INLINE unsigned displace(unsigned base, unsigned d) { return (base + d - ((d & 0x80) << 1)) & 0xFFFF; }
// The target of a relative jump: PC (unwrapped like every PC) plus the signed byte e.
Z80_INLINE unsigned jump_relative(unsigned pc, unsigned e) { return pc + unsigned(int8_t(uint8_t(e))); }
Z80_INLINE void push16(uint8_t* mem, unsigned& sp, unsigned v) {
    sp = (sp - 2) & 0xFFFF;
    write16(mem, sp, v);
}
Z80_INLINE unsigned pop16(const uint8_t* mem, unsigned& sp) {
    unsigned v = read16(mem, sp);
    sp = (sp + 2) & 0xFFFF;
    return v;
}

}  // namespace z80
