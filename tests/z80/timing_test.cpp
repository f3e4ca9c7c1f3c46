// Every opcode of every group executed once with budget 0 and its T-states checked against
// the instruction tables. H marks HALT (4 and a HALT stop); P marks a prefix byte, tested
// by the table of its own group.
#include <gtest/gtest.h>

#include "z80_test_support.h"

namespace {

constexpr int H = -1;
constexpr int P = -2;
// Added by time_of when the instruction ended the slice as a HALT stop: above any count,
// so that one number says both.
constexpr uint32_t HALT_STOP = 0x80000000;

// Unprefixed, with F = 0: NZ, NC, PO and P are taken, Z, C, PE and M not; B = 0, so DJNZ
// jumps.
// clang-format off
constexpr int unprefixed_flags_clear[256] = {
//   0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
     4, 10,  7,  6,  4,  4,  7,  4,  4, 11,  7,  6,  4,  4,  7,  4,  // 0x
    13, 10,  7,  6,  4,  4,  7,  4, 12, 11,  7,  6,  4,  4,  7,  4,  // 1x
    12, 10, 16,  6,  4,  4,  7,  4,  7, 11, 16,  6,  4,  4,  7,  4,  // 2x
    12, 10, 13,  6, 11, 11, 10,  4,  7, 11, 13,  6,  4,  4,  7,  4,  // 3x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 4x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 5x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 6x
     7,  7,  7,  7,  7,  7,  H,  7,  4,  4,  4,  4,  4,  4,  7,  4,  // 7x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 8x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 9x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // Ax
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // Bx
    11, 10, 10, 10, 17, 11,  7, 11,  5, 10, 10,  P, 10, 17,  7, 11,  // Cx
    11, 10, 10, 11, 17, 11,  7, 11,  5,  4, 10, 11, 10,  P,  7, 11,  // Dx
    11, 10, 10, 19, 17, 11,  7, 11,  5,  4, 10,  4, 10,  P,  7, 11,  // Ex
    11, 10, 10,  4, 17, 11,  7, 11,  5,  6, 10,  4, 10,  P,  7, 11,  // Fx
};
// clang-format on

// The conditional instructions again with F = 0xFF, where every condition flips.
struct Conditional {
    uint8_t op;
    int tstates;
};
// clang-format off
constexpr Conditional flags_set[] = {
    {0x20, 7}, {0x28, 12}, {0x30, 7}, {0x38, 12},
    {0xC0, 5}, {0xC8, 11}, {0xD0, 5}, {0xD8, 11}, {0xE0, 5}, {0xE8, 11}, {0xF0, 5}, {0xF8, 11},
    {0xC2, 10}, {0xCA, 10}, {0xD2, 10}, {0xDA, 10}, {0xE2, 10}, {0xEA, 10}, {0xF2, 10}, {0xFA, 10},
    {0xC4, 10}, {0xCC, 17}, {0xD4, 10}, {0xDC, 17}, {0xE4, 10}, {0xEC, 17}, {0xF4, 10}, {0xFC, 17},
};
// clang-format on

// ED, with BC = 0x0202, A = 1 and no match in memory, so the repeating forms repeat.
// clang-format off
constexpr int ed_repeating[256] = {
//   0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // 0x
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // 1x
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // 2x
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // 3x
    12, 12, 15, 20,  8, 14,  8,  9, 12, 12, 15, 20,  8, 14,  8,  9,  // 4x
    12, 12, 15, 20,  8, 14,  8,  9, 12, 12, 15, 20,  8, 14,  8,  9,  // 5x
    12, 12, 15, 20,  8, 14,  8, 18, 12, 12, 15, 20,  8, 14,  8, 18,  // 6x
    12, 12, 15, 20,  8, 14,  8,  8, 12, 12, 15, 20,  8, 14,  8,  8,  // 7x
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // 8x
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // 9x
    16, 16, 16, 16,  8,  8,  8,  8, 16, 16, 16, 16,  8,  8,  8,  8,  // Ax
    21, 21, 21, 21,  8,  8,  8,  8, 21, 21, 21, 21,  8,  8,  8,  8,  // Bx
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // Cx
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // Dx
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // Ex
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // Fx
};
// clang-format on

// The instructions that a DD or FD prefix turns into index-register instructions, with
// their full counts (prefix included). Every other opcode costs 4 + its own count.
struct Indexed {
    uint8_t op;
    int tstates;
};
// clang-format off
constexpr Indexed indexed[] = {
    {0x09, 15}, {0x19, 15}, {0x29, 15}, {0x39, 15}, {0x21, 14}, {0x22, 20}, {0x2A, 20},
    {0x23, 10}, {0x2B, 10}, {0x24, 8}, {0x25, 8}, {0x2C, 8}, {0x2D, 8}, {0x26, 11}, {0x2E, 11},
    {0x34, 23}, {0x35, 23}, {0x36, 19},
    {0x46, 19}, {0x4E, 19}, {0x56, 19}, {0x5E, 19}, {0x66, 19}, {0x6E, 19}, {0x7E, 19},
    {0x70, 19}, {0x71, 19}, {0x72, 19}, {0x73, 19}, {0x74, 19}, {0x75, 19}, {0x77, 19},
    {0x86, 19}, {0x8E, 19}, {0x96, 19}, {0x9E, 19}, {0xA6, 19}, {0xAE, 19}, {0xB6, 19}, {0xBE, 19},
    {0xE1, 14}, {0xE5, 15}, {0xE3, 23}, {0xE9, 8}, {0xF9, 10},
    {0x44, 8}, {0x4C, 8}, {0x54, 8}, {0x5C, 8}, {0x7C, 8}, {0x45, 8}, {0x4D, 8}, {0x55, 8},
    {0x5D, 8}, {0x7D, 8}, {0x60, 8}, {0x61, 8}, {0x62, 8}, {0x63, 8}, {0x64, 8}, {0x65, 8},
    {0x67, 8}, {0x68, 8}, {0x69, 8}, {0x6A, 8}, {0x6B, 8}, {0x6C, 8}, {0x6D, 8}, {0x6F, 8},
    {0x84, 8}, {0x8C, 8}, {0x94, 8}, {0x9C, 8}, {0xA4, 8}, {0xAC, 8}, {0xB4, 8}, {0xBC, 8},
    {0x85, 8}, {0x8D, 8}, {0x95, 8}, {0x9D, 8}, {0xA5, 8}, {0xAD, 8}, {0xB5, 8}, {0xBD, 8},
};
// clang-format on

// Runs the bytes at 0x1000 once from a fixed register set and returns the T-states.
uint32_t time_of(std::initializer_list<uint8_t> code, uint8_t f, uint16_t bc = 0x0000) {
    TestMachine m;
    m.put(0x1000, code);
    // clang-format off
    set_regs(m.cpu, Regs{.a = 0x01, .f = f, .b = uint8_t(bc >> 8), .c = uint8_t(bc),
                         .d = 0x50, .h = 0x40, .ix = 0x2000, .iy = 0x3000, .sp = 0x8000,
                         .pc = 0x1000});
    // clang-format on
    uint32_t tstates = m.run(0);
    return m.halted ? tstates + HALT_STOP : tstates;
}

uint32_t expected(int table_value) { return table_value == H ? 4 + HALT_STOP : uint32_t(table_value); }

TEST(Timing, EveryUnprefixedOpcode) {
    for (unsigned op = 0; op < 256; ++op) {
        if (unprefixed_flags_clear[op] == P) continue;
        EXPECT_EQ(time_of({uint8_t(op)}, 0x00), expected(unprefixed_flags_clear[op]))
            << "opcode " << std::hex << op;
    }
    for (const Conditional& t : flags_set)
        EXPECT_EQ(time_of({t.op}, 0xFF), uint32_t(t.tstates)) << "opcode " << std::hex << int(t.op);
    EXPECT_EQ(time_of({0x10}, 0x00, 0x0100), 8u) << "DJNZ falling through";
}

TEST(Timing, EveryCbOpcode) {
    for (unsigned op = 0; op < 256; ++op) {
        bool memory = (op & 7) == 6;
        bool bit_test = (op >> 6) == 1;
        uint32_t want = !memory ? 8 : bit_test ? 12 : 15;
        EXPECT_EQ(time_of({0xCB, uint8_t(op)}, 0x00), want) << "CB " << std::hex << op;
    }
}

TEST(Timing, EveryEdOpcode) {
    for (unsigned op = 0; op < 256; ++op)
        EXPECT_EQ(time_of({0xED, uint8_t(op)}, 0x00, 0x0202), uint32_t(ed_repeating[op]))
            << "ED " << std::hex << op;
    // The last pass of a repeating instruction (BC = 1, B = 1) costs 16.
    for (unsigned op : {0xB0, 0xB1, 0xB2, 0xB3, 0xB8, 0xB9, 0xBA, 0xBB}) {
        uint16_t last_pass = (op & 2) ? 0x0100 : 0x0001;  // I/O counts B, the others BC
        EXPECT_EQ(time_of({0xED, uint8_t(op)}, 0x00, last_pass), 16u) << "ED " << std::hex << op;
    }
}

TEST(Timing, EveryDdAndFdOpcode) {
    int table[256];
    for (unsigned op = 0; op < 256; ++op) table[op] = 4 + unprefixed_flags_clear[op];
    table[0x76] = H;
    for (const Indexed& t : indexed) table[t.op] = t.tstates;
    for (unsigned prefix : {0xDD, 0xFD}) {
        for (unsigned op = 0; op < 256; ++op) {
            uint32_t want;
            if (op == 0xCB) continue;                      // the DDCB group below
            if (op == 0xED) want = 4 + 8;                  // DD ED 00: an ED no-operation
            else if (op == 0xDD || op == 0xFD) want = 12;  // DD DD 00: two prefixes, a NOP
            else if (op == 0x76) want = 8 + HALT_STOP;
            else want = uint32_t(table[op]);
            EXPECT_EQ(time_of({uint8_t(prefix), uint8_t(op)}, 0x00), want) << std::hex << prefix << " " << op;
        }
    }
}

TEST(Timing, EveryDdcbAndFdcbOpcode) {
    for (unsigned prefix : {0xDD, 0xFD})
        for (unsigned op = 0; op < 256; ++op) {
            uint32_t want = (op >> 6) == 1 ? 20 : 23;
            EXPECT_EQ(time_of({uint8_t(prefix), 0xCB, 0x05, uint8_t(op)}, 0x00), want)
                << std::hex << prefix << " CB 05 " << op;
        }
}

}  // namespace
