// The slice loop: budget, prefixes, HALT, the refresh register, ports and repeated block
// instructions across slices.
#include <gtest/gtest.h>

#include "z80_test_support.h"

namespace {

TEST(Slice, BudgetZeroRunsExactlyOneInstructionWithItsPrefixes) {
    TestMachine m;
    m.put(0x0100, {0xFD, 0xDD, 0x21, 0x34, 0x12, 0x00});
    EXPECT_EQ(m.run(0), 18u);  // FD (4) + DD LD IX,nn (14)
    EXPECT_EQ(m.cpu.pc, 0x0105);
    EXPECT_EQ(m.cpu.ix, 0x1234);
    EXPECT_EQ(m.cpu.iy, 0x0000);
}

TEST(Slice, BudgetIsTestedAfterEachInstructionAndNeverAfterAPrefix) {
    struct Case {
        uint32_t budget;
        std::initializer_list<uint8_t> code;
        uint32_t tstates;
        uint16_t pc;
    };
    // clang-format off
    const Case cases[] = {
        {4, {0x00, 0x00, 0x00}, 8, 0x0102},                 // 4 <= 4 goes on, 8 > 4 stops
        {8, {0x00, 0x00, 0x00, 0x00}, 12, 0x0103},          // three NOPs in budget 8
        {4, {0x00, 0xDD, 0x21, 0x00, 0x00, 0x00}, 18, 0x0105},  // NOP, then DD + LD IX,nn
        {5, {0x00, 0xDD, 0xDD, 0xDD, 0x00, 0x00}, 20, 0x0105},  // prefixes run on
        {6, {0x01, 0x00, 0x00, 0x00}, 10, 0x0103},          // overshoot by one instruction
    };
    // clang-format on
    for (const Case& t : cases) {
        TestMachine m;
        m.put(0x0100, t.code);
        EXPECT_EQ(m.run(t.budget), t.tstates) << "budget " << t.budget;
        EXPECT_EQ(m.cpu.pc, t.pc) << "budget " << t.budget;
    }
}

// Budgets far above one instruction's time: the slice still ends on the first instruction
// past the budget, and every fetch on the way counts in R, wherever the budget ends.
TEST(Slice, ALongBudgetIsSpentToTheTState) {
    for (uint32_t budget : {8191u, 8192u, 8193u, 16387u, 100001u, 1000000u}) {
        TestMachine m;  // memory full of NOPs: PC wraps round it as often as it takes
        uint32_t nops = budget / 4 + 1;
        EXPECT_EQ(m.run(budget), nops * 4) << "budget " << budget;
        uint16_t end = uint16_t(0x0100 + nops);
        EXPECT_EQ(m.cpu.pc, end) << "budget " << budget;
        m.put(end, {0xED, 0x5F});  // LD A,R: every NOP so far, then its own two fetches
        m.run(0);
        EXPECT_EQ(m.cpu.a, 0x80 | ((nops + 2) & 0x7F)) << "budget " << budget;
    }
}

TEST(Slice, LongRunsInOneSliceKeepCountingR) {
    TestMachine m;  // 30,000 NOPs, LD A,R, HALT
    m.put(0x0100 + 30000, {0xED, 0x5F, 0x76});
    EXPECT_EQ(m.run(1000000), 30000u * 4 + 9 + 4);
    EXPECT_TRUE(m.halted);
    EXPECT_EQ(m.cpu.a, 0x80 | (30002 & 0x7F));

    // An LDIR of 65536 bytes in a slice of 50,000 T-states: 2,381 passes of 21.
    TestMachine l;
    set_regs(l.cpu, Regs{.b = 0, .c = 0, .d = 0x90, .h = 0x80});
    l.put(0x0100, {0xED, 0xB0});
    EXPECT_EQ(l.run(50000), 2381u * 21);
    EXPECT_EQ(l.cpu.pc, 0x0100);  // set back for the next pass
    EXPECT_EQ(unsigned(l.cpu.b << 8 | l.cpu.c), 65536u - 2381);
    l.put(0x0100, {0xED, 0x5F});
    l.run(0);
    EXPECT_EQ(l.cpu.a, 0x80 | ((2381 * 2 + 2) & 0x7F));
}

TEST(Slice, HaltEndsTheSliceAsAHaltStopWithPcAfterIt) {
    TestMachine m;
    m.put(0x0100, {0x00, 0x06, 0x05, 0x76, 0x00});
    EXPECT_EQ(m.run(1000), 4u + 7u + 4u);
    EXPECT_TRUE(m.halted);
    EXPECT_EQ(m.cpu.pc, 0x0104);
    EXPECT_EQ(m.cpu.b, 0x05);
    // The next slice goes on after the HALT; a prefixed HALT costs the prefix as well.
    m.put(0x0104, {0xDD, 0x76});
    EXPECT_EQ(m.run(1000), 8u);
    EXPECT_TRUE(m.halted);
    EXPECT_EQ(m.cpu.pc, 0x0106);
    // A spent budget is no HALT stop.
    m.put(0x0106, {0x00, 0x00});
    EXPECT_EQ(m.run(0), 4u);
    EXPECT_FALSE(m.halted);
}

TEST(Slice, RegistersComeBackUnchangedWhenOnlyTimePasses) {
    TestMachine m;
    // clang-format off
    Regs start{.a = 1, .f = 2, .b = 3, .c = 4, .d = 5, .e = 6, .h = 7, .l = 8, .ix = 0x1111,
               .iy = 0x2222, .sp = 0x3333, .pc = 0x0100, .i = 9, .r = 0x8A, .iff1 = 1,
               .iff2 = 1, .im = 2, .a_alt = 10, .f_alt = 11, .b_alt = 12, .c_alt = 13,
               .d_alt = 14, .e_alt = 15, .h_alt = 16, .l_alt = 17};
    // clang-format on
    set_regs(m.cpu, start);
    m.put(0x0100, {0x00, 0x00, 0x00, 0x76});
    m.run(100);
    Regs expected = start;
    expected.pc = 0x0104;
    EXPECT_EQ(regs_of(m.cpu), expected);
}

// LD A,R sees the fetches counted since the slice began (or since LD R,A).
TEST(RefreshRegister, CountsOpcodeFetchesPerGroup) {
    struct Case {
        const char* what;
        std::initializer_list<uint8_t> code;
        Regs before;
        uint8_t a;
    };
    // clang-format off
    const Case cases[] = {
        {"first in the slice", {0xED, 0x5F}, {.r = 0x05}, 0x82},
        {"after ten NOPs", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xED, 0x5F}, {.r = 0x05}, 0x8C},
        {"bit 7 of the record is ignored", {0xED, 0x5F}, {.r = 0x7F}, 0x82},
        {"CB counts two", {0xCB, 0x00, 0xED, 0x5F}, {}, 0x84},
        {"ED counts two", {0xED, 0x44, 0xED, 0x5F}, {}, 0x84},
        {"operands do not count", {0x01, 0x34, 0x12, 0xED, 0x5F}, {}, 0x83},
        {"each prefix counts", {0xDD, 0xFD, 0x21, 0x34, 0x12, 0xED, 0x5F}, {}, 0x85},
        {"DDCB counts two", {0xDD, 0xCB, 0x01, 0x06, 0xED, 0x5F}, {}, 0x84},
        {"LDIR counts two per pass", {0xED, 0xB0, 0xED, 0x5F}, {.b = 0, .c = 3, .d = 0x50, .h = 0x40},
         0x88},
        {"LD R,A sets the count", {0x3E, 0x7E, 0xED, 0x4F, 0x00, 0x00, 0xED, 0x5F}, {}, 0x02},
        {"LD R,A keeps bit 7", {0x3E, 0xF0, 0xED, 0x4F, 0xED, 0x5F}, {}, 0xF2},
        {"the count wraps in 7 bits", {0x3E, 0xFF, 0xED, 0x4F, 0x00, 0xED, 0x5F}, {}, 0x82},
    };
    // clang-format on
    for (const Case& t : cases) {
        TestMachine m;
        set_regs(m.cpu, t.before);
        m.put(0x0100, t.code);
        m.put(0x0100 + unsigned(t.code.size()), {0x76});
        m.run(100000);
        EXPECT_EQ(m.cpu.a, t.a) << t.what;
        EXPECT_EQ(m.cpu.r, t.a) << t.what;  // LD A,R also sets the working R
    }
}

