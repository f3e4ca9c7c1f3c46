// The Z80 instruction interpreter, counted in T-states.
//
// What it models: every opcode of the unprefixed, CB, ED, DD/FD and DDCB/FDCB groups with
// the documented flags, the undocumented bits 5 and 3, the undocumented opcodes (SLL, the
// IXH/IXL/IYH/IYL forms, the DDCB register copies, the ED mirrors) and the Zilog manual's
// T-state counts. A slice runs instructions until its budget is spent: the budget is tested
// after each instruction, and a DD/FD prefix always runs together with its instruction.
//
// What it does not model: interrupts (IFF1/IFF2/IM/I are stored and read back, nothing
// ever interrupts), devices (ports read 0xFF, writes vanish), and memory timing or
// contention. The refresh register counts opcode fetches of the slice (two per CB and ED
// instruction, one per prefix; DDCB counts two in all) on top of the R loaded by LD R,A;
// outside a slice R keeps only the last stored value with bit 7 set.
//
// HALT does not wait: it adds HALT_MARK to the slice's T-states, leaves PC after the HALT
// and ends the slice, so the supervisor can serve the trap at PC.
//
// A repeating block instruction (LDIR, CPIR, INIR, OTIR and the decrementing forms) runs
// its passes in a loop inside its case while the budget lasts; each pass costs its own
// fetches and T-states exactly as if PC had been set back and the instruction refetched,
// and the loop falls back to a real refetch when a pass overwrites the instruction itself.
#include <cstdint>

#include "z80/flags.h"
#include "z80/z80.h"

using namespace z80;

// The 8-bit registers by their field number r: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A
// (6 is the memory operand). The pairs live in 16-bit working copies.
#define GET_0 (bc >> 8)
#define GET_1 (bc & 0xFF)
#define GET_2 (de >> 8)
#define GET_3 (de & 0xFF)
#define GET_4 (hl >> 8)
#define GET_5 (hl & 0xFF)
#define GET_7 a
#define SET_0(v) bc = (bc & 0x00FF) | ((v) << 8)
#define SET_1(v) bc = (bc & 0xFF00) | (v)
#define SET_2(v) de = (de & 0x00FF) | ((v) << 8)
#define SET_3(v) de = (de & 0xFF00) | (v)
#define SET_4(v) hl = (hl & 0x00FF) | ((v) << 8)
#define SET_5(v) hl = (hl & 0xFF00) | (v)
#define SET_7(v) a = (v)

// Under a DD/FD prefix H and L stand for the halves of the index register (xy).
#define XGET_0 GET_0
#define XGET_1 GET_1
#define XGET_2 GET_2
#define XGET_3 GET_3
#define XGET_4 (xy >> 8)
#define XGET_5 (xy & 0xFF)
#define XGET_7 GET_7
#define XSET_0(v) SET_0(v)
#define XSET_1(v) SET_1(v)
#define XSET_2(v) SET_2(v)
#define XSET_3(v) SET_3(v)
#define XSET_4(v) xy = (xy & 0x00FF) | ((v) << 8)
#define XSET_5(v) xy = (xy & 0xFF00) | (v)
#define XSET_7(v) SET_7(v)

// One row y of LD r,r' (40-7F without row 6): LD r,r' 4, LD r,(HL) 7.
#define LD_ROW(Y)                                                   \
    case 0x40 + 8 * Y + 0: SET_##Y(GET_0); ts += 4; break;          \
    case 0x40 + 8 * Y + 1: SET_##Y(GET_1); ts += 4; break;          \
    case 0x40 + 8 * Y + 2: SET_##Y(GET_2); ts += 4; break;          \
    case 0x40 + 8 * Y + 3: SET_##Y(GET_3); ts += 4; break;          \
    case 0x40 + 8 * Y + 4: SET_##Y(GET_4); ts += 4; break;          \
    case 0x40 + 8 * Y + 5: SET_##Y(GET_5); ts += 4; break;          \
    case 0x40 + 8 * Y + 6: SET_##Y(mem[hl]); ts += 7; break;        \
    case 0x40 + 8 * Y + 7: SET_##Y(GET_7); ts += 4; break;

// One ALU operation y on every operand (80-BF): A,r 4, A,(HL) 7.
#define ALU_ROW(Y)                                                  \
    case 0x80 + 8 * Y + 0: alu(Y, a, f, GET_0); ts += 4; break;     \
    case 0x80 + 8 * Y + 1: alu(Y, a, f, GET_1); ts += 4; break;     \
    case 0x80 + 8 * Y + 2: alu(Y, a, f, GET_2); ts += 4; break;     \
    case 0x80 + 8 * Y + 3: alu(Y, a, f, GET_3); ts += 4; break;     \
    case 0x80 + 8 * Y + 4: alu(Y, a, f, GET_4); ts += 4; break;     \
    case 0x80 + 8 * Y + 5: alu(Y, a, f, GET_5); ts += 4; break;     \
    case 0x80 + 8 * Y + 6: alu(Y, a, f, mem[hl]); ts += 7; break;   \
    case 0x80 + 8 * Y + 7: alu(Y, a, f, GET_7); ts += 4; break;

