// The BDOS: CP/M 2.2 system calls served by host code on host directories and files.
#pragma once
#include <cstdint>

#include "bdos/drives.h"
#include "bdos/search.h"

// Dispatch: function number (8 bits) and DE in, 16-bit result out.
uint16_t bdos_call(uint8_t function, uint16_t de);

using BdosHandler = uint16_t (*)(uint16_t de);
constexpr int BDOS_FUNCTION_COUNT = 41;
extern const BdosHandler bdos_handlers[BDOS_FUNCTION_COUNT];

// The BDOS's state for the whole process, beside the drives (drives.h) and
// the files and searches programs have bound (host_objects.h).
struct Bdos {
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

    void reset() { *this = Bdos{}; }
};

extern Bdos bdos;

// The break check of console output: a key is read ahead into
// bdos.lookahead_key, Ctrl-S pauses, Ctrl-C after it ends the program.
int console_break_check();
// The same for the command processor's own look at keys typed ahead (a
// Ctrl-C before a batch line): not a program's poll, so every key counts.
int typed_ahead_check();
void console_echo_char(uint8_t c);
// Erases back to the column with BS, blank, BS, one position at a time.
void console_erase_back_to(uint8_t column);
void console_new_line(uint8_t column);
// A new line, unless the cursor is at the start of one already.
void console_start_line();
[[noreturn]] void illegal_call(const char* name);

// Drives (drives.h holds their state).
uint16_t select_drive(uint8_t drive);
// Adds the drive to the login vector, as every selection and file call does.
void log_in_drive(uint8_t drive);
// The disk reset of every warm boot: no drive read-only, drive A: and the
// current drive logged in.
void reset_drive_vectors();
void set_dma(uint16_t address);
// The drive's directory for a file call, which logs the drive in as a
// selection would; null, with the note a selection gives, when it cannot be
// opened.
struct ListedDirectory;
ListedDirectory* use_drive(uint8_t drive);

// Files.
char* make_upper(char* text);

constexpr uint8_t PROGRAM_RETURN_CODE_FUNCTION = 108;
bool program_return_code_failed();

// The functions, by number.
uint16_t bdos_system_reset(uint16_t de);            // 0
uint16_t bdos_console_input(uint16_t de);           // 1
uint16_t bdos_console_output(uint16_t de);          // 2
uint16_t bdos_reader_input(uint16_t de);            // 3
uint16_t bdos_punch_output(uint16_t de);            // 4
uint16_t bdos_list_output(uint16_t de);             // 5
uint16_t bdos_direct_console_io(uint16_t de);       // 6
uint16_t bdos_get_iobyte(uint16_t de);              // 7
uint16_t bdos_set_iobyte(uint16_t de);              // 8
uint16_t bdos_print_string(uint16_t de);            // 9
uint16_t bdos_read_console_buffer(uint16_t de);     // 10
uint16_t bdos_get_console_status(uint16_t de);      // 11
uint16_t bdos_return_version(uint16_t de);          // 12
uint16_t bdos_reset_disk_system(uint16_t de);       // 13
uint16_t bdos_select_disk(uint16_t de);             // 14
uint16_t bdos_open_file(uint16_t de);               // 15
uint16_t bdos_close_file(uint16_t de);              // 16
uint16_t bdos_search_first(uint16_t de);            // 17
uint16_t bdos_search_next(uint16_t de);             // 18
uint16_t bdos_delete_file(uint16_t de);             // 19
uint16_t bdos_read_sequential(uint16_t de);         // 20
uint16_t bdos_write_sequential(uint16_t de);        // 21
uint16_t bdos_make_file(uint16_t de);               // 22
uint16_t bdos_rename_file(uint16_t de);             // 23
uint16_t bdos_return_login_vector(uint16_t de);     // 24
uint16_t bdos_return_current_disk(uint16_t de);     // 25
uint16_t bdos_set_dma_address(uint16_t de);         // 26
uint16_t bdos_get_alloc_vector(uint16_t de);        // 27
uint16_t bdos_write_protect_disk(uint16_t de);      // 28
uint16_t bdos_get_readonly_vector(uint16_t de);     // 29
uint16_t bdos_set_file_attributes(uint16_t de);     // 30
uint16_t bdos_get_dpb_address(uint16_t de);         // 31
uint16_t bdos_user_code(uint16_t de);               // 32
uint16_t bdos_read_random(uint16_t de);             // 33
uint16_t bdos_write_random(uint16_t de);            // 34
uint16_t bdos_compute_file_size(uint16_t de);       // 35
uint16_t bdos_set_random_record(uint16_t de);       // 36
uint16_t bdos_reset_drive(uint16_t de);             // 37
uint16_t bdos_no_function(uint16_t de);             // 38, 39
uint16_t bdos_write_random_zero_fill(uint16_t de);  // 40
uint16_t bdos_program_return_code(uint16_t de);     // 108