TEST(RefreshRegister, ASliceWithoutRTransfersSetsBit7Only) {
    TestMachine m;
    m.cpu.r = 0x15;
    m.put(0x0100, {0x00, 0x00, 0x00});
    m.run(8);
    EXPECT_EQ(m.cpu.r, 0x95);
}

// The count goes on from one slice to the next: a program that waits for a
// key through calls that each end a slice, then reads R, sees how long it
// waited, not a value that restarts at every call.
TEST(RefreshRegister, TheCountGoesOnAcrossSlices) {
    TestMachine m;
    m.put(0x0100, {0x00, 0x00, 0x00, 0x00, 0x00, 0xED, 0x5F});
    m.run(8);  // three NOPs: the budget is tested after each instruction
    ASSERT_EQ(m.cpu.pc, 0x0103);
    m.run(100);
    EXPECT_EQ(m.cpu.a, 0x87);  // three fetches, two more NOPs, then ED and 5F
}

TEST(RefreshRegister, LdRAStoresTheValueAsIs) {
    TestMachine m;
    m.put(0x0100, {0x3E, 0x45, 0xED, 0x4F, 0x00, 0x00});
    m.run(20);
    EXPECT_EQ(m.cpu.r, 0x45);
}

TEST(Ports, InputReadsFFAndOutputCostsNothing) {
    EXPECT_EQ(port_in(0x12, 0x34), 0xFF);
    EXPECT_EQ(port_out(0x12, 0x34, 0x56), 0u);
    EXPECT_EQ(parity_table[0x00], 0x04);
    EXPECT_EQ(parity_table[0x01], 0x00);
    EXPECT_EQ(parity_table[0x03], 0x04);
    EXPECT_EQ(parity_table[0x80], 0x00);
    EXPECT_EQ(parity_table[0xFF], 0x04);
    EXPECT_EQ(parity_table[0x7F], 0x00);
}