// INC r, DEC r, LD r,n of register y (04/05/06 + 8y): 4, 4, 7.
#define INC_DEC_LD(Y)                                                      \
    case 0x04 + 8 * Y: SET_##Y(inc8(f, GET_##Y)); ts += 4; break;          \
    case 0x05 + 8 * Y: SET_##Y(dec8(f, GET_##Y)); ts += 4; break;          \
    case 0x06 + 8 * Y: SET_##Y(next8(mem, pc)); ts += 7; break;

// The 16-bit pair rr of the 00-3F block (rr = bc, de, hl, sp at p = 0..3).
#define PAIR_OPS(P, RR)                                                                 \
    case 0x01 + 16 * P: RR = next16(mem, pc); ts += 10; break;           /* LD rr,nn */ \
    case 0x03 + 16 * P: RR = (RR + 1) & 0xFFFF; ts += 6; break;          /* INC rr */   \
    case 0x09 + 16 * P: hl = add16(f, hl, RR); ts += 11; break;          /* ADD HL,rr */\
    case 0x0B + 16 * P: RR = (RR - 1) & 0xFFFF; ts += 6; break;          /* DEC rr */

// Conditional jump, call, return of condition y (C2/C4/C0 + 8y).
#define COND_FLOW(Y)                                                          \
    case 0xC0 + 8 * Y:                                      /* RET cc */      \
        if (condition(Y, f)) { pc = pop16(mem, sp); ts += 11; } else ts += 5; \
        break;                                                                \
    case 0xC2 + 8 * Y: {                                    /* JP cc,nn */    \
        unsigned nn = next16(mem, pc);                                        \
        if (condition(Y, f)) pc = nn;                                         \
        ts += 10;                                                             \
        break;                                                                \
    }                                                                         \
    case 0xC4 + 8 * Y: {                                    /* CALL cc,nn */  \
        unsigned nn = next16(mem, pc);                                        \
        if (condition(Y, f)) { push16(mem, sp, pc); pc = nn; ts += 17; }      \
        else ts += 10;                                                        \
        break;                                                                \
    }                                                                         \
    case 0xC7 + 8 * Y: push16(mem, sp, pc); pc = 8 * Y; ts += 11; break;  /* RST */

// JR cc,e of condition cc = NZ, Z, NC, C (20/28/30/38): 12 taken, 7 not.
#define JR_COND(CC)                                                                    \
    case 0x20 + 8 * CC: {                                                              \
        unsigned e = next8(mem, pc);                                                   \
        if (condition(CC, f)) { pc = displace(pc, e); ts += 12; } else ts += 7;        \
        break;                                                                         \
    }

// CB group, one operand z: the 32 operations on register z (8 T-states each).
#define CB_SHIFT(Z, Y) case 8 * Y + Z: SET_##Z(shift(Y, f, GET_##Z)); ts += 8; break;
#define CB_BIT(Z, Y) case 0x40 + 8 * Y + Z: bit(f, Y, GET_##Z); ts += 8; break;
#define CB_RES(Z, Y) case 0x80 + 8 * Y + Z: SET_##Z(GET_##Z & (0xFFu ^ (1u << Y))); ts += 8; break;
#define CB_SET(Z, Y) case 0xC0 + 8 * Y + Z: SET_##Z(GET_##Z | (1u << Y)); ts += 8; break;
#define CB_EIGHT(OP, Z) OP(Z, 0) OP(Z, 1) OP(Z, 2) OP(Z, 3) OP(Z, 4) OP(Z, 5) OP(Z, 6) OP(Z, 7)
#define CB_REGISTER(Z) \
    CB_EIGHT(CB_SHIFT, Z) CB_EIGHT(CB_BIT, Z) CB_EIGHT(CB_RES, Z) CB_EIGHT(CB_SET, Z)
// ... and the 32 on the byte at HL: 15 T-states, BIT 12.
#define CB_SHIFT_HL(Y) case 8 * Y + 6: mem[hl] = uint8_t(shift(Y, f, mem[hl])); ts += 15; break;
#define CB_BIT_HL(Y) case 0x46 + 8 * Y: bit(f, Y, mem[hl]); ts += 12; break;
#define CB_RES_HL(Y) case 0x86 + 8 * Y: mem[hl] = uint8_t(mem[hl] & ~(1u << Y)); ts += 15; break;
#define CB_SET_HL(Y) case 0xC6 + 8 * Y: mem[hl] = uint8_t(mem[hl] | (1u << Y)); ts += 15; break;
#define CB_EIGHT_HL(OP) OP(0) OP(1) OP(2) OP(3) OP(4) OP(5) OP(6) OP(7)

// Index group rows under DD/FD (T-states include the prefix's 4).
// LD r,IXH / LD r,IXL / LD r,(IX+d) for r = B, C, D, E, A (the real register).
#define XLD_TO(Y)                                                                    \
    case 0x44 + 8 * Y: SET_##Y(xy >> 8); ts += 8; break;                             \
    case 0x45 + 8 * Y: SET_##Y(xy & 0xFF); ts += 8; break;                           \
    case 0x46 + 8 * Y: SET_##Y(mem[displace(xy, next8(mem, pc))]); ts += 19; break;
