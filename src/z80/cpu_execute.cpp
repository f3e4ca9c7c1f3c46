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
// The clock: one counter holds both things an instruction counts, its T-states and its
// opcode fetches, so an instruction's whole bookkeeping is the addition of one constant,
// and the budget test is the sign of that addition (see the clock below).
//
// Dispatch: every opcode has its own handler label op_0xNN, found through the table
// `handlers`. Each handler ends with its own copy of the next fetch (NEXT): count, test
// the budget, fetch the opcode and jump to its handler. With a jump of its own per handler
// the host's branch predictor sees from where it jumps which instruction came before,
// which a shared dispatch cannot show it. The CB and DD/FD groups find the handler of their
// second byte through tables of their own (`cb_handlers`, `index_handlers`), the ED group
// through an inner switch; all of their handlers end the same way.
#include <cstdint>

#include "z80/flags.h"
#include "z80/z80.h"

// GCC merges the identical tails of handlers (every handler ends in the same fetch and
// jump), which would give all of them one shared jump again; each handler is worth its
// own copy.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-crossjumping", "no-tree-tail-merge")
#endif
// The handler table holds label addresses (`&&label`, `goto *`), a GNU extension that
// both GCC and Clang have.
#pragma GCC diagnostic ignored "-Wpedantic"

using namespace z80;

namespace {

// The clock of a slice, one signed 32-bit count. Its low 12 bits count opcode fetches, the
// bits above T-states relative to the end of the budget: it is negative while the budget
// lasts, so the test after an instruction is the sign of the addition that counted it. The
// fetches move into `refresh` (the count R's low 7 bits show) whenever the clock takes the
// next part of its budget. A part holds at most CHUNK T-states, so that its fetches (never
// more than one per 4 T-states) stay below the 4096 of their field.
constexpr int32_t TSTATE = 1 << 12;
constexpr int32_t FETCHES = TSTATE - 1;
constexpr uint32_t CHUNK = 8192;

// A clock whose part is spent to the last T-state, with no fetch in it: one T-state more
// makes it 0, which ends the part.
constexpr int32_t LAST_TSTATE = -TSTATE;

// Takes the next part of the budget (after the fetches moved out): the clock then stands
// that many T-states further from the end.
Z80_INLINE int32_t take_budget(int32_t clock, volatile uint64_t& left, volatile unsigned& refresh) {
    refresh = refresh + unsigned(clock & FETCHES);
    uint32_t part = left < CHUNK ? uint32_t(left) : CHUNK;
    left = left - part;
    return (clock & ~FETCHES) - int32_t(part) * TSTATE;
}
// T-states spent beyond the whole budget (negative while some is left).
Z80_INLINE int64_t past_budget(int32_t clock, uint64_t left) {
    return int64_t(clock >> 12) + 1 - int64_t(left);
}
Z80_INLINE unsigned refresh_of(int32_t clock, unsigned refresh) {
    return (refresh + unsigned(clock & FETCHES)) & 0x7F;
}

// A register pair's working copy back into the record's two halves.
Z80_INLINE void split_pair(unsigned pair, uint8_t& high, uint8_t& low) {
    high = uint8_t(pair >> 8);
    low = uint8_t(pair);
}

}  // namespace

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

// clang-format off
// ---- Dispatch ----
#define OP(n) op_##n:
// The 16 handlers of opcodes 0xh0 to 0xhF whose labels begin with `kind`.
#define HANDLER_ROW_OF(kind, h)                                                                    \
    &&kind##h##0, &&kind##h##1, &&kind##h##2, &&kind##h##3, &&kind##h##4, &&kind##h##5,            \
    &&kind##h##6, &&kind##h##7, &&kind##h##8, &&kind##h##9, &&kind##h##A, &&kind##h##B,            \
    &&kind##h##C, &&kind##h##D, &&kind##h##E, &&kind##h##F
#define HANDLER_ROW(h) HANDLER_ROW_OF(op_, h)
// Count T-states and opcode fetches of the instruction that runs.
#define COUNT(t, fetches) clock += int32_t(t) * TSTATE + (fetches)
// Go on with the next instruction once this one is counted: stop when the budget is
// spent, else fetch the opcode and jump to its handler.
#define GO_ON                                                                                      \
    do {                                                                                           \
        if (clock >= 0) goto budget_spent;                                                         \
        op = uint8_t(next8(mem, pc));                                                              \
        goto *handlers[op];                                                                        \
    } while (0)
// The end of a handler of t T-states: one opcode fetch (NEXT), or two (NEXT2: CB, ED, and
// a DD/FD prefix with its opcode).
#define NEXT(t) do { COUNT(t, 1); GO_ON; } while (0)
#define NEXT2(t) do { COUNT(t, 2); GO_ON; } while (0)

// ---- Handler families (opcodes listed, fields as the Zilog tables give them) ----

// One row y of LD r,r' (40-7F without row 6): LD r,r' 4, LD r,(HL) 7.
#define LD_ROW(Y, O0, O1, O2, O3, O4, O5, O6, O7)                                                  \
    OP(O0) SET_##Y(GET_0); NEXT(4);                                                                \
    OP(O1) SET_##Y(GET_1); NEXT(4);                                                                \
    OP(O2) SET_##Y(GET_2); NEXT(4);                                                                \
    OP(O3) SET_##Y(GET_3); NEXT(4);                                                                \
    OP(O4) SET_##Y(GET_4); NEXT(4);                                                                \
    OP(O5) SET_##Y(GET_5); NEXT(4);                                                                \
    OP(O6) SET_##Y(mem[hl]); NEXT(7);                                                              \
    OP(O7) SET_##Y(GET_7); NEXT(4);

