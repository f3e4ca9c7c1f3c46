// The port hooks and the parity table: the machine has no I/O devices.
#include "z80/z80.h"

uint8_t parity_table[256];

void build_parity_table() {
    for (unsigned v = 0; v < 256; ++v) {
        unsigned ones = 0;
        for (unsigned bit = 0; bit < 8; ++bit) ones += (v >> bit) & 1;
        parity_table[v] = (ones % 2 == 0) ? 0x04 : 0x00;
    }
}

// Nothing is connected: every port reads as a floating bus.
uint8_t port_in(uint8_t, uint8_t) { return 0xFF; }

// Writes go nowhere and cost no extra time.
uint32_t port_out(uint8_t, uint8_t, uint8_t) { return 0; }
