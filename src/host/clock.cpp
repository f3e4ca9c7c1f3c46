#include "host/clock.h"

#include <cerrno>
#include <ctime>

#include "host/terminal.h"

uint32_t host_counter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ticks = uint64_t(now.tv_sec) * HOST_COUNTER_FREQUENCY + uint64_t(now.tv_nsec) / 100;
    return uint32_t(ticks);
}

uint32_t host_counter_frequency() { return HOST_COUNTER_FREQUENCY; }

void host_sleep_ms(uint32_t milliseconds) {
    host_screen_flush();  // what was written is seen during the sleep
    timespec wait{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}
