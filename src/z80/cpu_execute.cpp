// The Z80 instruction interpreter, counted in T-states.
//
// What it models: every opcode of the unprefixed, CB, ED, DD/FD and DDCB/FDCB groups with
// the documented flags, the undocumented opcodes (SLL, the IXH/IXL/IYH/IYL forms, the DDCB
// register copies, the ED mirrors) and the Zilog manual's T-state counts. Bits 5 and 3 of F
// follow this core's flag rules (flags.h): copies of the result, of A or of the byte an
// instruction moves or tests. That is the chip's behaviour for most instructions, not for
// BIT n,(HL), LDI/LDD and CPI/CPD, where the chip takes them from internal values (MEMPTR,
// A plus the byte) that this core does not keep.
//
// A slice runs instructions until its budget is spent: the budget is tested after each
// instruction, and a DD/FD prefix always runs together with its instruction.
//
// What it does not model: interrupts (IFF1/IFF2/IM/I are stored and read back, nothing
// ever interrupts), devices (ports read 0xFF, writes vanish), and memory timing or
// contention. The refresh register's low 7 bits count opcode fetches (two per CB and ED
// instruction, one per prefix; DDCB counts two in all) on top of the R loaded by LD R,A,
// and the count carries from one slice to the next (the record's `refresh`), so LD A,R
// reads every fetch since, whatever calls ended slices in between. Bit 7 is set at the
// start of every slice, then as LD R,A leaves it.
//
// HALT does not wait: it costs its 4 T-states, leaves PC after the HALT and ends the slice
// with SliceEnd::HALT, so the supervisor can serve the trap at PC.
//
// A repeating block instruction (LDIR, CPIR, INIR, OTIR and the decrementing forms) runs
// its passes in a loop inside its case while the budget lasts; each pass costs its own
// fetches and T-states exactly as if PC had been set back and the instruction refetched,
// and the loop falls back to a real refetch when a pass overwrites the instruction itself.
//
// Dispatch: every unprefixed opcode has its own handler label op_0xNN. A handler ends by
// jumping to the dispatch site of its family (NEXT), which tests the budget, fetches the
// next opcode and jumps to its handler. Each family (a row of LD r,r', an ALU operation,
// the INC/DEC/LD n of one register, one condition's jumps, calls and returns, a chapter of
// single instructions) has its own site, so the host's branch predictor can tell from
// where it jumps what came before; one shared switch mispredicts on almost every change.
// The CB, ED and DD/FD groups decode their second byte with an inner switch.
#include <cstdint>

#include "z80/flags.h"
#include "z80/z80.h"

// GCC merges the identical tails of handlers (a row of ALU operations shares one body
// after its operand fetch), which puts an extra jump into every instruction; each handler
// is worth its own copy.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-crossjumping", "no-tree-tail-merge")
#endif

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