// LD IXH,r / LD IXL,r (row 4 or 5, H and L meaning the halves), and LD H/L,(IX+d).
#define XLD_HALF(Y)                                                                  \
    case 0x40 + 8 * Y + 0: XSET_##Y(XGET_0); ts += 8; break;                         \
    case 0x40 + 8 * Y + 1: XSET_##Y(XGET_1); ts += 8; break;                         \
    case 0x40 + 8 * Y + 2: XSET_##Y(XGET_2); ts += 8; break;                         \
    case 0x40 + 8 * Y + 3: XSET_##Y(XGET_3); ts += 8; break;                         \
    case 0x40 + 8 * Y + 4: XSET_##Y(XGET_4); ts += 8; break;                         \
    case 0x40 + 8 * Y + 5: XSET_##Y(XGET_5); ts += 8; break;                         \
    case 0x40 + 8 * Y + 6: SET_##Y(mem[displace(xy, next8(mem, pc))]); ts += 19; break; \
    case 0x40 + 8 * Y + 7: XSET_##Y(XGET_7); ts += 8; break;
// ALU A,IXH / A,IXL / A,(IX+d).
#define XALU(Y)                                                                        \
    case 0x84 + 8 * Y: alu(Y, a, f, xy >> 8); ts += 8; break;                          \
    case 0x85 + 8 * Y: alu(Y, a, f, xy & 0xFF); ts += 8; break;                        \
    case 0x86 + 8 * Y: alu(Y, a, f, mem[displace(xy, next8(mem, pc))]); ts += 19; break;

