// The Z80 CPU core: runs instructions from cpu.pc in slices of a T-state budget.
#pragma once
#include <cstdint>

#include "machine/cpu_state.h"

extern uint8_t parity_table[256];  // 0x04 for even parity, OR-ed into F as P/V
void build_parity_table();

// Why a slice ended. A HALT is told apart by this, never by the T-state count, so
// that no instruction sequence and no budget can pass for a trap.
enum class SliceEnd : uint8_t { BUDGET_SPENT, HALT };

SliceEnd cpu_execute(CpuState* state);

// Port hooks: the machine has no I/O devices.
uint8_t port_in(uint8_t high, uint8_t low);
uint32_t port_out(uint8_t high, uint8_t low, uint8_t value);