// One ALU operation y on every operand (80-BF): A,r 4, A,(HL) 7.
#define ALU_ROW(Y, O0, O1, O2, O3, O4, O5, O6, O7)                                                 \
    OP(O0) alu(Y, a, f, GET_0); NEXT(4);                                                           \
    OP(O1) alu(Y, a, f, GET_1); NEXT(4);                                                           \
    OP(O2) alu(Y, a, f, GET_2); NEXT(4);                                                           \
    OP(O3) alu(Y, a, f, GET_3); NEXT(4);                                                           \
    OP(O4) alu(Y, a, f, GET_4); NEXT(4);                                                           \
    OP(O5) alu(Y, a, f, GET_5); NEXT(4);                                                           \
    OP(O6) alu(Y, a, f, mem[hl]); NEXT(7);                                                         \
    OP(O7) alu(Y, a, f, GET_7); NEXT(4);

// INC r, DEC r, LD r,n of register y: 4, 4, 7.
#define INC_DEC_LD(Y, OINC, ODEC, OLD)                                                             \
    OP(OINC) SET_##Y(inc8(f, GET_##Y)); NEXT(4);                                                   \
    OP(ODEC) SET_##Y(dec8(f, GET_##Y)); NEXT(4);                                                   \
    OP(OLD) SET_##Y(next8(mem, pc)); NEXT(7);

// LD rr,nn 10, INC rr 6, ADD HL,rr 11, DEC rr 6 of pair rr.
#define PAIR_OPS(RR, OLD, OINC, OADD, ODEC)                                                        \
    OP(OLD) RR = next16(mem, pc); NEXT(10);                                                        \
    OP(OINC) RR = (RR + 1) & 0xFFFF; NEXT(6);                                                      \
    OP(OADD) hl = add16(f, hl, RR); NEXT(11);                                                      \
    OP(ODEC) RR = (RR - 1) & 0xFFFF; NEXT(6);

// RET cc 11/5, JP cc,nn 10, CALL cc,nn 17/10 of condition y, and RST 8y 11.
#define COND_FLOW(Y, ORET, OJP, OCALL, ORST)                                                       \
    OP(ORET)                                                                                       \
    if (condition(Y, f)) { pc = pop16(mem, sp); NEXT(11); }                                        \
    NEXT(5);                                                                                       \
    OP(OJP) {                                                                                      \
        unsigned nn = next16(mem, pc);                                                             \
        if (condition(Y, f)) pc = nn;                                                              \
        NEXT(10);                                                                                  \
    }                                                                                              \
    OP(OCALL) {                                                                                    \
        unsigned nn = next16(mem, pc);                                                             \
        if (condition(Y, f)) { push16(mem, sp, pc); pc = nn; NEXT(17); }                           \
        NEXT(10);                                                                                  \
    }                                                                                              \
    OP(ORST) push16(mem, sp, pc); pc = 8 * Y; NEXT(11);

// JR cc,e of condition cc = NZ, Z, NC, C: 12 taken, 7 not.
#define JR_COND(CC, O)                                                                             \
    OP(O) {                                                                                        \
        unsigned e = next8(mem, pc);                                                               \
        if (condition(CC, f)) { pc = jump_relative(pc, e); NEXT(12); }                             \
        NEXT(7);                                                                                   \
    }

// CB group: the handler of the second byte with fields x, y, z is the label cbx_yz, found
// through the table `cb_handlers`. One operand z: the 32 operations on register z (8
// T-states each).
#define CBOP(X, Y, Z) cb##X##_##Y##Z:
#define CB_SHIFT(Z, Y) CBOP(0, Y, Z) SET_##Z(shift(Y, f, GET_##Z)); NEXT2(8);
#define CB_BIT(Z, Y) CBOP(1, Y, Z) bit(f, Y, GET_##Z); NEXT2(8);
#define CB_RES(Z, Y) CBOP(2, Y, Z) SET_##Z(GET_##Z & (0xFFu ^ (1u << Y))); NEXT2(8);
#define CB_SET(Z, Y) CBOP(3, Y, Z) SET_##Z(GET_##Z | (1u << Y)); NEXT2(8);
#define CB_EIGHT(FORM, Z)                                                                          \
    FORM(Z, 0) FORM(Z, 1) FORM(Z, 2) FORM(Z, 3) FORM(Z, 4) FORM(Z, 5) FORM(Z, 6) FORM(Z, 7)
#define CB_REGISTER(Z)                                                                             \
    CB_EIGHT(CB_SHIFT, Z) CB_EIGHT(CB_BIT, Z) CB_EIGHT(CB_RES, Z) CB_EIGHT(CB_SET, Z)
// ... and the 32 on the byte at HL: 15 T-states, BIT 12.
#define CB_SHIFT_HL(Y) CBOP(0, Y, 6) mem[hl] = uint8_t(shift(Y, f, mem[hl])); NEXT2(15);
#define CB_BIT_HL(Y) CBOP(1, Y, 6) bit(f, Y, mem[hl]); NEXT2(12);
#define CB_RES_HL(Y) CBOP(2, Y, 6) mem[hl] = uint8_t(mem[hl] & ~(1u << Y)); NEXT2(15);
#define CB_SET_HL(Y) CBOP(3, Y, 6) mem[hl] = uint8_t(mem[hl] | (1u << Y)); NEXT2(15);
#define CB_EIGHT_HL(FORM) FORM(0) FORM(1) FORM(2) FORM(3) FORM(4) FORM(5) FORM(6) FORM(7)
// The table: the eight handlers of row x, y (second bytes 0x40 * x + 8 * y + 0 to 7).
#define CB_ROW(X, Y)                                                                               \
    &&cb##X##_##Y##0, &&cb##X##_##Y##1, &&cb##X##_##Y##2, &&cb##X##_##Y##3,                       \
    &&cb##X##_##Y##4, &&cb##X##_##Y##5, &&cb##X##_##Y##6, &&cb##X##_##Y##7
