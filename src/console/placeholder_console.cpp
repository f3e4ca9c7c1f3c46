// Placeholder until the console device lands.
#include "console/console.h"
#include "host/streams.h"
int wrap_pending = 0;
uint8_t console_status() { return 0; }
uint8_t console_in() { return 0x03; }
void console_out(uint8_t c) { out_char(c); }
int parse_decimal(const char*, int32_t* value) { *value = 0; return 0; }
