// The Z80 CPU core: runs instructions from cpu.pc in slices of a T-state budget.
#pragma once
#include <array>
#include <cstdint>

#include "machine/cpu_state.h"

// 0x04 for a byte of even parity, else 0: OR-ed into F as P/V.
inline constexpr std::array<uint8_t, 256> parity_table = [] {
    std::array<uint8_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned ones = 0;
        for (unsigned bit = 0; bit < 8; ++bit) ones += (v >> bit) & 1;
        table[v] = ones % 2 == 0 ? 0x04 : 0x00;
    }
    return table;
}();

// Why a slice ended. A HALT is told apart by this, never by the T-state count, so
// that no instruction sequence and no budget can pass for a trap.
enum class SliceEnd : uint8_t { BUDGET_SPENT, HALT };

SliceEnd cpu_execute(CpuState* state);

// Port hooks: the machine has no I/O devices.
uint8_t port_in(uint8_t high, uint8_t low);
uint32_t port_out(uint8_t high, uint8_t low, uint8_t value);
