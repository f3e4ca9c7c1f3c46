// The host's high-resolution counter and millisecond sleeps.
#pragma once
#include <cstdint>

constexpr uint32_t HOST_COUNTER_FREQUENCY = 10000000;  // 100 ns ticks

uint32_t host_counter();  // low 32 bits of the monotonic counter
uint64_t host_ticks();    // the whole monotonic counter, in the same ticks
uint32_t host_counter_frequency();
void host_sleep_ms(uint32_t milliseconds);
void host_sleep_ticks(uint64_t ticks);  // a sleep finer than a millisecond

// Ticks spent blocked waiting for input since the process started. The paced
// clock leaves them out: a program waiting for a key is not late.
uint64_t host_input_wait_ticks();
void host_count_input_wait(uint64_t ticks);  // the input layer reports each wait

// Milliseconds of a cheap, coarse clock (it advances in steps of a few
// milliseconds), for limits on how often something is done per character.
uint32_t host_coarse_ms();
