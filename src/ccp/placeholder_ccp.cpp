// Placeholder until the command processor lands: returns at once.
#include "ccp/bios.h"
#include "ccp/ccp.h"
const CommandEntry command_table[COMMAND_COUNT] = {};
void ccp_loop() {}
int find_command(const char*) { return -1; }
void print_fcb_name(uint16_t, int) {}
void load_program(const char*) {}
// A handler for std::exception does not catch this int.
void start_program(const char*) { throw 0; }
void run_program() { throw 0; }
void bios_call(int) {}
void bios_list(uint8_t) {}
void bios_punch(uint8_t) {}
uint8_t bios_reader() { return 0; }
uint8_t bios_listst() { return 0; }
