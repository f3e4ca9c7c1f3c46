// Placeholder until the CPU core lands: stops every slice at once.
#include "z80/z80.h"
uint8_t parity_table[256];
void build_parity_table() {}
void cpu_execute(CpuState* state) { state->tstates = HALT_MARK + 4; }
uint8_t port_in(uint8_t, uint8_t) { return 0xFF; }
uint32_t port_out(uint8_t, uint8_t, uint8_t) { return 0; }
