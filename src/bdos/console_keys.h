// Shared by the BDOS console functions and the line editor.
#pragma once
#include <cstdint>

// The next key: the one the break check holds, else one from the keyboard.
uint8_t take_key();
