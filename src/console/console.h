// The console device: key status, key input, and output with the ANSI subset.
#pragma once
#include <cstdint>

uint8_t console_status();      // 0xFF when a key is waiting, else 0; never blocks
uint8_t console_in();          // blocks until a key
void console_out(uint8_t c);   // one byte through the escape-sequence subset

extern int wrap_pending;       // the last plain character landed in column 79

// Optional '-' and decimal digits after blanks and control characters;
// returns the characters consumed.
int parse_decimal(const char* text, int32_t* value);