void cpu_execute(CpuState* state) {
    uint8_t* const mem = state->mem;

    // Working copies of the record for the whole slice.
    unsigned a = state->a, f = state->f;
    unsigned bc = unsigned(state->b << 8) | state->c;
    unsigned de = unsigned(state->d << 8) | state->e;
    unsigned hl = unsigned(state->h << 8) | state->l;
    unsigned a_alt = state->a_alt, f_alt = state->f_alt;
    unsigned bc_alt = unsigned(state->b_alt << 8) | state->c_alt;
    unsigned de_alt = unsigned(state->d_alt << 8) | state->e_alt;
    unsigned hl_alt = unsigned(state->h_alt << 8) | state->l_alt;
    unsigned ix = state->ix, iy = state->iy, sp = state->sp, pc = state->pc;
    unsigned i = state->i, iff1 = state->iff1, iff2 = state->iff2, im = state->im;
    unsigned r = state->r | 0x80u;  // working R: its bit 7 is what counts
    unsigned refresh_count = 0;     // opcode fetches of the slice: bits 0-6 of R
    // T-states spent minus the budget: the slice goes on while this is not above 0, so the
    // bookkeeping per instruction is one add and one sign test. It starts at or below 0,
    // so every slice runs at least one instruction.
    const int64_t budget = state->budget;
    int64_t ts = -budget;

    uint8_t op;
    while (ts <= 0) {
        op = uint8_t(next8(mem, pc));
        ++refresh_count;
    dispatch:
        switch (op) {
            // ---- 8-bit load group ----
            LD_ROW(0) LD_ROW(1) LD_ROW(2) LD_ROW(3) LD_ROW(4) LD_ROW(5) LD_ROW(7)
            case 0x70: mem[hl] = uint8_t(GET_0); ts += 7; break;  // LD (HL),r
            case 0x71: mem[hl] = uint8_t(GET_1); ts += 7; break;
            case 0x72: mem[hl] = uint8_t(GET_2); ts += 7; break;
            case 0x73: mem[hl] = uint8_t(GET_3); ts += 7; break;
            case 0x74: mem[hl] = uint8_t(GET_4); ts += 7; break;
            case 0x75: mem[hl] = uint8_t(GET_5); ts += 7; break;
            case 0x77: mem[hl] = uint8_t(a); ts += 7; break;
            case 0x36: mem[hl] = uint8_t(next8(mem, pc)); ts += 10; break;  // LD (HL),n
            case 0x0A: a = mem[bc]; ts += 7; break;                         // LD A,(BC)
            case 0x1A: a = mem[de]; ts += 7; break;                         // LD A,(DE)
            case 0x02: mem[bc] = uint8_t(a); ts += 7; break;                // LD (BC),A
            case 0x12: mem[de] = uint8_t(a); ts += 7; break;                // LD (DE),A
            case 0x3A: a = mem[next16(mem, pc)]; ts += 13; break;           // LD A,(nn)
            case 0x32: mem[next16(mem, pc)] = uint8_t(a); ts += 13; break;  // LD (nn),A

            // ---- 16-bit load group ----
            case 0x2A: hl = read16(mem, next16(mem, pc)); ts += 16; break;  // LD HL,(nn)
            case 0x22: write16(mem, next16(mem, pc), hl); ts += 16; break;  // LD (nn),HL
            case 0xF9: sp = hl; ts += 6; break;                             // LD SP,HL
            case 0xC5: push16(mem, sp, bc); ts += 11; break;                // PUSH qq
            case 0xD5: push16(mem, sp, de); ts += 11; break;
            case 0xE5: push16(mem, sp, hl); ts += 11; break;
            case 0xF5: push16(mem, sp, (a << 8) | f); ts += 11; break;
            case 0xC1: bc = pop16(mem, sp); ts += 10; break;                // POP qq
            case 0xD1: de = pop16(mem, sp); ts += 10; break;
            case 0xE1: hl = pop16(mem, sp); ts += 10; break;
            case 0xF1: {
                unsigned v = pop16(mem, sp);
                a = v >> 8;
                f = v & 0xFF;
                ts += 10;
                break;
            }

            // ---- Exchange group ----
            case 0x08: {  // EX AF,AF'
                unsigned t = a; a = a_alt; a_alt = t;
                t = f; f = f_alt; f_alt = t;
                ts += 4;
                break;
            }
            case 0xD9: {  // EXX
                unsigned t = bc; bc = bc_alt; bc_alt = t;
                t = de; de = de_alt; de_alt = t;
                t = hl; hl = hl_alt; hl_alt = t;
                ts += 4;
                break;
            }
            case 0xEB: { unsigned t = de; de = hl; hl = t; ts += 4; break; }  // EX DE,HL
            case 0xE3: {  // EX (SP),HL
                unsigned t = read16(mem, sp);
                write16(mem, sp, hl);
                hl = t;
                ts += 19;
                break;
            }

            // ---- 8-bit arithmetic and logical group ----
            ALU_ROW(0) ALU_ROW(1) ALU_ROW(2) ALU_ROW(3) ALU_ROW(4) ALU_ROW(5) ALU_ROW(6) ALU_ROW(7)
            case 0xC6: alu(0, a, f, next8(mem, pc)); ts += 7; break;  // ALU A,n
            case 0xCE: alu(1, a, f, next8(mem, pc)); ts += 7; break;
            case 0xD6: alu(2, a, f, next8(mem, pc)); ts += 7; break;
            case 0xDE: alu(3, a, f, next8(mem, pc)); ts += 7; break;
            case 0xE6: alu(4, a, f, next8(mem, pc)); ts += 7; break;
            case 0xEE: alu(5, a, f, next8(mem, pc)); ts += 7; break;
            case 0xF6: alu(6, a, f, next8(mem, pc)); ts += 7; break;
            case 0xFE: alu(7, a, f, next8(mem, pc)); ts += 7; break;
            INC_DEC_LD(0) INC_DEC_LD(1) INC_DEC_LD(2) INC_DEC_LD(3)
            INC_DEC_LD(4) INC_DEC_LD(5) INC_DEC_LD(7)
            case 0x34: mem[hl] = uint8_t(inc8(f, mem[hl])); ts += 11; break;  // INC (HL)
            case 0x35: mem[hl] = uint8_t(dec8(f, mem[hl])); ts += 11; break;  // DEC (HL)

            // ---- General-purpose arithmetic and CPU control ----
            case 0x27: daa(a, f); ts += 4; break;  // DAA
            case 0x2F:                             // CPL
                a ^= 0xFF;
                f = (f & (FLAGS_SZP | FLAG_C)) | (a & FLAGS_53) | FLAG_H | FLAG_N;
                ts += 4;
                break;
            case 0x37: f = (f & FLAGS_SZP) | (a & FLAGS_53) | FLAG_C; ts += 4; break;  // SCF
            case 0x3F:                                                                // CCF
                f = ((f & (FLAGS_SZP | FLAG_C)) | ((f & FLAG_C) << 4) | (a & FLAGS_53)) ^ FLAG_C;
                ts += 4;
                break;
            case 0x00: ts += 4; break;                          // NOP
            case 0x76: ts += 4 + HALT_MARK; goto slice_end;     // HALT: the trap stop
            case 0xF3: iff1 = iff2 = 0; ts += 4; break;         // DI
            case 0xFB: iff1 = iff2 = 1; ts += 4; break;         // EI

            // ---- 16-bit arithmetic group (and LD rr,nn) ----
            PAIR_OPS(0, bc) PAIR_OPS(1, de) PAIR_OPS(2, hl) PAIR_OPS(3, sp)

            // ---- Rotate and shift group (accumulator) ----
            case 0x07:  // RLCA
                a = ((a << 1) | (a >> 7)) & 0xFF;
                f = (f & FLAGS_SZP) | (a & (FLAGS_53 | FLAG_C));
                ts += 4;
                break;
            case 0x0F: {  // RRCA
                unsigned c = a & 1;
                a = (a >> 1) | (c << 7);
                f = (f & FLAGS_SZP) | (a & FLAGS_53) | c;
                ts += 4;
                break;
            }
            case 0x17: {  // RLA
                unsigned c = a >> 7;
                a = ((a << 1) | (f & FLAG_C)) & 0xFF;
                f = (f & FLAGS_SZP) | (a & FLAGS_53) | c;
                ts += 4;
                break;
            }
            case 0x1F: {  // RRA
                unsigned c = a & 1;
                a = (a >> 1) | ((f & FLAG_C) << 7);
                f = (f & FLAGS_SZP) | (a & FLAGS_53) | c;
                ts += 4;
                break;
            }

            // ---- Jump group ----
            case 0xC3: pc = next16(mem, pc); ts += 10; break;  // JP nn
            case 0xE9: pc = hl; ts += 4; break;                // JP (HL)
            case 0x18: {                                       // JR e
                unsigned e = next8(mem, pc);
                pc = displace(pc, e);
                ts += 12;
                break;
            }
            JR_COND(0) JR_COND(1) JR_COND(2) JR_COND(3)  // JR cc,e
            case 0x10: {  // DJNZ e
                unsigned e = next8(mem, pc);
                bc = (bc - 0x100) & 0xFFFF;
                if (bc >> 8) { pc = displace(pc, e); ts += 13; }
                else ts += 8;
                break;
            }

            // ---- Call and return group ----
            case 0xCD: {  // CALL nn
                unsigned nn = next16(mem, pc);
                push16(mem, sp, pc);
                pc = nn;
                ts += 17;
                break;
            }
            case 0xC9: pc = pop16(mem, sp); ts += 10; break;  // RET
            COND_FLOW(0) COND_FLOW(1) COND_FLOW(2) COND_FLOW(3)
            COND_FLOW(4) COND_FLOW(5) COND_FLOW(6) COND_FLOW(7)

            // ---- Input and output group ----
            case 0xDB: a = port_in(uint8_t(a), uint8_t(next8(mem, pc))); ts += 11; break;  // IN A,(n)
            case 0xD3: {  // OUT (n),A
                unsigned n = next8(mem, pc);
                ts += 11 + port_out(uint8_t(a), uint8_t(n), uint8_t(a));
                break;
            }

            // ---- CB: rotate, shift and bit group ----
            case 0xCB: {
                unsigned op2 = next8(mem, pc);
                ++refresh_count;
                switch (op2) {
                    CB_REGISTER(0) CB_REGISTER(1) CB_REGISTER(2) CB_REGISTER(3)
                    CB_REGISTER(4) CB_REGISTER(5) CB_REGISTER(7)
                    CB_EIGHT_HL(CB_SHIFT_HL) CB_EIGHT_HL(CB_BIT_HL)
                    CB_EIGHT_HL(CB_RES_HL) CB_EIGHT_HL(CB_SET_HL)
                }
                break;
            }

            // ---- ED: the extended group ----
            case 0xED: {
                unsigned op2 = next8(mem, pc);
                ++refresh_count;
                switch (op2) {
                    // Input and output through (C): IN r,(C) and OUT (C),r.
                    case 0x40: case 0x48: case 0x50: case 0x58:
                    case 0x60: case 0x68: case 0x70: case 0x78: {
                        unsigned v = port_in(uint8_t(bc >> 8), uint8_t(bc));
                        f = (f & FLAG_C) | sz53p(v);
                        switch ((op2 >> 3) & 7) {
                            case 0: SET_0(v); break;
                            case 1: SET_1(v); break;
                            case 2: SET_2(v); break;
                            case 3: SET_3(v); break;
                            case 4: SET_4(v); break;
                            case 5: SET_5(v); break;
                            case 6: break;  // IN (C): flags only
                            default: SET_7(v); break;
                        }
                        ts += 12;
                        break;
                    }
                    case 0x41: case 0x49: case 0x51: case 0x59:
                    case 0x61: case 0x69: case 0x71: case 0x79: {
                        unsigned v = 0;  // OUT (C),0 for row 6
                        switch ((op2 >> 3) & 7) {
                            case 0: v = GET_0; break;
                            case 1: v = GET_1; break;
                            case 2: v = GET_2; break;
                            case 3: v = GET_3; break;
                            case 4: v = GET_4; break;
                            case 5: v = GET_5; break;
                            case 6: break;
                            default: v = GET_7; break;
                        }
                        ts += 12 + port_out(uint8_t(bc >> 8), uint8_t(bc), uint8_t(v));
                        break;
                    }

                    // 16-bit arithmetic: SBC HL,rr and ADC HL,rr.
                    case 0x42: hl = sbc16(f, hl, bc); ts += 15; break;
                    case 0x52: hl = sbc16(f, hl, de); ts += 15; break;
                    case 0x62: hl = sbc16(f, hl, hl); ts += 15; break;
                    case 0x72: hl = sbc16(f, hl, sp); ts += 15; break;
                    case 0x4A: hl = adc16(f, hl, bc); ts += 15; break;
                    case 0x5A: hl = adc16(f, hl, de); ts += 15; break;
                    case 0x6A: hl = adc16(f, hl, hl); ts += 15; break;
                    case 0x7A: hl = adc16(f, hl, sp); ts += 15; break;

                    // 16-bit loads through (nn).
                    case 0x43: write16(mem, next16(mem, pc), bc); ts += 20; break;
                    case 0x53: write16(mem, next16(mem, pc), de); ts += 20; break;
                    case 0x63: write16(mem, next16(mem, pc), hl); ts += 20; break;
                    case 0x73: write16(mem, next16(mem, pc), sp); ts += 20; break;
                    case 0x4B: bc = read16(mem, next16(mem, pc)); ts += 20; break;
                    case 0x5B: de = read16(mem, next16(mem, pc)); ts += 20; break;
                    case 0x6B: hl = read16(mem, next16(mem, pc)); ts += 20; break;
                    case 0x7B: sp = read16(mem, next16(mem, pc)); ts += 20; break;

                    // NEG and its mirrors.
                    case 0x44: case 0x4C: case 0x54: case 0x5C:
                    case 0x64: case 0x6C: case 0x74: case 0x7C:
                        a = sub8(f, 0, a, 0);
                        ts += 8;
                        break;

                    // RETN, and RETI with its mirrors.
                    case 0x45: pc = pop16(mem, sp); iff1 = iff2; ts += 14; break;
                    case 0x4D: case 0x55: case 0x5D: case 0x65: case 0x6D: case 0x75: case 0x7D:
                        pc = pop16(mem, sp);
                        ts += 14;
                        break;

                    // Interrupt mode (stored only).
                    case 0x46: case 0x66: im = 0; ts += 8; break;
                    case 0x4E: case 0x56: case 0x6E: case 0x76: im = 1; ts += 8; break;
                    case 0x5E: case 0x7E: im = 2; ts += 8; break;

                    // I and R transfers.
                    case 0x47: i = a; ts += 9; break;  // LD I,A
                    case 0x4F: r = a; refresh_count = a; ts += 9; break;  // LD R,A
                    case 0x57:  // LD A,I
                        a = i;
                        f = (f & FLAG_C) | sz53(a) | (iff2 ? FLAG_PV : 0);
                        ts += 9;
                        break;
                    case 0x5F:  // LD A,R
                        r = (r & 0x80) | (refresh_count & 0x7F);
                        a = r;
                        f = (f & FLAG_C) | sz53(a) | (iff2 ? FLAG_PV : 0);
                        ts += 9;
                        break;

                    // Digit rotates.
                    case 0x67: {  // RRD
                        unsigned m = mem[hl];
                        mem[hl] = uint8_t((a << 4) | (m >> 4));
                        a = (a & 0xF0) | (m & 0x0F);
                        f = (f & FLAG_C) | sz53p(a);
                        ts += 18;
                        break;
                    }
                    case 0x6F: {  // RLD
                        unsigned m = mem[hl];
                        mem[hl] = uint8_t((m << 4) | (a & 0x0F));
                        a = (a & 0xF0) | (m >> 4);
                        f = (f & FLAG_C) | sz53p(a);
                        ts += 18;
                        break;
                    }

                    // Block transfer: LDI, LDD.
                    case 0xA0: case 0xA8: {
                        unsigned step = op2 == 0xA0 ? 1 : 0xFFFF;
                        unsigned v = mem[hl];
                        mem[de] = uint8_t(v);
                        hl = (hl + step) & 0xFFFF;
                        de = (de + step) & 0xFFFF;
                        bc = (bc - 1) & 0xFFFF;
                        f = (f & (FLAG_S | FLAG_Z | FLAG_C)) | (v & FLAGS_53) | (bc ? FLAG_PV : 0);
                        ts += 16;
                        break;
                    }
                    // LDIR, LDDR: the passes run here while the budget lasts.
                    case 0xB0: case 0xB8: {
                        unsigned step = op2 == 0xB0 ? 1 : 0xFFFF;
                        unsigned v;
                        for (;;) {
                            unsigned to = de;
                            v = mem[hl];
                            mem[to] = uint8_t(v);
                            hl = (hl + step) & 0xFFFF;
                            de = (de + step) & 0xFFFF;
                            bc = (bc - 1) & 0xFFFF;
                            if (bc == 0) { ts += 16; break; }
                            ts += 21;
                            pc = (pc - 2) & 0xFFFF;
                            // Stop here when the slice is spent or the pass overwrote the
                            // instruction; otherwise run the next pass (its two fetches).
                            if (ts > 0 || ((to - pc) & 0xFFFF) < 2) break;
                            pc = (pc + 2) & 0xFFFF;
                            refresh_count += 2;
                        }
                        f = (f & (FLAG_S | FLAG_Z | FLAG_C)) | (v & FLAGS_53) | (bc ? FLAG_PV : 0);
                        break;
                    }

                    // Block compare: CPI, CPD.
                    case 0xA1: case 0xA9: {
                        unsigned step = op2 == 0xA1 ? 1 : 0xFFFF;
                        unsigned v = mem[hl];
                        unsigned d = (a - v) & 0xFF;
                        hl = (hl + step) & 0xFFFF;
                        bc = (bc - 1) & 0xFFFF;
                        f = (f & FLAG_C) | sz53(d) | ((a ^ v ^ d) & FLAG_H) | FLAG_N |
                            (bc ? FLAG_PV : 0);
                        ts += 16;
                        break;
                    }
                    // CPIR, CPDR: repeat while bytes remain and no match.
                    case 0xB1: case 0xB9: {
                        unsigned step = op2 == 0xB1 ? 1 : 0xFFFF;
                        unsigned v, d;
                        for (;;) {
                            v = mem[hl];
                            d = (a - v) & 0xFF;
                            hl = (hl + step) & 0xFFFF;
                            bc = (bc - 1) & 0xFFFF;
                            if (bc == 0 || d == 0) { ts += 16; break; }
                            ts += 21;
                            if (ts > 0) { pc = (pc - 2) & 0xFFFF; break; }
                            refresh_count += 2;
                        }
                        f = (f & FLAG_C) | sz53(d) | ((a ^ v ^ d) & FLAG_H) | FLAG_N |
                            (bc ? FLAG_PV : 0);
                        break;
                    }

                    // Block input: INI, IND, INIR, INDR.
                    case 0xA2: case 0xAA: case 0xB2: case 0xBA: {
                        unsigned step = (op2 & 0x08) ? 0xFFFF : 1;
                        bool repeat = op2 & 0x10;
                        for (;;) {
                            unsigned to = hl;
                            mem[to] = port_in(uint8_t(bc >> 8), uint8_t(bc));
                            hl = (hl + step) & 0xFFFF;
                            bc = (bc - 0x100) & 0xFFFF;
                            if (!repeat || (bc >> 8) == 0) { ts += 16; break; }
                            ts += 21;
                            pc = (pc - 2) & 0xFFFF;
                            if (ts > 0 || ((to - pc) & 0xFFFF) < 2) break;
                            pc = (pc + 2) & 0xFFFF;
                            refresh_count += 2;
                        }
                        unsigned b = bc >> 8;
                        unsigned pv = ((bc & 0xFF) ^ parity_table[b]) & FLAG_PV;
                        f = sz53(b) | FLAG_N | ((op2 & 0x08) ? pv ^ FLAG_PV : pv);
                        break;
                    }

                    // Block output: OUTI, OUTD, OTIR, OTDR.
                    case 0xA3: case 0xAB: case 0xB3: case 0xBB: {
                        unsigned step = (op2 & 0x08) ? 0xFFFF : 1;
                        bool repeat = op2 & 0x10;
                        for (;;) {
                            ts += port_out(uint8_t(bc >> 8), uint8_t(bc), mem[hl]);
                            hl = (hl + step) & 0xFFFF;
                            bc = (bc - 0x100) & 0xFFFF;
                            if (!repeat || (bc >> 8) == 0) { ts += 16; break; }
                            ts += 21;
                            if (ts > 0) { pc = (pc - 2) & 0xFFFF; break; }
                            refresh_count += 2;
                        }
                        f = (f & FLAG_C) | sz53(bc >> 8) | FLAG_H | FLAG_N;
                        break;
                    }

                    default: ts += 8; break;  // undefined: an 8 T-state no-operation
                }
                break;
            }

            // ---- DD/FD: the index registers in place of HL ----
            case 0xDD: case 0xFD: {
                unsigned prefix = op;
                op = uint8_t(next8(mem, pc));
                ++refresh_count;
                while (op == 0xDD || op == 0xFD) {  // the last of several prefixes decides
                    ts += 4;
                    prefix = op;
                    op = uint8_t(next8(mem, pc));
                    ++refresh_count;
                }
                unsigned xy = prefix == 0xDD ? ix : iy;
                switch (op) {
                    case 0x09: xy = add16(f, xy, bc); ts += 15; break;  // ADD IX,rr
                    case 0x19: xy = add16(f, xy, de); ts += 15; break;
                    case 0x29: xy = add16(f, xy, xy); ts += 15; break;
                    case 0x39: xy = add16(f, xy, sp); ts += 15; break;
                    case 0x21: xy = next16(mem, pc); ts += 14; break;                    // LD IX,nn
                    case 0x22: write16(mem, next16(mem, pc), xy); ts += 20; break;       // LD (nn),IX
                    case 0x2A: xy = read16(mem, next16(mem, pc)); ts += 20; break;       // LD IX,(nn)
                    case 0x23: xy = (xy + 1) & 0xFFFF; ts += 10; break;                  // INC IX
                    case 0x2B: xy = (xy - 1) & 0xFFFF; ts += 10; break;                  // DEC IX
                    case 0x24: XSET_4(inc8(f, XGET_4)); ts += 8; break;                  // INC IXH
                    case 0x25: XSET_4(dec8(f, XGET_4)); ts += 8; break;                  // DEC IXH
                    case 0x26: XSET_4(next8(mem, pc)); ts += 11; break;                  // LD IXH,n
                    case 0x2C: XSET_5(inc8(f, XGET_5)); ts += 8; break;                  // INC IXL
                    case 0x2D: XSET_5(dec8(f, XGET_5)); ts += 8; break;                  // DEC IXL
                    case 0x2E: XSET_5(next8(mem, pc)); ts += 11; break;                  // LD IXL,n
                    case 0x34: {                                                         // INC (IX+d)
                        unsigned addr = displace(xy, next8(mem, pc));
                        mem[addr] = uint8_t(inc8(f, mem[addr]));
                        ts += 23;
                        break;
                    }
                    case 0x35: {                                                         // DEC (IX+d)
                        unsigned addr = displace(xy, next8(mem, pc));
                        mem[addr] = uint8_t(dec8(f, mem[addr]));
                        ts += 23;
                        break;
                    }
                    case 0x36: {                                                         // LD (IX+d),n
                        unsigned addr = displace(xy, next8(mem, pc));
                        mem[addr] = uint8_t(next8(mem, pc));
                        ts += 19;
                        break;
                    }
                    XLD_TO(0) XLD_TO(1) XLD_TO(2) XLD_TO(3) XLD_TO(7)
                    XLD_HALF(4) XLD_HALF(5)
                    case 0x70: case 0x71: case 0x72: case 0x73:                          // LD (IX+d),r
                    case 0x74: case 0x75: case 0x77: {
                        unsigned addr = displace(xy, next8(mem, pc));
                        unsigned v;
                        switch (op & 7) {
                            case 0: v = GET_0; break;
                            case 1: v = GET_1; break;
                            case 2: v = GET_2; break;
                            case 3: v = GET_3; break;
                            case 4: v = GET_4; break;
                            case 5: v = GET_5; break;
                            default: v = GET_7; break;
                        }
                        mem[addr] = uint8_t(v);
                        ts += 19;
                        break;
                    }
                    XALU(0) XALU(1) XALU(2) XALU(3) XALU(4) XALU(5) XALU(6) XALU(7)
                    case 0xE1: xy = pop16(mem, sp); ts += 14; break;  // POP IX
                    case 0xE5: push16(mem, sp, xy); ts += 15; break;  // PUSH IX
                    case 0xE3: {                                      // EX (SP),IX
                        unsigned t = read16(mem, sp);
                        write16(mem, sp, xy);
                        xy = t;
                        ts += 23;
                        break;
                    }
                    case 0xE9: pc = xy; ts += 8; break;   // JP (IX)
                    case 0xF9: sp = xy; ts += 10; break;  // LD SP,IX

                    // DDCB/FDCB: prefix, CB, d, operation on (IX+d); neither d nor the
                    // operation byte is a counted fetch.
                    case 0xCB: {
                        unsigned addr = displace(xy, next8(mem, pc));
                        unsigned op2 = next8(mem, pc);
                        unsigned y = (op2 >> 3) & 7;
                        unsigned v = mem[addr];
                        switch (op2 >> 6) {
                            case 0: v = shift(y, f, v); mem[addr] = uint8_t(v); ts += 23; break;
                            case 1: bit(f, y, v); ts += 20; break;
                            case 2: v &= ~(1u << y); mem[addr] = uint8_t(v); ts += 23; break;
                            default: v |= 1u << y; mem[addr] = uint8_t(v); ts += 23; break;
                        }
                        switch (op2 & 7) {  // the undocumented copy into a register
                            case 0: SET_0(v); break;
                            case 1: SET_1(v); break;
                            case 2: SET_2(v); break;
                            case 3: SET_3(v); break;
                            case 4: SET_4(v); break;
                            case 5: SET_5(v); break;
                            case 6: break;
                            default: SET_7(v); break;
                        }
                        break;
                    }

                    // Everything else ignores the prefix, which cost 4 T-states.
                    default: ts += 4; goto dispatch;
                }
                if (prefix == 0xDD) ix = xy;
                else iy = xy;
                break;
            }
        }
    }
slice_end:

    state->a = uint8_t(a);
    state->f = uint8_t(f);
    state->b = uint8_t(bc >> 8);
    state->c = uint8_t(bc);
    state->d = uint8_t(de >> 8);
    state->e = uint8_t(de);
    state->h = uint8_t(hl >> 8);
    state->l = uint8_t(hl);
    state->a_alt = uint8_t(a_alt);
    state->f_alt = uint8_t(f_alt);
    state->b_alt = uint8_t(bc_alt >> 8);
    state->c_alt = uint8_t(bc_alt);
    state->d_alt = uint8_t(de_alt >> 8);
    state->e_alt = uint8_t(de_alt);
    state->h_alt = uint8_t(hl_alt >> 8);
    state->l_alt = uint8_t(hl_alt);
    state->r = uint8_t(r);
    state->i = uint8_t(i);
    state->iff1 = uint8_t(iff1);
    state->iff2 = uint8_t(iff2);
    state->im = uint8_t(im);
    state->pc = uint16_t(pc);
    state->ix = uint16_t(ix);
    state->iy = uint16_t(iy);
    state->sp = uint16_t(sp);
    state->tstates = uint32_t(ts + budget);
}
