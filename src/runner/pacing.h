// Pacing of a program's run: the emulated clock against the host's.
//
// The host time that counts is everything but waits for input: the CPU core,
// the BDOS and BIOS calls, the console output and the sleeps. So a program that
// spends its time in file and console calls still runs at the set clock, while
// the time it waits for a key is not lag to catch up afterwards. Readings are
// passed in, so that the arithmetic can be followed without a real clock.
#pragma once
#include <cstdint>

struct Pacer {
    uint64_t ticks_per_ms = 0;    // host counter ticks in a millisecond
    uint64_t tstates_per_ms = 0;  // the set clock in kHz
    uint64_t start_ticks = 0;     // paced host time at the run's start
    // The lead is measured from here: T-states and paced host time that were
    // even. It moves when lag is given up and while the run is not paced.
    uint64_t origin_tstates = 0;
    uint64_t origin_ticks = 0;
};

// A lead of more than this many milliseconds is slept off.
constexpr int64_t PACE_SLEEP_AFTER_MS = 10;
// Lag beyond this many milliseconds (a host too slow for the set clock, a
// stopped process) is given up, not caught up at full speed afterwards.
constexpr int64_t PACE_CATCH_UP_MS = 100;

// `now` is the paced host time: the counter minus the ticks spent waiting for input.
Pacer pacer_start(uint32_t tstates_per_ms, uint32_t counter_frequency, uint64_t now);

// Emulated time ahead of paced host time, in counter ticks (below 0: behind),
// after `tstates` T-states of the run.
int64_t pacer_lead(const Pacer& pacer, uint64_t tstates, uint64_t now);

// Once per emulated millisecond: the whole milliseconds to sleep now (0 when
// the emulation is not far enough ahead). With `full_speed` nothing is paced:
// no sleep, and the run starts even with the host clock again when the pacing
// comes back.
uint32_t pacer_step(Pacer& pacer, uint64_t tstates, uint64_t now, bool full_speed);

// Milliseconds of paced host time since the run's start: machine.run_tstates divided by
// this is the clock the run reached.
uint64_t pacer_run_ms(const Pacer& pacer, uint64_t now);
// The same in microseconds: a short run's clock is not rounded off to a millisecond.
uint64_t pacer_run_us(const Pacer& pacer, uint64_t now);