#define CB_ROWS(X)                                                                                 \
    CB_ROW(X, 0), CB_ROW(X, 1), CB_ROW(X, 2), CB_ROW(X, 3), CB_ROW(X, 4), CB_ROW(X, 5),            \
    CB_ROW(X, 6), CB_ROW(X, 7)

// Index group rows under DD/FD (T-states include the prefix's 4). Their handlers are
// labels xop_0xNN, found through the table `index_handlers`.
#define XOP(n) xop_##n:
#define XHANDLER(n) &&xop_##n
#define XNONE &&index_ignored
// The end of an index instruction that changed IX (IY): the working copy goes back.
#define XNEXT2(t)                                                                                  \
    do {                                                                                           \
        if (prefix == 0xDD) ix = xy;                                                               \
        else iy = xy;                                                                              \
        NEXT2(t);                                                                                  \
    } while (0)
// LD r,IXH / LD r,IXL / LD r,(IX+d) for r = B, C, D, E, A (the real register).
#define XLD_TO(Y, OH, OL, OM)                                                                      \
    XOP(OH) SET_##Y(xy >> 8); NEXT2(8);                                                            \
    XOP(OL) SET_##Y(xy & 0xFF); NEXT2(8);                                                          \
    XOP(OM) SET_##Y(mem[displace(xy, next8(mem, pc))]); NEXT2(19);
// LD IXH,r / LD IXL,r (row 4 or 5, H and L meaning the halves), and LD H/L,(IX+d).
#define XLD_HALF(Y, O0, O1, O2, O3, O4, O5, O6, O7)                                                \
    XOP(O0) XSET_##Y(XGET_0); XNEXT2(8);                                                           \
    XOP(O1) XSET_##Y(XGET_1); XNEXT2(8);                                                           \
    XOP(O2) XSET_##Y(XGET_2); XNEXT2(8);                                                           \
    XOP(O3) XSET_##Y(XGET_3); XNEXT2(8);                                                           \
    XOP(O4) XSET_##Y(XGET_4); XNEXT2(8);                                                           \
    XOP(O5) XSET_##Y(XGET_5); XNEXT2(8);                                                           \
    XOP(O6) SET_##Y(mem[displace(xy, next8(mem, pc))]); NEXT2(19);                                 \
    XOP(O7) XSET_##Y(XGET_7); XNEXT2(8);
