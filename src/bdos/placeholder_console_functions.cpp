// Placeholder until the BDOS console and drive functions land.
#include "bdos/bdos.h"
uint8_t lookahead_key = 0;
bool list_echo = false;
// Answers 0 without looking at the console, so a caller sees the same result whatever is typed.
int console_break_check() { return 0; }
void console_echo_char(uint8_t) {}
void console_erase_char(uint8_t) {}
void console_new_line(uint8_t) {}
// Leaves by exception and never returns; a caller needs a handler that takes an int.
void illegal_call(const char*) { throw 0; }
uint16_t bdos_system_reset(uint16_t) { return 0; }
// Returns 0 at once instead of waiting for a key.
uint16_t bdos_console_input(uint16_t) { return 0; }
uint16_t bdos_console_output(uint16_t) { return 0; }
uint16_t bdos_reader_input(uint16_t) { return 0; }
uint16_t bdos_punch_output(uint16_t) { return 0; }
uint16_t bdos_list_output(uint16_t) { return 0; }
uint16_t bdos_direct_console_io(uint16_t) { return 0; }
uint16_t bdos_get_iobyte(uint16_t) { return 0; }
uint16_t bdos_set_iobyte(uint16_t) { return 0; }
uint16_t bdos_print_string(uint16_t) { return 0; }
// Leaves the buffer in memory unchanged, its count byte included.
uint16_t bdos_read_console_buffer(uint16_t) { return 0; }
uint16_t bdos_get_console_status(uint16_t) { return 0; }
uint16_t bdos_return_version(uint16_t) { return 0; }
