// The execution loop's time: the pacing against the host clock and how a
// slice's end is told from a trap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/clock.h"
#include "machine/machine.h"
#include "runner/pacing.h"
#include "runner/program_run_fixture.h"
#include "runner/simulated_run.h"

namespace {

class Pacing : public ProgramRunTest {};

// However much of the host's time the calls take, as long as the host keeps up,
// the run holds the set clock, and the reported clock is the one reached.
TEST(Pacer, HoldsTheSetClockWhateverShareTheCallsTake) {
    struct Case {
        const char* name;
        uint32_t khz;
        uint64_t cost_ticks;  // host time per emulated millisecond: core and calls
    };
    const Case cases[] = {
        {"CPU-bound at 10 MHz: 3 us in the core", 10000, 30},
        {"I/O-heavy at 10 MHz: 150 us of calls", 10000, 1500},
        {"nearly all host time in calls", 10000, 9000},
        {"4 MHz, 400 us of calls", 4000, 4000},
        {"1 kHz: one T-state a millisecond", 1, 20},
    };
    for (const Case& c : cases) {
        SimulatedRun run(c.khz);
        run.milliseconds(3000, c.cost_ticks);
        EXPECT_NEAR(run.reached_khz(), c.khz, c.khz * 0.01) << c.name;
        // Never more than the sleep threshold and one step ahead, never behind.
        int64_t lead = pacer_lead(run.pacer, run.tstates, run.now);
        EXPECT_LE(lead, (PACE_SLEEP_AFTER_MS + 1) * int64_t(SimulatedRun::TICKS_PER_MS)) << c.name;
        EXPECT_GE(lead, -int64_t(SimulatedRun::TICKS_PER_MS)) << c.name;
    }
}

// A host that cannot keep up runs as fast as it can and reports what it
// reached; it sleeps only when it is ahead again.
TEST(Pacer, AHostTooSlowNeverSleepsAndReportsItsClock) {
    SimulatedRun run(10000);
    run.milliseconds(2000, 12500);  // each emulated millisecond takes 1.25 ms
    EXPECT_EQ(run.slept_ms, 0u);
    EXPECT_NEAR(run.reached_khz(), 8000, 1);
    // Fast again (half a millisecond each): only the last lag below the limit
    // is caught up, then the lead is slept off.
    run.milliseconds(2000, 5000);
    EXPECT_GE(run.slept_ms, 1000u - 10 - uint64_t(PACE_CATCH_UP_MS) - 5);
    EXPECT_LE(run.slept_ms, 1000u);
}

// A short stall (a slow file call, a busy host) is caught up; a long one (a
// stopped process) is given up, so no burst at full speed follows it. Either
// way the report counts the real time.
TEST(Pacer, LagIsCaughtUpOnlyUpToALimit) {
    struct Case {
        uint64_t stall_ms;
        uint64_t sleep_afterwards_ms;  // in the next 1000 emulated milliseconds
        uint64_t run_ms;               // of the whole run
    };
    // Each emulated millisecond costs 50 us, so 1000 of them leave 950 ms to sleep.
    const Case cases[] = {{50, 950 - 50, 2000}, {2000, 950, 4000}};
    for (const Case& c : cases) {
        SimulatedRun run(10000);
        run.milliseconds(1000, 500);
        run.now += c.stall_ms * SimulatedRun::TICKS_PER_MS;
        uint64_t slept_before = run.slept_ms;
        run.milliseconds(1000, 500);
        uint64_t slept = run.slept_ms - slept_before;
        EXPECT_NEAR(double(slept), double(c.sleep_afterwards_ms), 12.0) << c.stall_ms;
        EXPECT_NEAR(double(run.run_ms()), double(c.run_ms), 12.0) << c.stall_ms;
    }
}

// At full speed nothing is slept and the time counts as it passes; when the
// pacing comes back, it starts even, without sleeping off what was gained.
TEST(Pacer, FullSpeedSleepsNothingAndPacingResumesEven) {
    SimulatedRun run(10000);
    run.milliseconds(3000, 1000, true);  // ten times the set clock
    EXPECT_EQ(run.slept_ms, 0u);
    EXPECT_EQ(run.run_ms(), 300u);
    EXPECT_NEAR(run.reached_khz(), 100000, 1);
    run.milliseconds(20, 300);
    EXPECT_LE(run.slept_ms, 20u);
    EXPECT_GE(run.slept_ms, 10u);
}

// A long chain of DD prefixes runs past its slice's budget until the prefixed
// instruction: at the top frequency such a slice ends some 144,000 T-states
// late, which must not pass for a HALT stop (the run would end as an illegal
// call at the chain's end, 0xF000).
TEST_F(Pacing, PrefixChainAcrossTheBudgetAtTheTopFrequencyIsNoTrap) {
    constexpr uint64_t OUTER_PASS = 10 + 65536 * 24 + 4 + 10;  // LD BC,0; 65536 inner passes; DEC E; JP NZ
    const uint64_t budget = uint64_t(MAX_FREQ_KHZ);
    const uint64_t before_chain =
        budget - 100000;  // the chain starts 100,000 T-states before the budget ends
    const uint64_t outer = (before_chain - 7 - 10) / OUTER_PASS;
    const uint64_t tail = (before_chain - 7 - 10 - outer * OUTER_PASS) / 24;
    ASSERT_TRUE(outer >= 1 && outer <= 255 && tail >= 1 && tail <= 65535);
    // clang-format off
    const uint8_t loops[] = {
        0x1E, uint8_t(outer),                  // 0100 LD E,outer
        0x01, 0x00, 0x00,                      // 0102 LD BC,0
        0x0B, 0x78, 0xB1, 0xC2, 0x05, 0x01,    // 0105 DEC BC; LD A,B; OR C; JP NZ,0105
        0x1D, 0xC2, 0x02, 0x01,                // 010B DEC E; JP NZ,0102
        0x01, uint8_t(tail), uint8_t(tail >> 8),  // 010F LD BC,tail
        0x0B, 0x78, 0xB1, 0xC2, 0x12, 0x01,    // 0112 DEC BC; LD A,B; OR C; JP NZ,0112
    };
    // clang-format on
    std::memcpy(&ram[TPA_START], loops, sizeof loops);
    // DD prefixes up to the prefixed JP to the BDOS entry below the program's
    // stack, whose word at 0xEFEE leads a final RET to WBOOT. Then C = 0 (left
    // by the loops) reaches the BDOS: function 0 ends the run through JP 0000h
    // and the BIOS jump table.
    const uint16_t chain = uint16_t(TPA_START + sizeof loops);
    const uint16_t chain_end = PROGRAM_SP - 4;
    std::memset(&ram[chain], 0xDD, chain_end - chain);
    ram[chain_end] = 0xC3;
    ram_set_word(machine, uint16_t(chain_end + 1), BDOS_ENTRY);
    machine.freq_khz = MAX_FREQ_KHZ;

    EXPECT_EQ(run(), "\nBIOS WBOOT\n");
    EXPECT_EQ(cpu.pc, bios_stop(BIOS_WBOOT));
    const uint64_t prefixes = chain_end - chain;
    EXPECT_EQ(machine.run_tstates,
              7 + outer * OUTER_PASS + 10 + tail * 24 + prefixes * 4 + 10 + 10 + 4 + 10 + 10 + 4);
    EXPECT_GT(machine.run_tstates, budget);
}

}  // namespace
