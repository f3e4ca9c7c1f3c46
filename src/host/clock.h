// The host's high-resolution counter and millisecond sleeps.
#pragma once
#include <cstdint>

constexpr uint32_t HOST_COUNTER_FREQUENCY = 10000000;  // 100 ns ticks

uint32_t host_counter();            // low 32 bits of the monotonic counter
uint32_t host_counter_frequency();
void host_sleep_ms(uint32_t milliseconds);
