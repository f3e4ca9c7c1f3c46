// The BIOS entry points reached through the jump table at 0xF800.
#pragma once
#include <cstdint>

// Serves BIOS entry `entry` (0..16) with the registers in cpu.
void bios_call(int entry);

// The devices behind the list, punch and reader entries (and BDOS 3, 4, 5).
void bios_list(uint8_t c);
void bios_punch(uint8_t c);
uint8_t bios_reader();
uint8_t bios_listst();