// A repeating block instruction makes one pass per execution and resumes in the next slice.
TEST(BlockRepeat, LdirAcrossSlicesMovesEveryByte) {
    TestMachine m;
    for (unsigned k = 0; k < 100; ++k) m.memory[0x4000 + k] = uint8_t(k * 7 + 1);
    m.put(0x0100, {0xED, 0xB0, 0x76});
    set_regs(m.cpu, Regs{.b = 0, .c = 100, .d = 0x50, .h = 0x40});
    uint32_t total = 0;
    int slices = 0;
    for (;;) {
        uint32_t spent = m.run(50);  // a few passes per slice
        ++slices;
        total += spent;
        if (m.halted) break;
        ASSERT_LT(slices, 1000);
    }
    EXPECT_EQ(total, 99u * 21 + 16 + 4);
    EXPECT_GT(slices, 30);
    for (unsigned k = 0; k < 100; ++k) ASSERT_EQ(m.memory[0x5000 + k], uint8_t(k * 7 + 1)) << k;
    EXPECT_EQ(m.cpu.b << 8 | m.cpu.c, 0);
    EXPECT_EQ(m.cpu.h << 8 | m.cpu.l, 0x4064);
    EXPECT_EQ(m.cpu.d << 8 | m.cpu.e, 0x5064);
    EXPECT_EQ(m.cpu.pc, 0x0103);
}

TEST(BlockRepeat, LdirWithBcZeroMoves65536Bytes) {
    TestMachine m;
    m.put(0x0100, {0xED, 0xB0, 0x76});
    set_regs(m.cpu, Regs{.d = 0x40, .h = 0x40});  // onto itself: the code survives
    EXPECT_EQ(m.run(0), 21u);                     // one pass per execution
    EXPECT_EQ(m.cpu.b << 8 | m.cpu.c, 0xFFFF);
    EXPECT_EQ(m.cpu.pc, 0x0100);
    EXPECT_EQ(m.run(2000000), 65534u * 21 + 16 + 4);
    EXPECT_TRUE(m.halted);
    EXPECT_EQ(m.cpu.b << 8 | m.cpu.c, 0);
    EXPECT_EQ(m.cpu.h << 8 | m.cpu.l, 0x4000);
}

TEST(BlockRepeat, APassThatOverwritesTheInstructionIsRefetched) {
    TestMachine m;
    m.put(0x0100, {0xED, 0xB0, 0x76});
    m.put(0x0200, {0x11, 0x22, 0x00, 0x33});
    // The third pass writes a NOP over the ED byte; what follows is NOP, OR B, HALT.
    set_regs(m.cpu, Regs{.b = 0, .c = 4, .d = 0x00, .e = 0xFE, .h = 0x02, .l = 0x00});
    EXPECT_EQ(m.run(100000), 3u * 21 + 4 + 4 + 4);
    EXPECT_TRUE(m.halted);
    EXPECT_EQ(m.memory[0x00FE], 0x11);
    EXPECT_EQ(m.memory[0x00FF], 0x22);
    EXPECT_EQ(m.memory[0x0100], 0x00);
    EXPECT_EQ(m.memory[0x0101], 0xB0);
    EXPECT_EQ(m.cpu.b << 8 | m.cpu.c, 1);
    EXPECT_EQ(m.cpu.pc, 0x0103);
}

