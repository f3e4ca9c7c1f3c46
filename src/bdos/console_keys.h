// Shared by the BDOS console functions and the line editor.
#pragma once
#include <cstdint>

struct Bdos;

// Every console read, of the BDOS and of the BIOS alike, goes through these
// two, so that the key the break check holds is the next one read and the
// status reports it.
// The next key: the one the break check holds, else one from the keyboard.
uint8_t take_key(Bdos& bdos);
// True when a key is held by the break check or waits at the keyboard.
bool key_waiting(Bdos& bdos);
