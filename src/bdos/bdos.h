// The BDOS: CP/M 2.2 system calls served by host code on host directories and files.
#pragma once
#include <cstdint>

#include "bdos/drives.h"
#include "bdos/search.h"
#include "console/console.h"
#include "machine/machine.h"

// The BDOS's state: the drives (drives.h), the console's keys and echo, the
// return code and the program's search. The files and searches programs have
// bound are the host objects' (host_objects.h). It serves the machine it is
// made for (the FCBs, buffers and DMA address are in that machine's memory)
// and that machine's console.
struct Bdos {
    Machine& machine;
    Console& console;
    Drives drives;
    uint8_t lookahead_key = 0;  // a key read by the break check, kept for the next input
    uint8_t previous_key = 0;   // the last key taken by any reader: a CR there pairs with an LF next
    bool list_echo = false;     // console output also goes to the list device
    // A program polling for a key after the input has ended: since when (coarse ms).
    bool endless_wait_seen = false;
    uint32_t endless_wait_since = 0;
    // The program return code of function 108: the command processor clears
    // it before each program and looks at it when the program has ended.
    uint16_t program_return_code = 0;
    Search search;  // functions 17 and 18

    Bdos(Machine& served, Console& its_console) : machine(served), console(its_console), drives(served) {}
    // As made: nothing held, the drives as the options laid them out.
    void reset();
};

// Dispatch: function number (8 bits) and DE in, 16-bit result out.
uint16_t bdos_call(Bdos& bdos, uint8_t function, uint16_t de);

using BdosHandler = uint16_t (*)(Bdos& bdos, uint16_t de);
constexpr int BDOS_FUNCTION_COUNT = 41;
extern const BdosHandler bdos_handlers[BDOS_FUNCTION_COUNT];

// The break check of console output: a key is read ahead into
// bdos.lookahead_key, Ctrl-S pauses, Ctrl-C after it ends the program.
int console_break_check(Bdos& bdos);
// The same for the command processor's own look at keys typed ahead (a
// Ctrl-C before a batch line): not a program's poll, so every key counts.
int typed_ahead_check(Bdos& bdos);
void console_echo_char(Bdos& bdos, uint8_t c);
// Erases back to the column with BS, blank, BS, one position at a time.
void console_erase_back_to(Bdos& bdos, uint8_t column);
void console_new_line(Bdos& bdos, uint8_t column);
// A new line, unless the cursor is at the start of one already.
void console_start_line(Bdos& bdos);
[[noreturn]] void illegal_call(Bdos& bdos, const char* name);

// Drives (drives.h holds their state).
uint16_t select_drive(Drives& drives, uint8_t drive);
// Adds the drive to the login vector, as every selection and file call does.
void log_in_drive(Drives& drives, uint8_t drive);
// The disk reset of every warm boot: no drive read-only, drive A: and the
// current drive logged in.
void reset_drive_vectors(Drives& drives);
void set_dma(Machine& machine, uint16_t address);
// The drive's directory for a file call, which logs the drive in as a
// selection would; null, with the note a selection gives, when it cannot be
// opened.
struct ListedDirectory;
ListedDirectory* use_drive(Drives& drives, uint8_t drive);

// Files.
char* make_upper(char* text);

constexpr uint8_t PROGRAM_RETURN_CODE_FUNCTION = 108;
bool program_return_code_failed(const Bdos& bdos);

// The functions, by number.
uint16_t bdos_system_reset(Bdos& bdos, uint16_t de);            // 0
uint16_t bdos_console_input(Bdos& bdos, uint16_t de);           // 1
uint16_t bdos_console_output(Bdos& bdos, uint16_t de);          // 2
uint16_t bdos_reader_input(Bdos& bdos, uint16_t de);            // 3
uint16_t bdos_punch_output(Bdos& bdos, uint16_t de);            // 4
uint16_t bdos_list_output(Bdos& bdos, uint16_t de);             // 5
uint16_t bdos_direct_console_io(Bdos& bdos, uint16_t de);       // 6
uint16_t bdos_get_iobyte(Bdos& bdos, uint16_t de);              // 7
uint16_t bdos_set_iobyte(Bdos& bdos, uint16_t de);              // 8
uint16_t bdos_print_string(Bdos& bdos, uint16_t de);            // 9
uint16_t bdos_read_console_buffer(Bdos& bdos, uint16_t de);     // 10
uint16_t bdos_get_console_status(Bdos& bdos, uint16_t de);      // 11
uint16_t bdos_return_version(Bdos& bdos, uint16_t de);          // 12
uint16_t bdos_reset_disk_system(Bdos& bdos, uint16_t de);       // 13
uint16_t bdos_select_disk(Bdos& bdos, uint16_t de);             // 14
uint16_t bdos_open_file(Bdos& bdos, uint16_t de);               // 15
uint16_t bdos_close_file(Bdos& bdos, uint16_t de);              // 16
uint16_t bdos_search_first(Bdos& bdos, uint16_t de);            // 17
uint16_t bdos_search_next(Bdos& bdos, uint16_t de);             // 18
uint16_t bdos_delete_file(Bdos& bdos, uint16_t de);             // 19
uint16_t bdos_read_sequential(Bdos& bdos, uint16_t de);         // 20
uint16_t bdos_write_sequential(Bdos& bdos, uint16_t de);        // 21
uint16_t bdos_make_file(Bdos& bdos, uint16_t de);               // 22
uint16_t bdos_rename_file(Bdos& bdos, uint16_t de);             // 23
uint16_t bdos_return_login_vector(Bdos& bdos, uint16_t de);     // 24
uint16_t bdos_return_current_disk(Bdos& bdos, uint16_t de);     // 25
uint16_t bdos_set_dma_address(Bdos& bdos, uint16_t de);         // 26
uint16_t bdos_get_alloc_vector(Bdos& bdos, uint16_t de);        // 27
uint16_t bdos_write_protect_disk(Bdos& bdos, uint16_t de);      // 28
uint16_t bdos_get_readonly_vector(Bdos& bdos, uint16_t de);     // 29
uint16_t bdos_set_file_attributes(Bdos& bdos, uint16_t de);     // 30
uint16_t bdos_get_dpb_address(Bdos& bdos, uint16_t de);         // 31
uint16_t bdos_user_code(Bdos& bdos, uint16_t de);               // 32
uint16_t bdos_read_random(Bdos& bdos, uint16_t de);             // 33
uint16_t bdos_write_random(Bdos& bdos, uint16_t de);            // 34
uint16_t bdos_compute_file_size(Bdos& bdos, uint16_t de);       // 35
uint16_t bdos_set_random_record(Bdos& bdos, uint16_t de);       // 36
uint16_t bdos_reset_drive(Bdos& bdos, uint16_t de);             // 37
uint16_t bdos_no_function(Bdos& bdos, uint16_t de);             // 38, 39
uint16_t bdos_write_random_zero_fill(Bdos& bdos, uint16_t de);  // 40
uint16_t bdos_program_return_code(Bdos& bdos, uint16_t de);     // 108
