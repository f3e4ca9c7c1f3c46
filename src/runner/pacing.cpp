/*
 * Converts T-states run and host counter ticks into a lead in ticks, and from that lead decides
 * how long to sleep. Both origins move together, while the start reading stays fixed for the run's
 * totals.
 */
#include "runner/pacing.h"

Pacer pacer_start(uint32_t tstates_per_ms, uint32_t counter_frequency, uint64_t now) {
    Pacer pacer;
    pacer.ticks_per_ms = counter_frequency / 1000;
    pacer.tstates_per_ms = tstates_per_ms;
    pacer.start_ticks = now;
    pacer.origin_ticks = now;
    return pacer;
}

int64_t pacer_lead(const Pacer& pacer, uint64_t tstates, uint64_t now) {
    // Whole emulated milliseconds and the rest apart, so that no product
    // overflows however long the run.
    uint64_t run = tstates - pacer.origin_tstates;
    // At 10000 T-states and 1000000 ticks per millisecond, 25000 T-states give 2 * 1000000 + 5000
    // * 1000000 / 10000 = 2500000 ticks.
    uint64_t emulated = run / pacer.tstates_per_ms * pacer.ticks_per_ms +
                        run % pacer.tstates_per_ms * pacer.ticks_per_ms / pacer.tstates_per_ms;
    return int64_t(emulated) - int64_t(now - pacer.origin_ticks);
}

uint32_t pacer_step(Pacer& pacer, uint64_t tstates, uint64_t now, bool full_speed) {
    const int64_t ticks_per_ms = int64_t(pacer.ticks_per_ms);
    int64_t lead = pacer_lead(pacer, tstates, now);
    if (full_speed || lead < -PACE_CATCH_UP_MS * ticks_per_ms) {
        pacer.origin_tstates = tstates;
        pacer.origin_ticks = now;
        return 0;
    }
    // The division drops the fraction: a lead of 12.7 ms sleeps 12, and one of exactly 10 ms does
    // not sleep.
    if (lead > PACE_SLEEP_AFTER_MS * ticks_per_ms) return uint32_t(lead / ticks_per_ms);
    return 0;
}

uint64_t pacer_run_ms(const Pacer& pacer, uint64_t now) {
    return (now - pacer.start_ticks) / pacer.ticks_per_ms;
}

uint64_t pacer_run_us(const Pacer& pacer, uint64_t now) {
    return (now - pacer.start_ticks) * 1000 / pacer.ticks_per_ms;
}
