// The character devices beside the console: the list device (the printer),
// the punch and the reader, as the BDOS and the BIOS both reach them.
#pragma once
#include <cstdint>

void list_out(uint8_t c);
void punch_out(uint8_t c);
uint8_t reader_in();
// 0xFF when the list device takes a character now, 0x00 when it does not.
uint8_t list_status();
