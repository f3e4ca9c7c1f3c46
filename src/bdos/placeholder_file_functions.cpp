// Placeholder until the BDOS file functions land.
#include "bdos/bdos.h"
char* make_upper(char* text) { return text; }
// Like search, delete and make below, answers 0xFF, the code for not found or failed, whatever the
// FCB names.
uint16_t bdos_open_file(uint16_t) { return 0xFF; }
uint16_t bdos_close_file(uint16_t) { return 0; }
uint16_t bdos_search_first(uint16_t) { return 0xFF; }
uint16_t bdos_search_next(uint16_t) { return 0xFF; }
uint16_t bdos_delete_file(uint16_t) { return 0xFF; }
// 1 is end of file, so a read loop stops at its first record.
uint16_t bdos_read_sequential(uint16_t) { return 1; }
// 5 reports nothing written.
uint16_t bdos_write_sequential(uint16_t) { return 5; }
uint16_t bdos_make_file(uint16_t) { return 0xFF; }
uint16_t bdos_read_random(uint16_t) { return 1; }
uint16_t bdos_write_random(uint16_t) { return 5; }
uint16_t bdos_compute_file_size(uint16_t) { return 0xFF; }
uint16_t bdos_set_random_record(uint16_t) { return 0; }