// LD (IX+d),r for r = B, C, D, E, H, L, A (the real register).
#define XLD_FROM(Z, O) XOP(O) mem[displace(xy, next8(mem, pc))] = uint8_t(GET_##Z); NEXT2(19);
// ALU A,IXH / A,IXL / A,(IX+d).
#define XALU(Y, OH, OL, OM)                                                                        \
    XOP(OH) alu(Y, a, f, xy >> 8); NEXT2(8);                                                       \
    XOP(OL) alu(Y, a, f, xy & 0xFF); NEXT2(8);                                                     \
    XOP(OM) alu(Y, a, f, mem[displace(xy, next8(mem, pc))]); NEXT2(19);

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
    unsigned r = state->r | 0x80u;  // working R: its bit 7 is what counts
    // The fetch count carried in from the last slice, and the budget the clock does not hold
    // yet. They wait in memory too (they change only when the clock takes the next part of
    // its budget), so the handlers keep the host registers. The clock starts below 0, so
    // every slice runs at least one instruction.
    volatile unsigned refresh = state->refresh;
    volatile uint64_t budget_left = state->budget;
    int32_t clock = take_budget(LAST_TSTATE, budget_left, refresh);
    // In memory like the record's address, so that the handlers keep every host register:
    // only HALT writes it.
    volatile SliceEnd end = SliceEnd::BUDGET_SPENT;
    // The prefix of the running index instruction and its working copy of IX or IY.
    volatile unsigned prefix = 0xDD;
    unsigned xy = 0;

    static void* const handlers[256] = {
        HANDLER_ROW(0x0), HANDLER_ROW(0x1), HANDLER_ROW(0x2), HANDLER_ROW(0x3),
        HANDLER_ROW(0x4), HANDLER_ROW(0x5), HANDLER_ROW(0x6), HANDLER_ROW(0x7),
        HANDLER_ROW(0x8), HANDLER_ROW(0x9), HANDLER_ROW(0xA), HANDLER_ROW(0xB),
        HANDLER_ROW(0xC), HANDLER_ROW(0xD), HANDLER_ROW(0xE), HANDLER_ROW(0xF),
    };
    uint8_t op = uint8_t(next8(mem, pc));  // the first fetch
    goto *handlers[op];

    // ---- 8-bit load group ----
    LD_ROW(0, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47)  // LD B,r
    LD_ROW(1, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F)  // LD C,r
    LD_ROW(2, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57)  // LD D,r
    LD_ROW(3, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F)  // LD E,r
    LD_ROW(4, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67)  // LD H,r
    LD_ROW(5, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F)  // LD L,r
    LD_ROW(7, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F)  // LD A,r
    OP(0x70) mem[hl] = uint8_t(GET_0); NEXT(7);  // LD (HL),r
    OP(0x71) mem[hl] = uint8_t(GET_1); NEXT(7);
    OP(0x72) mem[hl] = uint8_t(GET_2); NEXT(7);
    OP(0x73) mem[hl] = uint8_t(GET_3); NEXT(7);
    OP(0x74) mem[hl] = uint8_t(GET_4); NEXT(7);
    OP(0x75) mem[hl] = uint8_t(GET_5); NEXT(7);
    OP(0x77) mem[hl] = uint8_t(a); NEXT(7);
    OP(0x36) mem[hl] = uint8_t(next8(mem, pc)); NEXT(10);  // LD (HL),n
    OP(0x0A) a = mem[bc]; NEXT(7);                         // LD A,(BC)
    OP(0x1A) a = mem[de]; NEXT(7);                         // LD A,(DE)
    OP(0x02) mem[bc] = uint8_t(a); NEXT(7);                // LD (BC),A
    OP(0x12) mem[de] = uint8_t(a); NEXT(7);                // LD (DE),A
    OP(0x3A) a = mem[next16(mem, pc)]; NEXT(13);           // LD A,(nn)
    OP(0x32) mem[next16(mem, pc)] = uint8_t(a); NEXT(13);  // LD (nn),A

    // ---- 16-bit load group ----
    OP(0x2A) hl = read16(mem, next16(mem, pc)); NEXT(16);  // LD HL,(nn)
    OP(0x22) write16(mem, next16(mem, pc), hl); NEXT(16);  // LD (nn),HL
    OP(0xF9) sp = hl; NEXT(6);                             // LD SP,HL
    OP(0xC5) push16(mem, sp, bc); NEXT(11);                // PUSH qq
    OP(0xD5) push16(mem, sp, de); NEXT(11);
    OP(0xE5) push16(mem, sp, hl); NEXT(11);
    OP(0xF5) push16(mem, sp, (a << 8) | f); NEXT(11);
    OP(0xC1) bc = pop16(mem, sp); NEXT(10);                // POP qq
    OP(0xD1) de = pop16(mem, sp); NEXT(10);
    OP(0xE1) hl = pop16(mem, sp); NEXT(10);
    OP(0xF1) {
        unsigned v = pop16(mem, sp);
        a = v >> 8;
        f = v & 0xFF;
        NEXT(10);
    }

    // ---- Exchange group ----
    OP(0x08) {  // EX AF,AF'
        unsigned t = a; a = a_alt; a_alt = t;
        t = f; f = f_alt; f_alt = t;
        NEXT(4);
    }
    OP(0xD9) {  // EXX
        unsigned t = bc; bc = bc_alt; bc_alt = t;
        t = de; de = de_alt; de_alt = t;
        t = hl; hl = hl_alt; hl_alt = t;
        NEXT(4);
    }
    OP(0xEB) { unsigned t = de; de = hl; hl = t; NEXT(4); }  // EX DE,HL
    OP(0xE3) {  // EX (SP),HL
        unsigned t = read16(mem, sp);
        write16(mem, sp, hl);
        hl = t;
        NEXT(19);
    }

    // ---- 8-bit arithmetic and logical group ----
    ALU_ROW(0, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87)  // ADD A,r
    ALU_ROW(1, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F)  // ADC A,r
    ALU_ROW(2, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97)  // SUB r
    ALU_ROW(3, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F)  // SBC A,r
    ALU_ROW(4, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7)  // AND r
    ALU_ROW(5, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF)  // XOR r
    ALU_ROW(6, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7)  // OR r
    ALU_ROW(7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF)  // CP r
    OP(0xC6) alu(0, a, f, next8(mem, pc)); NEXT(7);  // ALU A,n
    OP(0xCE) alu(1, a, f, next8(mem, pc)); NEXT(7);
    OP(0xD6) alu(2, a, f, next8(mem, pc)); NEXT(7);
    OP(0xDE) alu(3, a, f, next8(mem, pc)); NEXT(7);
    OP(0xE6) alu(4, a, f, next8(mem, pc)); NEXT(7);
    OP(0xEE) alu(5, a, f, next8(mem, pc)); NEXT(7);
    OP(0xF6) alu(6, a, f, next8(mem, pc)); NEXT(7);
    OP(0xFE) alu(7, a, f, next8(mem, pc)); NEXT(7);
    INC_DEC_LD(0, 0x04, 0x05, 0x06)  // INC B, DEC B, LD B,n
    INC_DEC_LD(1, 0x0C, 0x0D, 0x0E)  // C
    INC_DEC_LD(2, 0x14, 0x15, 0x16)  // D
    INC_DEC_LD(3, 0x1C, 0x1D, 0x1E)  // E
    INC_DEC_LD(4, 0x24, 0x25, 0x26)  // H
    INC_DEC_LD(5, 0x2C, 0x2D, 0x2E)  // L
    INC_DEC_LD(7, 0x3C, 0x3D, 0x3E)  // A
    OP(0x34) mem[hl] = uint8_t(inc8(f, mem[hl])); NEXT(11);  // INC (HL)
    OP(0x35) mem[hl] = uint8_t(dec8(f, mem[hl])); NEXT(11);  // DEC (HL)

    // ---- General-purpose arithmetic and CPU control ----
    OP(0x27) daa(a, f); NEXT(4);  // DAA
    OP(0x2F)                            // CPL
    a ^= 0xFF;
    f = (f & (FLAGS_SZP | FLAG_C)) | (a & FLAGS_53) | FLAG_H | FLAG_N;
    NEXT(4);
    OP(0x37) f = (f & FLAGS_SZP) | (a & FLAGS_53) | FLAG_C; NEXT(4);  // SCF
    OP(0x3F)                                                               // CCF
    f = ((f & (FLAGS_SZP | FLAG_C)) | ((f & FLAG_C) << 4) | (a & FLAGS_53)) ^ FLAG_C;
    NEXT(4);
    OP(0x00) NEXT(4);                           // NOP
    OP(0x76) COUNT(4, 1); end = SliceEnd::HALT; goto slice_end;  // HALT: the trap stop
    OP(0xF3) iff1 = iff2 = 0; NEXT(4);          // DI
    OP(0xFB) iff1 = iff2 = 1; NEXT(4);          // EI

    // ---- 16-bit arithmetic group (with LD rr,nn) ----
    PAIR_OPS(bc, 0x01, 0x03, 0x09, 0x0B)
    PAIR_OPS(de, 0x11, 0x13, 0x19, 0x1B)
    PAIR_OPS(hl, 0x21, 0x23, 0x29, 0x2B)
    PAIR_OPS(sp, 0x31, 0x33, 0x39, 0x3B)

    // ---- Rotate and shift group (accumulator) ----
    OP(0x07)  // RLCA
    a = ((a << 1) | (a >> 7)) & 0xFF;
    f = (f & FLAGS_SZP) | (a & (FLAGS_53 | FLAG_C));
    NEXT(4);
    OP(0x0F) {  // RRCA
        unsigned c = a & 1;
        a = (a >> 1) | (c << 7);
        f = (f & FLAGS_SZP) | (a & FLAGS_53) | c;
        NEXT(4);
    }
    OP(0x17) {  // RLA
        unsigned c = a >> 7;
        a = ((a << 1) | (f & FLAG_C)) & 0xFF;
        f = (f & FLAGS_SZP) | (a & FLAGS_53) | c;
        NEXT(4);
    }
    OP(0x1F) {  // RRA
        unsigned c = a & 1;
        a = (a >> 1) | ((f & FLAG_C) << 7);
        f = (f & FLAGS_SZP) | (a & FLAGS_53) | c;
        NEXT(4);
    }

    // ---- Jump group ----
    OP(0xC3) pc = next16(mem, pc); NEXT(10);  // JP nn
    OP(0xE9) pc = hl; NEXT(4);                // JP (HL)
    OP(0x18) {                                      // JR e
        unsigned e = next8(mem, pc);
        pc = jump_relative(pc, e);
        NEXT(12);
    }
    JR_COND(0, 0x20) JR_COND(1, 0x28) JR_COND(2, 0x30) JR_COND(3, 0x38)  // JR cc,e
    OP(0x10) {  // DJNZ e
        unsigned e = next8(mem, pc);
        bc = (bc - 0x100) & 0xFFFF;
        if (bc >> 8) { pc = jump_relative(pc, e); NEXT(13); }
        NEXT(8);
    }

    // ---- Call and return group ----
    OP(0xCD) {  // CALL nn
        unsigned nn = next16(mem, pc);
        push16(mem, sp, pc);
        pc = nn;
        NEXT(17);
    }
    OP(0xC9) pc = pop16(mem, sp); NEXT(10);  // RET
    COND_FLOW(0, 0xC0, 0xC2, 0xC4, 0xC7)  // NZ, RST 00
    COND_FLOW(1, 0xC8, 0xCA, 0xCC, 0xCF)  // Z, RST 08
    COND_FLOW(2, 0xD0, 0xD2, 0xD4, 0xD7)  // NC, RST 10
    COND_FLOW(3, 0xD8, 0xDA, 0xDC, 0xDF)  // C, RST 18
    COND_FLOW(4, 0xE0, 0xE2, 0xE4, 0xE7)  // PO, RST 20
    COND_FLOW(5, 0xE8, 0xEA, 0xEC, 0xEF)  // PE, RST 28
    COND_FLOW(6, 0xF0, 0xF2, 0xF4, 0xF7)  // P, RST 30
    COND_FLOW(7, 0xF8, 0xFA, 0xFC, 0xFF)  // M, RST 38

    // ---- Input and output group ----
    OP(0xDB) a = port_in(uint8_t(a), uint8_t(next8(mem, pc))); NEXT(11);  // IN A,(n)
    OP(0xD3) {  // OUT (n),A
        unsigned n = next8(mem, pc);
        NEXT(11 + port_out(uint8_t(a), uint8_t(n), uint8_t(a)));
    }

    // ---- CB: rotate, shift and bit group ----
    static void* const cb_handlers[256] = {CB_ROWS(0), CB_ROWS(1), CB_ROWS(2), CB_ROWS(3)};
    OP(0xCB) goto *cb_handlers[next8(mem, pc)];
    CB_REGISTER(0) CB_REGISTER(1) CB_REGISTER(2) CB_REGISTER(3)
    CB_REGISTER(4) CB_REGISTER(5) CB_REGISTER(7)
    CB_EIGHT_HL(CB_SHIFT_HL) CB_EIGHT_HL(CB_BIT_HL)
    CB_EIGHT_HL(CB_RES_HL) CB_EIGHT_HL(CB_SET_HL)

    // ---- ED: the extended group ----
    OP(0xED) {
        uint8_t op2 = uint8_t(next8(mem, pc));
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
                NEXT2(12);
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
                NEXT2(12 + port_out(uint8_t(bc >> 8), uint8_t(bc), uint8_t(v)));
            }

            // 16-bit arithmetic: SBC HL,rr and ADC HL,rr.
            case 0x42: hl = sbc16(f, hl, bc); NEXT2(15);
            case 0x52: hl = sbc16(f, hl, de); NEXT2(15);
            case 0x62: hl = sbc16(f, hl, hl); NEXT2(15);
            case 0x72: hl = sbc16(f, hl, sp); NEXT2(15);
            case 0x4A: hl = adc16(f, hl, bc); NEXT2(15);
            case 0x5A: hl = adc16(f, hl, de); NEXT2(15);
            case 0x6A: hl = adc16(f, hl, hl); NEXT2(15);
            case 0x7A: hl = adc16(f, hl, sp); NEXT2(15);

            // 16-bit loads through (nn).
            case 0x43: write16(mem, next16(mem, pc), bc); NEXT2(20);
            case 0x53: write16(mem, next16(mem, pc), de); NEXT2(20);
            case 0x63: write16(mem, next16(mem, pc), hl); NEXT2(20);
            case 0x73: write16(mem, next16(mem, pc), sp); NEXT2(20);
            case 0x4B: bc = read16(mem, next16(mem, pc)); NEXT2(20);
            case 0x5B: de = read16(mem, next16(mem, pc)); NEXT2(20);
            case 0x6B: hl = read16(mem, next16(mem, pc)); NEXT2(20);
            case 0x7B: sp = read16(mem, next16(mem, pc)); NEXT2(20);

            // NEG and its mirrors.
            case 0x44: case 0x4C: case 0x54: case 0x5C:
            case 0x64: case 0x6C: case 0x74: case 0x7C:
                a = sub8(f, 0, a, 0);
                NEXT2(8);

            // RETN, and RETI with its mirrors.
            case 0x45: pc = pop16(mem, sp); iff1 = iff2; NEXT2(14);
            case 0x4D: case 0x55: case 0x5D: case 0x65: case 0x6D: case 0x75: case 0x7D:
                pc = pop16(mem, sp);
                NEXT2(14);

            // Interrupt mode (stored only).
            case 0x46: case 0x66: im = 0; NEXT2(8);
            case 0x4E: case 0x56: case 0x6E: case 0x76: im = 1; NEXT2(8);
            case 0x5E: case 0x7E: im = 2; NEXT2(8);

            // I and R transfers. The two fetches of LD A,R and LD R,A count before R is read
            // or set, as the fetches come before the instruction's work.
            case 0x47: i = a; NEXT2(9);  // LD I,A
            case 0x4F:  // LD R,A
                COUNT(9, 2);
                r = a;
                refresh = a;
                clock &= ~FETCHES;
                GO_ON;
            case 0x57:  // LD A,I
                a = i;
                f = (f & FLAG_C) | sz53(a) | (iff2 ? FLAG_PV : 0);
                NEXT2(9);
            case 0x5F:  // LD A,R
                COUNT(9, 2);
                r = (r & 0x80) | refresh_of(clock, refresh);
                a = r;
                f = (f & FLAG_C) | sz53(a) | (iff2 ? FLAG_PV : 0);
                GO_ON;

            // Digit rotates.
            case 0x67: {  // RRD
                unsigned m = mem[hl];
                mem[hl] = uint8_t((a << 4) | (m >> 4));
                a = (a & 0xF0) | (m & 0x0F);
                f = (f & FLAG_C) | sz53p(a);
                NEXT2(18);
            }
            case 0x6F: {  // RLD
                unsigned m = mem[hl];
                mem[hl] = uint8_t((m << 4) | (a & 0x0F));
                a = (a & 0xF0) | (m >> 4);
                f = (f & FLAG_C) | sz53p(a);
                NEXT2(18);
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
                NEXT2(16);
            }
            // LDIR, LDDR: the passes run here while the budget lasts, each counting its own
            // two fetches.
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
                    if (bc == 0) { COUNT(16, 2); break; }
                    COUNT(21, 2);
                    pc = (pc - 2) & 0xFFFF;
                    // Stop here when the slice is spent or the pass overwrote the
                    // instruction; otherwise run the next pass.
                    if (clock >= 0 || ((to - pc) & 0xFFFF) < 2) break;
                    pc = (pc + 2) & 0xFFFF;
                }
                f = (f & (FLAG_S | FLAG_Z | FLAG_C)) | (v & FLAGS_53) | (bc ? FLAG_PV : 0);
                GO_ON;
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
                NEXT2(16);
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
                    if (bc == 0 || d == 0) { COUNT(16, 2); break; }
                    COUNT(21, 2);
                    if (clock >= 0) { pc = (pc - 2) & 0xFFFF; break; }
                }
                f = (f & FLAG_C) | sz53(d) | ((a ^ v ^ d) & FLAG_H) | FLAG_N |
                    (bc ? FLAG_PV : 0);
                GO_ON;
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
                    if (!repeat || (bc >> 8) == 0) { COUNT(16, 2); break; }
                    COUNT(21, 2);
                    pc = (pc - 2) & 0xFFFF;
                    if (clock >= 0 || ((to - pc) & 0xFFFF) < 2) break;
                    pc = (pc + 2) & 0xFFFF;
                }
                unsigned b = bc >> 8;
                unsigned pv = ((bc & 0xFF) ^ parity_table[b]) & FLAG_PV;
                f = sz53(b) | FLAG_N | ((op2 & 0x08) ? pv ^ FLAG_PV : pv);
                GO_ON;
            }

            // Block output: OUTI, OUTD, OTIR, OTDR.
            case 0xA3: case 0xAB: case 0xB3: case 0xBB: {
                unsigned step = (op2 & 0x08) ? 0xFFFF : 1;
                bool repeat = op2 & 0x10;
                for (;;) {
                    COUNT(port_out(uint8_t(bc >> 8), uint8_t(bc), mem[hl]), 0);
                    hl = (hl + step) & 0xFFFF;
                    bc = (bc - 0x100) & 0xFFFF;
                    if (!repeat || (bc >> 8) == 0) { COUNT(16, 2); break; }
                    COUNT(21, 2);
                    if (clock >= 0) { pc = (pc - 2) & 0xFFFF; break; }
                }
                f = (f & FLAG_C) | sz53(bc >> 8) | FLAG_H | FLAG_N;
                GO_ON;
            }

            default: NEXT2(8);  // undefined: an 8 T-state no-operation
        }
    }

    // ---- DD/FD: the index registers in place of HL ----
    // The opcode after the prefix, by its handler; XNONE for those that ignore the prefix.
    static void* const index_handlers[256] = {
        XNONE, XNONE, XNONE, XNONE, XNONE, XNONE, XNONE, XNONE,  // 00
        XNONE, XHANDLER(0x09), XNONE, XNONE, XNONE, XNONE, XNONE, XNONE,
        XNONE, XNONE, XNONE, XNONE, XNONE, XNONE, XNONE, XNONE,  // 10
        XNONE, XHANDLER(0x19), XNONE, XNONE, XNONE, XNONE, XNONE, XNONE,
        XNONE, XHANDLER(0x21), XHANDLER(0x22), XHANDLER(0x23),  // 20
        XHANDLER(0x24), XHANDLER(0x25), XHANDLER(0x26), XNONE,
        XNONE, XHANDLER(0x29), XHANDLER(0x2A), XHANDLER(0x2B),
        XHANDLER(0x2C), XHANDLER(0x2D), XHANDLER(0x2E), XNONE,
        XNONE, XNONE, XNONE, XNONE, XHANDLER(0x34), XHANDLER(0x35), XHANDLER(0x36), XNONE,  // 30
        XNONE, XHANDLER(0x39), XNONE, XNONE, XNONE, XNONE, XNONE, XNONE,
        XNONE, XNONE, XNONE, XNONE, XHANDLER(0x44), XHANDLER(0x45), XHANDLER(0x46), XNONE,  // 40
        XNONE, XNONE, XNONE, XNONE, XHANDLER(0x4C), XHANDLER(0x4D), XHANDLER(0x4E), XNONE,
        XNONE, XNONE, XNONE, XNONE, XHANDLER(0x54), XHANDLER(0x55), XHANDLER(0x56), XNONE,  // 50
        XNONE, XNONE, XNONE, XNONE, XHANDLER(0x5C), XHANDLER(0x5D), XHANDLER(0x5E), XNONE,
        HANDLER_ROW_OF(xop_, 0x6),  // 60-6F: every LD IXH,r and LD IXL,r
        XHANDLER(0x70), XHANDLER(0x71), XHANDLER(0x72), XHANDLER(0x73),  // 70
        XHANDLER(0x74), XHANDLER(0x75), XNONE, XHANDLER(0x77),
        XNONE, XNONE, XNONE, XNONE, XHANDLER(0x7C), XHANDLER(0x7D), XHANDLER(0x7E), XNONE,
        XNONE, XNONE, XNONE, XNONE, XHANDLER(0x84), XHANDLER(0x85), XHANDLER(0x86), XNONE,  // 80
        XNONE, XNONE, XNONE, XNONE, XHANDLER(0x8C), XHANDLER(0x8D), XHANDLER(0x8E), XNONE,
        XNONE, XNONE, XNONE, XNONE, XHANDLER(0x94), XHANDLER(0x95), XHANDLER(0x96), XNONE,  // 90
        XNONE, XNONE, XNONE, XNONE, XHANDLER(0x9C), XHANDLER(0x9D), XHANDLER(0x9E), XNONE,
        XNONE, XNONE, XNONE, XNONE, XHANDLER(0xA4), XHANDLER(0xA5), XHANDLER(0xA6), XNONE,  // A0
        XNONE, XNONE, XNONE, XNONE, XHANDLER(0xAC), XHANDLER(0xAD), XHANDLER(0xAE), XNONE,
        XNONE, XNONE, XNONE, XNONE, XHANDLER(0xB4), XHANDLER(0xB5), XHANDLER(0xB6), XNONE,  // B0
        XNONE, XNONE, XNONE, XNONE, XHANDLER(0xBC), XHANDLER(0xBD), XHANDLER(0xBE), XNONE,
        XNONE, XNONE, XNONE, XNONE, XNONE, XNONE, XNONE, XNONE,  // C0
        XNONE, XNONE, XNONE, XHANDLER(0xCB), XNONE, XNONE, XNONE, XNONE,
        XNONE, XNONE, XNONE, XNONE, XNONE, XNONE, XNONE, XNONE,  // D0
        XNONE, XNONE, XNONE, XNONE, XNONE, &&index_chain, XNONE, XNONE,
        XNONE, XHANDLER(0xE1), XNONE, XHANDLER(0xE3), XNONE, XHANDLER(0xE5), XNONE, XNONE,  // E0
        XNONE, XHANDLER(0xE9), XNONE, XNONE, XNONE, XNONE, XNONE, XNONE,
        XNONE, XNONE, XNONE, XNONE, XNONE, XNONE, XNONE, XNONE,  // F0
        XNONE, XHANDLER(0xF9), XNONE, XNONE, XNONE, &&index_chain, XNONE, XNONE,
    };
    OP(0xDD) prefix = 0xDD; xy = ix; op = uint8_t(next8(mem, pc)); goto *index_handlers[op];
    OP(0xFD) prefix = 0xFD; xy = iy; op = uint8_t(next8(mem, pc)); goto *index_handlers[op];

    // Another prefix: the last of several decides.