TEST(BlockRepeat, CpirFindsAByteAcrossSlices) {
    TestMachine m;
    m.put(0x0100, {0xED, 0xB1, 0x76});
    m.memory[0x4000 + 40] = 0x99;
    set_regs(m.cpu, Regs{.a = 0x99, .b = 0, .c = 200, .h = 0x40});
    uint32_t total = 0;
    for (int k = 0; k < 100; ++k) {
        uint32_t spent = m.run(100);
        total += spent;
        if (m.halted) break;
    }
    EXPECT_EQ(total, 40u * 21 + 16 + 4);
    EXPECT_EQ(m.cpu.h << 8 | m.cpu.l, 0x4029);
    EXPECT_EQ(m.cpu.b << 8 | m.cpu.c, 159);
    EXPECT_EQ(m.cpu.f, 0x46);  // Z (found), N, P/V (bytes remain)
}

TEST(BlockRepeat, InirAndOtirRunUntilBIsZero) {
    TestMachine m;
    m.put(0x0100, {0xED, 0xB2, 0x06, 0x02, 0xED, 0xB3, 0x76});  // INIR; LD B,2; OTIR
    set_regs(m.cpu, Regs{.f = 0x01, .b = 3, .c = 0x10, .h = 0x40});
    EXPECT_EQ(m.run(1000), (2u * 21 + 16) + 7 + (21 + 16) + 4);
    EXPECT_TRUE(m.halted);
    for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(m.memory[0x4000 + k], 0xFF);
    EXPECT_EQ(m.memory[0x4003], 0x00);
    EXPECT_EQ(m.cpu.h << 8 | m.cpu.l, 0x4005);
    EXPECT_EQ(m.cpu.b, 0);
    EXPECT_EQ(m.cpu.f, 0x52);  // Z, H, N; INIR cleared C
}

}  // namespace

namespace {

// A memory full of prefixes would hold a slice for ever. Once the chain is known to be
// endless the slice ends before a prefix byte, and the next slice goes on from there.
TEST(Slice, AnEndlessChainOfPrefixesStillEndsTheSlice) {
    TestMachine m;
    for (unsigned k = 0; k < 65536; ++k) m.memory[k] = (k & 1) ? 0xFD : 0xDD;
    // The chain is known to be endless once it has spent more than 4 * 65536 T-states
    // beyond the budget's start; the slice stops at the first prefix after that.
    uint32_t spent = m.run(1000);
    EXPECT_EQ(spent, 1000u + 65536 * 4 + 4);
    EXPECT_FALSE(m.halted);  // however far past its budget, the slice was no HALT stop
    // Every prefix spent was one counted fetch; PC stands at the first one not spent.
    EXPECT_EQ(m.cpu.pc, uint16_t(0x0100 + spent / 4));
    uint32_t again = m.run(0);
    EXPECT_EQ(again, 65536u * 4 + 4);
    EXPECT_EQ(m.cpu.pc, uint16_t(0x0100 + (spent + again) / 4));
    EXPECT_FALSE(m.halted);
}

// The same with a budget of many thousand T-states: the chain is known to be endless at the
// same distance beyond the budget.
TEST(Slice, AnEndlessChainOfPrefixesEndsAsFarBeyondALongBudget) {
    TestMachine m;
    for (unsigned k = 0; k < 65536; ++k) m.memory[k] = (k & 1) ? 0xFD : 0xDD;
    uint32_t spent = m.run(100000);
    EXPECT_EQ(spent, 100000u + 65536 * 4 + 4);
    EXPECT_FALSE(m.halted);
    EXPECT_EQ(m.cpu.pc, uint16_t(0x0100 + spent / 4));
    m.put(m.cpu.pc, {0xED, 0x5F});  // every prefix spent was a counted fetch
    m.run(0);
    EXPECT_EQ(m.cpu.a, 0x80 | ((spent / 4 + 2) & 0x7F));
}

// A long chain ending in a HALT is a HALT stop, whatever the chain cost.
TEST(Slice, APrefixChainEndingInAHaltIsAHaltStop) {
    TestMachine m;
    for (unsigned k = 0; k < 30000; ++k) m.memory[0x0100 + k] = 0xDD;
    m.memory[0x0100 + 30000] = 0x76;
    EXPECT_EQ(m.run(10), 30000u * 4 + 4);
    EXPECT_TRUE(m.halted);
    EXPECT_EQ(m.cpu.pc, 0x0100 + 30001);
}

}  // namespace
