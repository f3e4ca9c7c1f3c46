// A run on a simulated host clock, for the pacing and the figures it leaves.
#pragma once
#include <cstdint>

#include "host/clock.h"
#include "runner/pacing.h"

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

    explicit SimulatedRun(uint32_t set_khz)
        : khz(set_khz), pacer(pacer_start(set_khz, HOST_COUNTER_FREQUENCY, now)) {}

    void milliseconds(int count, uint64_t cost_ticks, bool full_speed = false,
                      uint64_t oversleep_ticks = 700) {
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
