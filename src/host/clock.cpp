/*
 * Reads the monotonic clocks, sleeps in 100 ns ticks, and keeps a running total of the input waits
 * reported to it.
 */
#include "host/clock.h"

#include <cerrno>
#include <ctime>

#include "host/output.h"
#include "host/terminal.h"

namespace {

uint64_t input_wait_ticks = 0;

}  // namespace

uint64_t host_ticks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 500 ns give 20000005 ticks.
    return uint64_t(now.tv_sec) * HOST_COUNTER_FREQUENCY + uint64_t(now.tv_nsec) / 100;
}

// Wraps about every 429 seconds, so only differences taken in uint32_t survive a wrap.
uint32_t host_counter() { return uint32_t(host_ticks()); }

uint32_t host_coarse_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
}

uint32_t host_counter_frequency() { return HOST_COUNTER_FREQUENCY; }

void host_sleep_ticks(uint64_t ticks) {
    output_flush();  // what was written is seen during the sleep
    // 15000000 ticks become 1 s and 500000000 ns; the remainder keeps the nanoseconds below one
    // second, as nanosleep requires.
    timespec wait{time_t(ticks / HOST_COUNTER_FREQUENCY),
                  long(ticks % HOST_COUNTER_FREQUENCY) * (1000000000L / HOST_COUNTER_FREQUENCY)};
    // An interrupting signal leaves the unslept time in wait, so the retry sleeps only the rest.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {}
}

void host_sleep_ms(uint32_t milliseconds) {
    host_sleep_ticks(uint64_t(milliseconds) * (HOST_COUNTER_FREQUENCY / 1000));
}

uint64_t host_input_wait_ticks() { return input_wait_ticks; }

void host_count_input_wait(uint64_t ticks) { input_wait_ticks += ticks; }
