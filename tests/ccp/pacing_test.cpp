// The execution loop's time: the pacing against the host clock, how a slice's
// end is told from a trap, and the figures that "freq" reports from a run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ccp/ccp.h"
#include "ccp/commands.h"
#include "ccp/pacing.h"
#include "ccp/program_run_fixture.h"
#include "host/clock.h"
#include "host/streams.h"
#include "host/terminal.h"
#include "machine/machine.h"

namespace {

class Pacing : public ProgramRunTest {
protected:
    std::string freq_report(const char* argument = "") {
        streams_capture_start();
        command_freq(CommandArgument{argument, argument, argument});
        streams_capture_stop();
        return streams_captured_err();
    }
};

// A run on a simulated host clock (100 ns ticks): each emulated millisecond
// costs the host some time in the CPU core and in the calls it serves, then the
// pacing step sleeps what it says, and the host oversleeps a little.
struct SimulatedRun {
    static constexpr uint64_t TICKS_PER_MS = HOST_COUNTER_FREQUENCY / 1000;
    uint32_t khz;
    uint64_t now = 1234567;  // paced host time
    Pacer pacer;
    uint64_t tstates = 0;
    uint64_t slept_ms = 0;

    explicit SimulatedRun(uint32_t set_khz) : khz(set_khz), pacer(pacer_start(set_khz, HOST_COUNTER_FREQUENCY, now)) {}

    void milliseconds(int count, uint64_t cost_ticks, bool full_speed = false, uint64_t oversleep_ticks = 700) {
        for (int k = 0; k < count; ++k) {
            tstates += khz;
            now += cost_ticks;
            uint32_t sleep = pacer_step(pacer, tstates, now, full_speed);
            if (sleep > 0) now += sleep * TICKS_PER_MS + oversleep_ticks;
            slept_ms += sleep;
        }
    }
    uint64_t run_ms() const { return pacer_run_ms(pacer, now); }
    uint64_t run_us() const { return pacer_run_us(pacer, now); }
    double reached_khz() const { return double(tstates) / double(run_ms()); }
};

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

TEST_F(Pacing, FreqReportsTheFiguresOfARunPast32Bits) {
    // 9.4 G T-states at 10 MHz: more than 15 minutes of paced time, stepped
    // here a second at a time.
    SimulatedRun run(10000);
    for (int second = 0; second < 940; ++second) {
        run.tstates += 10000000;
        run.now += 1000 * SimulatedRun::TICKS_PER_MS;
        EXPECT_EQ(pacer_step(run.pacer, run.tstates, run.now, false), 0u);
    }
    run_tstates = run.tstates;
    run_ms = run.run_ms();
    run_us = run.run_us();
    freq_khz = 10000;
    EXPECT_EQ(freq_report(), "Requested frequency: 10000kHz\n"
                             "Last simulated frequency: 10000kHz (9400000000 cycles in 940000 ms)\n");

    struct Case {
        uint64_t tstates;
        uint64_t us;
        const char* line;
    };
    const Case cases[] = {
        // Just past 2^32 T-states at full speed, and just past 2^32 ms (50 days at 1 kHz).
        {4294967296u + 3000u, 1432000u, "Last simulated frequency: 2999280kHz (4294970296 cycles in 1432 ms)\n"},
        {4294967296u * 1000u, 4294967296000u,
         "Last simulated frequency: 1000kHz (4294967296000 cycles in 4294967296 ms)\n"},
        // A run of a millisecond and a half at 10 MHz reached 10 MHz, not 15.
        {15278u, 1528u, "Last simulated frequency: 9998kHz (15278 cycles in 1 ms)\n"},
    };
    for (const Case& c : cases) {
        run_tstates = c.tstates;
        run_us = c.us;
        run_ms = c.us / 1000;
        EXPECT_EQ(freq_report(), std::string("Requested frequency: 10000kHz\n") + c.line);
    }
}

// A long chain of DD prefixes runs past its slice's budget until the prefixed
// instruction: at the top frequency such a slice ends some 144,000 T-states
// late, which must not pass for a HALT stop (the run would end as an illegal
// call at the chain's end, 0xF000).
TEST_F(Pacing, PrefixChainAcrossTheBudgetAtTheTopFrequencyIsNoTrap) {
    constexpr uint64_t OUTER_PASS = 10 + 65536 * 24 + 4 + 10;  // LD BC,0; 65536 inner passes; DEC E; JP NZ
    const uint64_t budget = uint64_t(MAX_FREQ_KHZ);
    const uint64_t before_chain = budget - 100000;  // the chain starts 100,000 T-states before the budget ends
    const uint64_t outer = (before_chain - 7 - 10) / OUTER_PASS;
    const uint64_t tail = (before_chain - 7 - 10 - outer * OUTER_PASS) / 24;
    ASSERT_TRUE(outer >= 1 && outer <= 255 && tail >= 1 && tail <= 65535);
    const uint8_t loops[] = {
        0x1E, uint8_t(outer),                  // 0100 LD E,outer
        0x01, 0x00, 0x00,                      // 0102 LD BC,0
        0x0B, 0x78, 0xB1, 0xC2, 0x05, 0x01,    // 0105 DEC BC; LD A,B; OR C; JP NZ,0105
        0x1D, 0xC2, 0x02, 0x01,                // 010B DEC E; JP NZ,0102
        0x01, uint8_t(tail), uint8_t(tail >> 8),  // 010F LD BC,tail
        0x0B, 0x78, 0xB1, 0xC2, 0x12, 0x01,    // 0112 DEC BC; LD A,B; OR C; JP NZ,0112
    };
    std::memcpy(&ram[TPA_START], loops, sizeof loops);
    // DD prefixes up to the prefixed JP 0xF000 below the program's stack, whose
    // word at 0xEFEE leads a final RET to WBOOT. Then C = 0 (left by the loops)
    // reaches the BDOS through the JP at 0xF000: function 0 ends the run.
    const uint16_t chain = uint16_t(TPA_START + sizeof loops);
    const uint16_t chain_end = PROGRAM_SP - 4;
    std::memset(&ram[chain], 0xDD, chain_end - chain);
    ram[chain_end] = 0xC3;
    ram_set_word(uint16_t(chain_end + 1), BDOS_ENTRY);
    freq_khz = MAX_FREQ_KHZ;

    EXPECT_EQ(run(), "");
    EXPECT_EQ(cpu.pc, BDOS_STOP);
    const uint64_t prefixes = chain_end - chain;
    EXPECT_EQ(run_tstates, 7 + outer * OUTER_PASS + 10 + tail * 24 + prefixes * 4 + 10 + 10 + 4);
    EXPECT_GT(run_tstates, budget);
}

}  // namespace
