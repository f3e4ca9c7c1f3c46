// The BIOS entry points reached through the jump table at 0xF800.
#pragma once
#include <cstdint>

struct Bdos;

// Serves BIOS entry `entry` (0..16) with the registers in cpu.
void bios_call(Bdos& bdos, int entry);