// ---- Dispatch ----
#define OP(n) op_##n:
#define GO(n) case n: goto op_##n;
#define GO_ROW(h)                                                                               \
    GO(h##0) GO(h##1) GO(h##2) GO(h##3) GO(h##4) GO(h##5) GO(h##6) GO(h##7) GO(h##8)            \
    GO(h##9) GO(h##A) GO(h##B) GO(h##C) GO(h##D) GO(h##E) GO(h##F)
// Jump to the handler of `op`.
#define DISPATCH                                                                                \
    switch (op) {                                                                               \
        GO_ROW(0x0) GO_ROW(0x1) GO_ROW(0x2) GO_ROW(0x3) GO_ROW(0x4) GO_ROW(0x5)                 \
        GO_ROW(0x6) GO_ROW(0x7) GO_ROW(0x8) GO_ROW(0x9) GO_ROW(0xA) GO_ROW(0xB)                 \
        GO_ROW(0xC) GO_ROW(0xD) GO_ROW(0xE) GO_ROW(0xF)                                         \
    }
// A dispatch site: stop when the budget is spent, else fetch and jump to the next handler.
// Each family of handlers ends at its own site, so that the host's branch predictor sees
// from where it jumps which kind of instruction came before.
#define SITE_CODE                                                                               \
    if (ts > 0) goto slice_end;                                                                 \
    op = uint8_t(next8(mem, pc));                                                               \
    ++refresh_count;                                                                            \
    DISPATCH
#if defined(__clang__)
// Clang needs minutes for one switch per family (the fuzzing build uses it), so there all
// families share one site.
#define SITE(k) next_##k: goto next_shared;
#define SHARED_SITE next_shared: SITE_CODE
#else
#define SITE(k) next_##k: SITE_CODE
#define SHARED_SITE
#endif
#define NEXT(k) goto next_##k

// ---- Handler families (opcodes listed, fields as the Zilog tables give them) ----

// One row y of LD r,r' (40-7F without row 6): LD r,r' 4, LD r,(HL) 7.
#define LD_ROW(Y, O0, O1, O2, O3, O4, O5, O6, O7)                                               \
    OP(O0) SET_##Y(GET_0); ts += 4; NEXT(ld##Y);                                                \
    OP(O1) SET_##Y(GET_1); ts += 4; NEXT(ld##Y);                                                \
    OP(O2) SET_##Y(GET_2); ts += 4; NEXT(ld##Y);                                                \
    OP(O3) SET_##Y(GET_3); ts += 4; NEXT(ld##Y);                                                \
    OP(O4) SET_##Y(GET_4); ts += 4; NEXT(ld##Y);                                                \
    OP(O5) SET_##Y(GET_5); ts += 4; NEXT(ld##Y);                                                \
    OP(O6) SET_##Y(mem[hl]); ts += 7; NEXT(ld##Y);                                              \
    OP(O7) SET_##Y(GET_7); ts += 4; NEXT(ld##Y);                                                \
    SITE(ld##Y)

// One ALU operation y on every operand (80-BF): A,r 4, A,(HL) 7.
#define ALU_ROW(Y, O0, O1, O2, O3, O4, O5, O6, O7)                                              \
    OP(O0) alu(Y, a, f, GET_0); ts += 4; NEXT(alu##Y);                                          \
    OP(O1) alu(Y, a, f, GET_1); ts += 4; NEXT(alu##Y);                                          \
    OP(O2) alu(Y, a, f, GET_2); ts += 4; NEXT(alu##Y);                                          \
    OP(O3) alu(Y, a, f, GET_3); ts += 4; NEXT(alu##Y);                                          \
    OP(O4) alu(Y, a, f, GET_4); ts += 4; NEXT(alu##Y);                                          \
    OP(O5) alu(Y, a, f, GET_5); ts += 4; NEXT(alu##Y);                                          \
    OP(O6) alu(Y, a, f, mem[hl]); ts += 7; NEXT(alu##Y);                                        \
    OP(O7) alu(Y, a, f, GET_7); ts += 4; NEXT(alu##Y);                                          \
    SITE(alu##Y)

// INC r, DEC r, LD r,n of register y: 4, 4, 7.
#define INC_DEC_LD(Y, OINC, ODEC, OLD)                                                          \
    OP(OINC) SET_##Y(inc8(f, GET_##Y)); ts += 4; NEXT(idl##Y);                                  \
    OP(ODEC) SET_##Y(dec8(f, GET_##Y)); ts += 4; NEXT(idl##Y);                                  \
    OP(OLD) SET_##Y(next8(mem, pc)); ts += 7; NEXT(idl##Y);                                     \
    SITE(idl##Y)

// LD rr,nn 10, INC rr 6, ADD HL,rr 11, DEC rr 6 of pair rr.
#define PAIR_OPS(RR, OLD, OINC, OADD, ODEC)                                                     \
    OP(OLD) RR = next16(mem, pc); ts += 10; NEXT(pair_##RR);                                    \
    OP(OINC) RR = (RR + 1) & 0xFFFF; ts += 6; NEXT(pair_##RR);                                  \
    OP(OADD) hl = add16(f, hl, RR); ts += 11; NEXT(pair_##RR);                                  \
    OP(ODEC) RR = (RR - 1) & 0xFFFF; ts += 6; NEXT(pair_##RR);                                  \
    SITE(pair_##RR)

// RET cc 11/5, JP cc,nn 10, CALL cc,nn 17/10 of condition y, and RST 8y 11.
#define COND_FLOW(Y, ORET, OJP, OCALL, ORST)                                                    \
    OP(ORET)                                                                                    \
    if (condition(Y, f)) { pc = pop16(mem, sp); ts += 11; } else ts += 5;                       \
    NEXT(flow##Y);                                                                              \
    OP(OJP) {                                                                                   \
        unsigned nn = next16(mem, pc);                                                          \
        if (condition(Y, f)) pc = nn;                                                           \
        ts += 10;                                                                               \
        NEXT(flow##Y);                                                                          \
    }                                                                                           \
    OP(OCALL) {                                                                                 \
        unsigned nn = next16(mem, pc);                                                          \
        if (condition(Y, f)) { push16(mem, sp, pc); pc = nn; ts += 17; }                        \
        else ts += 10;                                                                          \
        NEXT(flow##Y);                                                                          \
    }                                                                                           \
    OP(ORST) push16(mem, sp, pc); pc = 8 * Y; ts += 11; NEXT(flow##Y);                          \
    SITE(flow##Y)

// JR cc,e of condition cc = NZ, Z, NC, C: 12 taken, 7 not.
#define JR_COND(CC, O)                                                                          \
    OP(O) {                                                                                     \
        unsigned e = next8(mem, pc);                                                            \
        if (condition(CC, f)) { pc = displace(pc, e); ts += 12; } else ts += 7;                 \
        NEXT(jr##CC);                                                                           \
    }                                                                                           \
    SITE(jr##CC)

// CB group, one operand z: the 32 operations on register z (8 T-states each).
#define CB_SHIFT(Z, Y) case 8 * Y + Z: SET_##Z(shift(Y, f, GET_##Z)); ts += 8; break;
#define CB_BIT(Z, Y) case 0x40 + 8 * Y + Z: bit(f, Y, GET_##Z); ts += 8; break;
#define CB_RES(Z, Y) case 0x80 + 8 * Y + Z: SET_##Z(GET_##Z & (0xFFu ^ (1u << Y))); ts += 8; break;
#define CB_SET(Z, Y) case 0xC0 + 8 * Y + Z: SET_##Z(GET_##Z | (1u << Y)); ts += 8; break;
#define CB_EIGHT(FORM, Z) \
    FORM(Z, 0) FORM(Z, 1) FORM(Z, 2) FORM(Z, 3) FORM(Z, 4) FORM(Z, 5) FORM(Z, 6) FORM(Z, 7)
#define CB_REGISTER(Z)                                                                          \
    CB_EIGHT(CB_SHIFT, Z) CB_EIGHT(CB_BIT, Z) CB_EIGHT(CB_RES, Z) CB_EIGHT(CB_SET, Z)
// ... and the 32 on the byte at HL: 15 T-states, BIT 12.
#define CB_SHIFT_HL(Y) case 8 * Y + 6: mem[hl] = uint8_t(shift(Y, f, mem[hl])); ts += 15; break;
#define CB_BIT_HL(Y) case 0x46 + 8 * Y: bit(f, Y, mem[hl]); ts += 12; break;
#define CB_RES_HL(Y) case 0x86 + 8 * Y: mem[hl] = uint8_t(mem[hl] & ~(1u << Y)); ts += 15; break;
#define CB_SET_HL(Y) case 0xC6 + 8 * Y: mem[hl] = uint8_t(mem[hl] | (1u << Y)); ts += 15; break;
#define CB_EIGHT_HL(FORM) FORM(0) FORM(1) FORM(2) FORM(3) FORM(4) FORM(5) FORM(6) FORM(7)

// Index group rows under DD/FD (T-states include the prefix's 4).
// LD r,IXH / LD r,IXL / LD r,(IX+d) for r = B, C, D, E, A (the real register).
#define XLD_TO(Y)                                                                               \
    case 0x44 + 8 * Y: SET_##Y(xy >> 8); ts += 8; break;                                        \
    case 0x45 + 8 * Y: SET_##Y(xy & 0xFF); ts += 8; break;                                      \
    case 0x46 + 8 * Y: SET_##Y(mem[displace(xy, next8(mem, pc))]); ts += 19; break;
// LD IXH,r / LD IXL,r (row 4 or 5, H and L meaning the halves), and LD H/L,(IX+d).
#define XLD_HALF(Y)                                                                             \
    case 0x40 + 8 * Y + 0: XSET_##Y(XGET_0); ts += 8; break;                                    \
    case 0x40 + 8 * Y + 1: XSET_##Y(XGET_1); ts += 8; break;                                    \
    case 0x40 + 8 * Y + 2: XSET_##Y(XGET_2); ts += 8; break;                                    \
    case 0x40 + 8 * Y + 3: XSET_##Y(XGET_3); ts += 8; break;                                    \
    case 0x40 + 8 * Y + 4: XSET_##Y(XGET_4); ts += 8; break;                                    \
    case 0x40 + 8 * Y + 5: XSET_##Y(XGET_5); ts += 8; break;                                    \
    case 0x40 + 8 * Y + 6: SET_##Y(mem[displace(xy, next8(mem, pc))]); ts += 19; break;         \
    case 0x40 + 8 * Y + 7: XSET_##Y(XGET_7); ts += 8; break;
// ALU A,IXH / A,IXL / A,(IX+d).
#define XALU(Y)                                                                                 \
    case 0x84 + 8 * Y: alu(Y, a, f, xy >> 8); ts += 8; break;                                   \
    case 0x85 + 8 * Y: alu(Y, a, f, xy & 0xFF); ts += 8; break;                                 \
    case 0x86 + 8 * Y: alu(Y, a, f, mem[displace(xy, next8(mem, pc))]); ts += 19; break;

SliceEnd cpu_execute(CpuState* state) {
    // The record is needed again only when the slice ends: its address waits in memory,
    // so that the host registers are left to the Z80 registers while the slice runs.
    CpuState* volatile record = state;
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
    unsigned r = state->r | 0x80u;            // working R: its bit 7 is what counts
    unsigned refresh_count = state->refresh;    // opcode fetches: bits 0-6 of R
    // T-states spent minus the budget: the slice goes on while this is not above 0, so the
    // bookkeeping per instruction is one add and one sign test. It starts at or below 0,
    // so every slice runs at least one instruction.
    int64_t ts = -int64_t(state->budget);
    // In memory like the record's address, so that the handlers keep every host register:
    // only HALT writes it.
    volatile SliceEnd end = SliceEnd::BUDGET_SPENT;
    uint8_t op;
    goto next_load8;  // the first fetch

    // ---- 8-bit load group ----
    LD_ROW(0, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47)  // LD B,r
    LD_ROW(1, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F)  // LD C,r
    LD_ROW(2, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57)  // LD D,r
    LD_ROW(3, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F)  // LD E,r
    LD_ROW(4, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67)  // LD H,r
    LD_ROW(5, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F)  // LD L,r
    LD_ROW(7, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F)  // LD A,r
    OP(0x70) mem[hl] = uint8_t(GET_0); ts += 7; NEXT(load8);  // LD (HL),r
    OP(0x71) mem[hl] = uint8_t(GET_1); ts += 7; NEXT(load8);
    OP(0x72) mem[hl] = uint8_t(GET_2); ts += 7; NEXT(load8);
    OP(0x73) mem[hl] = uint8_t(GET_3); ts += 7; NEXT(load8);
    OP(0x74) mem[hl] = uint8_t(GET_4); ts += 7; NEXT(load8);
    OP(0x75) mem[hl] = uint8_t(GET_5); ts += 7; NEXT(load8);
    OP(0x77) mem[hl] = uint8_t(a); ts += 7; NEXT(load8);
    OP(0x36) mem[hl] = uint8_t(next8(mem, pc)); ts += 10; NEXT(load8);  // LD (HL),n
    OP(0x0A) a = mem[bc]; ts += 7; NEXT(load8);                         // LD A,(BC)
    OP(0x1A) a = mem[de]; ts += 7; NEXT(load8);                         // LD A,(DE)
    OP(0x02) mem[bc] = uint8_t(a); ts += 7; NEXT(load8);                // LD (BC),A
    OP(0x12) mem[de] = uint8_t(a); ts += 7; NEXT(load8);                // LD (DE),A
    OP(0x3A) a = mem[next16(mem, pc)]; ts += 13; NEXT(load8);           // LD A,(nn)
    OP(0x32) mem[next16(mem, pc)] = uint8_t(a); ts += 13; NEXT(load8);  // LD (nn),A
    SITE(load8)

    // ---- 16-bit load group ----
    OP(0x2A) hl = read16(mem, next16(mem, pc)); ts += 16; NEXT(load16);  // LD HL,(nn)
    OP(0x22) write16(mem, next16(mem, pc), hl); ts += 16; NEXT(load16);  // LD (nn),HL
    OP(0xF9) sp = hl; ts += 6; NEXT(load16);                             // LD SP,HL
    OP(0xC5) push16(mem, sp, bc); ts += 11; NEXT(load16);                // PUSH qq
    OP(0xD5) push16(mem, sp, de); ts += 11; NEXT(load16);
    OP(0xE5) push16(mem, sp, hl); ts += 11; NEXT(load16);
    OP(0xF5) push16(mem, sp, (a << 8) | f); ts += 11; NEXT(load16);
    OP(0xC1) bc = pop16(mem, sp); ts += 10; NEXT(load16);                // POP qq
    OP(0xD1) de = pop16(mem, sp); ts += 10; NEXT(load16);
    OP(0xE1) hl = pop16(mem, sp); ts += 10; NEXT(load16);
    OP(0xF1) {
        unsigned v = pop16(mem, sp);
        a = v >> 8;
        f = v & 0xFF;
        ts += 10;
        NEXT(load16);
    }
    SITE(load16)

    // ---- Exchange group ----
    OP(0x08) {  // EX AF,AF'
        unsigned t = a; a = a_alt; a_alt = t;
        t = f; f = f_alt; f_alt = t;
        ts += 4;
        NEXT(exchange);
    }
    OP(0xD9) {  // EXX
        unsigned t = bc; bc = bc_alt; bc_alt = t;
        t = de; de = de_alt; de_alt = t;
        t = hl; hl = hl_alt; hl_alt = t;
        ts += 4;
        NEXT(exchange);
    }
    OP(0xEB) { unsigned t = de; de = hl; hl = t; ts += 4; NEXT(exchange); }  // EX DE,HL
    OP(0xE3) {  // EX (SP),HL
        unsigned t = read16(mem, sp);
        write16(mem, sp, hl);
        hl = t;
        ts += 19;
        NEXT(exchange);
    }
    SITE(exchange)

    // ---- 8-bit arithmetic and logical group ----
    ALU_ROW(0, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87)  // ADD A,r
    ALU_ROW(1, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F)  // ADC A,r
    ALU_ROW(2, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97)  // SUB r
    ALU_ROW(3, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F)  // SBC A,r
    ALU_ROW(4, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7)  // AND r
    ALU_ROW(5, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF)  // XOR r
    ALU_ROW(6, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7)  // OR r
    ALU_ROW(7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF)  // CP r
    OP(0xC6) alu(0, a, f, next8(mem, pc)); ts += 7; NEXT(arith8);  // ALU A,n
    OP(0xCE) alu(1, a, f, next8(mem, pc)); ts += 7; NEXT(arith8);
    OP(0xD6) alu(2, a, f, next8(mem, pc)); ts += 7; NEXT(arith8);
    OP(0xDE) alu(3, a, f, next8(mem, pc)); ts += 7; NEXT(arith8);
    OP(0xE6) alu(4, a, f, next8(mem, pc)); ts += 7; NEXT(arith8);
    OP(0xEE) alu(5, a, f, next8(mem, pc)); ts += 7; NEXT(arith8);
    OP(0xF6) alu(6, a, f, next8(mem, pc)); ts += 7; NEXT(arith8);
    OP(0xFE) alu(7, a, f, next8(mem, pc)); ts += 7; NEXT(arith8);
    INC_DEC_LD(0, 0x04, 0x05, 0x06)  // INC B, DEC B, LD B,n
    INC_DEC_LD(1, 0x0C, 0x0D, 0x0E)  // C
    INC_DEC_LD(2, 0x14, 0x15, 0x16)  // D
    INC_DEC_LD(3, 0x1C, 0x1D, 0x1E)  // E
    INC_DEC_LD(4, 0x24, 0x25, 0x26)  // H
    INC_DEC_LD(5, 0x2C, 0x2D, 0x2E)  // L
    INC_DEC_LD(7, 0x3C, 0x3D, 0x3E)  // A
    OP(0x34) mem[hl] = uint8_t(inc8(f, mem[hl])); ts += 11; NEXT(arith8);  // INC (HL)
    OP(0x35) mem[hl] = uint8_t(dec8(f, mem[hl])); ts += 11; NEXT(arith8);  // DEC (HL)
    SITE(arith8)

    // ---- General-purpose arithmetic and CPU control ----
    OP(0x27) daa(a, f); ts += 4; NEXT(control);  // DAA
    OP(0x2F)                            // CPL
    a ^= 0xFF;
    f = (f & (FLAGS_SZP | FLAG_C)) | (a & FLAGS_53) | FLAG_H | FLAG_N;
    ts += 4;
    NEXT(control);
    OP(0x37) f = (f & FLAGS_SZP) | (a & FLAGS_53) | FLAG_C; ts += 4; NEXT(control);  // SCF
    OP(0x3F)                                                               // CCF
    f = ((f & (FLAGS_SZP | FLAG_C)) | ((f & FLAG_C) << 4) | (a & FLAGS_53)) ^ FLAG_C;
    ts += 4;
    NEXT(control);
    OP(0x00) ts += 4; NEXT(control);                           // NOP
    OP(0x76) ts += 4; end = SliceEnd::HALT; goto slice_end;  // HALT: the trap stop
    OP(0xF3) iff1 = iff2 = 0; ts += 4; NEXT(control);          // DI
    OP(0xFB) iff1 = iff2 = 1; ts += 4; NEXT(control);          // EI
    SITE(control)

    // ---- 16-bit arithmetic group (with LD rr,nn) ----
    PAIR_OPS(bc, 0x01, 0x03, 0x09, 0x0B)
    PAIR_OPS(de, 0x11, 0x13, 0x19, 0x1B)
    PAIR_OPS(hl, 0x21, 0x23, 0x29, 0x2B)
    PAIR_OPS(sp, 0x31, 0x33, 0x39, 0x3B)

    // ---- Rotate and shift group (accumulator) ----
    OP(0x07)  // RLCA
    a = ((a << 1) | (a >> 7)) & 0xFF;
    f = (f & FLAGS_SZP) | (a & (FLAGS_53 | FLAG_C));
    ts += 4;
    NEXT(rotate);
    OP(0x0F) {  // RRCA
        unsigned c = a & 1;
        a = (a >> 1) | (c << 7);
        f = (f & FLAGS_SZP) | (a & FLAGS_53) | c;
        ts += 4;
        NEXT(rotate);
    }
    OP(0x17) {  // RLA
        unsigned c = a >> 7;
        a = ((a << 1) | (f & FLAG_C)) & 0xFF;
        f = (f & FLAGS_SZP) | (a & FLAGS_53) | c;
        ts += 4;
        NEXT(rotate);
    }
    OP(0x1F) {  // RRA
        unsigned c = a & 1;
        a = (a >> 1) | ((f & FLAG_C) << 7);
        f = (f & FLAGS_SZP) | (a & FLAGS_53) | c;
        ts += 4;
        NEXT(rotate);
    }
    SITE(rotate)

    // ---- Jump group ----
    OP(0xC3) pc = next16(mem, pc); ts += 10; NEXT(jump);  // JP nn
    OP(0xE9) pc = hl; ts += 4; NEXT(jump);                // JP (HL)
    OP(0x18) {                                      // JR e
        unsigned e = next8(mem, pc);
        pc = displace(pc, e);
        ts += 12;
        NEXT(jump);
    }
    JR_COND(0, 0x20) JR_COND(1, 0x28) JR_COND(2, 0x30) JR_COND(3, 0x38)  // JR cc,e
    OP(0x10) {  // DJNZ e
        unsigned e = next8(mem, pc);
        bc = (bc - 0x100) & 0xFFFF;
        if (bc >> 8) { pc = displace(pc, e); ts += 13; }
        else ts += 8;
        NEXT(jump);
    }
    SITE(jump)

    // ---- Call and return group ----
    OP(0xCD) {  // CALL nn
        unsigned nn = next16(mem, pc);
        push16(mem, sp, pc);
        pc = nn;
        ts += 17;
        NEXT(call);
    }
    OP(0xC9) pc = pop16(mem, sp); ts += 10; NEXT(call);  // RET
    COND_FLOW(0, 0xC0, 0xC2, 0xC4, 0xC7)  // NZ, RST 00
    COND_FLOW(1, 0xC8, 0xCA, 0xCC, 0xCF)  // Z, RST 08
    COND_FLOW(2, 0xD0, 0xD2, 0xD4, 0xD7)  // NC, RST 10
    COND_FLOW(3, 0xD8, 0xDA, 0xDC, 0xDF)  // C, RST 18
    COND_FLOW(4, 0xE0, 0xE2, 0xE4, 0xE7)  // PO, RST 20
    COND_FLOW(5, 0xE8, 0xEA, 0xEC, 0xEF)  // PE, RST 28
    COND_FLOW(6, 0xF0, 0xF2, 0xF4, 0xF7)  // P, RST 30
    COND_FLOW(7, 0xF8, 0xFA, 0xFC, 0xFF)  // M, RST 38
    SITE(call)

    // ---- Input and output group ----
    OP(0xDB) a = port_in(uint8_t(a), uint8_t(next8(mem, pc))); ts += 11; NEXT(io);  // IN A,(n)
    OP(0xD3) {  // OUT (n),A
        unsigned n = next8(mem, pc);
        ts += 11 + port_out(uint8_t(a), uint8_t(n), uint8_t(a));
        NEXT(io);
    }
    SITE(io)

    // ---- CB: rotate, shift and bit group ----
    OP(0xCB) {
        unsigned op2 = next8(mem, pc);
        ++refresh_count;
        switch (op2) {
            CB_REGISTER(0) CB_REGISTER(1) CB_REGISTER(2) CB_REGISTER(3)
            CB_REGISTER(4) CB_REGISTER(5) CB_REGISTER(7)
            CB_EIGHT_HL(CB_SHIFT_HL) CB_EIGHT_HL(CB_BIT_HL)
            CB_EIGHT_HL(CB_RES_HL) CB_EIGHT_HL(CB_SET_HL)
        }
        NEXT(cb);
    }
    SITE(cb)

    // ---- ED: the extended group ----
    OP(0xED) {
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
        NEXT(ed);
    }
    SITE(ed)

    // ---- DD/FD: the index registers in place of HL ----
    OP(0xDD) OP(0xFD) {
        unsigned prefix = op;
        op = uint8_t(next8(mem, pc));
        ++refresh_count;
        while (op == 0xDD || op == 0xFD) {  // the last of several prefixes decides
            ts += 4;
            // The instruction began with ts <= 0, so past 4 * 65536 the chain is longer
            // than the memory: it never ends. Then the slice ends before the next prefix
            // (the earlier ones changed nothing but time and R), so that the supervisor
            // keeps control of a runaway program.
            if (ts > 4 * 65536) {
                pc = (pc - 1) & 0xFFFF;
                --refresh_count;
                goto slice_end;
            }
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
            default: ts += 4; DISPATCH
        }
        if (prefix == 0xDD) ix = xy;
        else iy = xy;
        NEXT(index);
    }
    SITE(index)
    SHARED_SITE

slice_end:
    state = record;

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
    state->refresh = uint8_t(refresh_count & 0x7Fu);
    state->i = uint8_t(i);
    state->iff1 = uint8_t(iff1);
    state->iff2 = uint8_t(iff2);
    state->im = uint8_t(im);
    state->pc = uint16_t(pc);
    state->ix = uint16_t(ix);
    state->iy = uint16_t(iy);
    state->sp = uint16_t(sp);
    state->tstates = uint32_t(ts + state->budget);
    return end;
}