index_chain:
    // The prefix before this one changed nothing but time and R. Its fetch goes straight to
    // the carried count: a chain may be longer than the clock's field.
    COUNT(4, 0);
    refresh = refresh + 1;
    if (clock >= 0 && budget_left > 0) clock = take_budget(clock, budget_left, refresh);
    // The instruction began within the budget, so past 4 * 65536 beyond it the chain is
    // longer than the memory: it never ends. Then the slice ends before this prefix, so
    // that the supervisor keeps control of a runaway program.
    if (past_budget(clock, budget_left) > 4 * 65536) {
        pc = (pc - 1) & 0xFFFF;
        goto slice_end;
    }
    prefix = mem[(pc - 1) & 0xFFFF];  // this prefix, fetched just before (like the
    xy = prefix == 0xDD ? ix : iy;    // ignored opcode below: no opcode waits in a register)
    op = uint8_t(next8(mem, pc));
    goto *index_handlers[op];

    // Everything else ignores the prefix, which cost 4 T-states and a fetch; the opcode runs
    // (and counts) as its own instruction.
index_ignored:
    COUNT(4, 1);
    goto *handlers[mem[(pc - 1) & 0xFFFF]];

    XOP(0x09) xy = add16(f, xy, bc); XNEXT2(15);  // ADD IX,rr
    XOP(0x19) xy = add16(f, xy, de); XNEXT2(15);
    XOP(0x29) xy = add16(f, xy, xy); XNEXT2(15);
    XOP(0x39) xy = add16(f, xy, sp); XNEXT2(15);
    XOP(0x21) xy = next16(mem, pc); XNEXT2(14);               // LD IX,nn
    XOP(0x22) write16(mem, next16(mem, pc), xy); NEXT2(20);   // LD (nn),IX
    XOP(0x2A) xy = read16(mem, next16(mem, pc)); XNEXT2(20);  // LD IX,(nn)
    XOP(0x23) xy = (xy + 1) & 0xFFFF; XNEXT2(10);             // INC IX
    XOP(0x2B) xy = (xy - 1) & 0xFFFF; XNEXT2(10);             // DEC IX
    XOP(0x24) XSET_4(inc8(f, XGET_4)); XNEXT2(8);             // INC IXH
    XOP(0x25) XSET_4(dec8(f, XGET_4)); XNEXT2(8);             // DEC IXH
    XOP(0x26) XSET_4(next8(mem, pc)); XNEXT2(11);             // LD IXH,n
    XOP(0x2C) XSET_5(inc8(f, XGET_5)); XNEXT2(8);             // INC IXL
    XOP(0x2D) XSET_5(dec8(f, XGET_5)); XNEXT2(8);             // DEC IXL
    XOP(0x2E) XSET_5(next8(mem, pc)); XNEXT2(11);             // LD IXL,n
    XOP(0x34) {                                               // INC (IX+d)
        unsigned addr = displace(xy, next8(mem, pc));
        mem[addr] = uint8_t(inc8(f, mem[addr]));
        NEXT2(23);
    }
    XOP(0x35) {  // DEC (IX+d)
        unsigned addr = displace(xy, next8(mem, pc));
        mem[addr] = uint8_t(dec8(f, mem[addr]));
        NEXT2(23);
    }
    XOP(0x36) {  // LD (IX+d),n
        unsigned addr = displace(xy, next8(mem, pc));
        mem[addr] = uint8_t(next8(mem, pc));
        NEXT2(19);
    }
    XLD_TO(0, 0x44, 0x45, 0x46)  // LD B,IXH / B,IXL / B,(IX+d)
    XLD_TO(1, 0x4C, 0x4D, 0x4E)
    XLD_TO(2, 0x54, 0x55, 0x56)
    XLD_TO(3, 0x5C, 0x5D, 0x5E)
    XLD_TO(7, 0x7C, 0x7D, 0x7E)
    XLD_HALF(4, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67)  // LD IXH,r
    XLD_HALF(5, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F)  // LD IXL,r
    XLD_FROM(0, 0x70) XLD_FROM(1, 0x71) XLD_FROM(2, 0x72) XLD_FROM(3, 0x73)  // LD (IX+d),r
    XLD_FROM(4, 0x74) XLD_FROM(5, 0x75) XLD_FROM(7, 0x77)
    XALU(0, 0x84, 0x85, 0x86)  // ADD A,IXH / A,IXL / A,(IX+d)
    XALU(1, 0x8C, 0x8D, 0x8E)  // ADC
    XALU(2, 0x94, 0x95, 0x96)  // SUB
    XALU(3, 0x9C, 0x9D, 0x9E)  // SBC
    XALU(4, 0xA4, 0xA5, 0xA6)  // AND
    XALU(5, 0xAC, 0xAD, 0xAE)  // XOR
    XALU(6, 0xB4, 0xB5, 0xB6)  // OR
    XALU(7, 0xBC, 0xBD, 0xBE)  // CP
    XOP(0xE1) xy = pop16(mem, sp); XNEXT2(14);  // POP IX
    XOP(0xE5) push16(mem, sp, xy); NEXT2(15);   // PUSH IX
    XOP(0xE3) {                                 // EX (SP),IX
        unsigned t = read16(mem, sp);
        write16(mem, sp, xy);
        xy = t;
        XNEXT2(23);
    }
    XOP(0xE9) pc = xy; NEXT2(8);   // JP (IX)
    XOP(0xF9) sp = xy; NEXT2(10);  // LD SP,IX

    // DDCB/FDCB: prefix, CB, d, operation on (IX+d); neither d nor the operation byte is a
    // counted fetch.
    XOP(0xCB) {
        unsigned addr = displace(xy, next8(mem, pc));
        unsigned op2 = next8(mem, pc);
        unsigned y = (op2 >> 3) & 7;
        unsigned v = mem[addr];
        unsigned t = 23;
        switch (op2 >> 6) {
            case 0: v = shift(y, f, v); mem[addr] = uint8_t(v); break;
            case 1: bit(f, y, v); t = 20; break;
            case 2: v &= ~(1u << y); mem[addr] = uint8_t(v); break;
            default: v |= 1u << y; mem[addr] = uint8_t(v); break;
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
        NEXT2(t);
    }

    // The part of the budget in the clock is spent: take the next one, if there is one.
budget_spent:
    if (budget_left == 0) goto slice_end;
    clock = take_budget(clock, budget_left, refresh);
    if (clock >= 0) goto budget_spent;
    op = uint8_t(next8(mem, pc));
    goto *handlers[op];
    // clang-format on

slice_end:
    state = record;

    state->a = uint8_t(a);
    state->f = uint8_t(f);
    split_pair(bc, state->b, state->c);
    split_pair(de, state->d, state->e);
    split_pair(hl, state->h, state->l);
    state->a_alt = uint8_t(a_alt);
    state->f_alt = uint8_t(f_alt);
    split_pair(bc_alt, state->b_alt, state->c_alt);
    split_pair(de_alt, state->d_alt, state->e_alt);
    split_pair(hl_alt, state->h_alt, state->l_alt);
    state->r = uint8_t(r);
    state->refresh = uint8_t(refresh_of(clock, refresh));
    state->i = uint8_t(i);
    state->iff1 = uint8_t(iff1);
    state->iff2 = uint8_t(iff2);
    state->im = uint8_t(im);
    state->pc = uint16_t(pc);
    state->ix = uint16_t(ix);
    state->iy = uint16_t(iy);
    state->sp = uint16_t(sp);
    state->tstates = uint32_t(past_budget(clock, budget_left) + state->budget);
    return end;
}
