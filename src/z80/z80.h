// The Z80 CPU core: runs instructions from cpu.pc in slices of a T-state budget.
#pragma once
#include <cstdint>

#include "machine/cpu_state.h"

// T-states that HALT adds on top of its own 4, so that it ends any slice.
constexpr uint32_t HALT_MARK = 100000000;

extern uint8_t parity_table[256];  // 0x04 for even parity, OR-ed into F as P/V
void build_parity_table();

void cpu_execute(CpuState* state);

// Port hooks: the machine has no I/O devices.
uint8_t port_in(uint8_t high, uint8_t low);
uint32_t port_out(uint8_t high, uint8_t low, uint8_t value);
