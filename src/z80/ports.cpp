// The port hooks: the machine has no I/O devices.
#include "z80/z80.h"

// Nothing is connected: every port reads as a floating bus.
uint8_t port_in(uint8_t, uint8_t) { return 0xFF; }

// Writes go nowhere and cost no extra time.
uint32_t port_out(uint8_t, uint8_t, uint8_t) { return 0; }
