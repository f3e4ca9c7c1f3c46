// The BDOS dispatcher: one handler per CP/M 2.2 function number.
#include "bdos/bdos.h"

#include <memory>

#include "bdos/image_functions.h"
#include "console/console.h"

// Indexed directly by function number, so the position of a handler is its number. A number
// without a meaning still needs a handler in its place, or all those after it would shift.
const BdosHandler bdos_handlers[BDOS_FUNCTION_COUNT] = {
    bdos_system_reset,            // 0
    bdos_console_input,           // 1
    bdos_console_output,          // 2
    bdos_reader_input,            // 3
    bdos_punch_output,            // 4
    bdos_list_output,             // 5
    bdos_direct_console_io,       // 6
    bdos_get_iobyte,              // 7
    bdos_set_iobyte,              // 8
    bdos_print_string,            // 9
    bdos_read_console_buffer,     // 10
    bdos_get_console_status,      // 11
    bdos_return_version,          // 12
    bdos_reset_disk_system,       // 13
    bdos_select_disk,             // 14
    bdos_open_file,               // 15
    bdos_close_file,              // 16
    bdos_search_first,            // 17
    bdos_search_next,             // 18
    bdos_delete_file,             // 19
    bdos_read_sequential,         // 20
    bdos_write_sequential,        // 21
    bdos_make_file,               // 22
    bdos_rename_file,             // 23
    bdos_return_login_vector,     // 24
    bdos_return_current_disk,     // 25
    bdos_set_dma_address,         // 26
    bdos_get_alloc_vector,        // 27
    bdos_write_protect_disk,      // 28
    bdos_get_readonly_vector,     // 29
    bdos_set_file_attributes,     // 30
    bdos_get_dpb_address,         // 31
    bdos_user_code,               // 32
    bdos_read_random,             // 33
    bdos_write_random,            // 34
    bdos_compute_file_size,       // 35
    bdos_set_random_record,       // 36
    bdos_reset_drive,             // 37
    bdos_no_function,             // 38
    bdos_no_function,             // 39
    bdos_write_random_zero_fill,  // 40
};

namespace {

// Functions 13 to 40 work on drives and files: a program calling them is
// busy, not waiting for a key.
constexpr uint8_t FIRST_DISK_FUNCTION = 13;

}  // namespace

// Rebuilds the object in place, so pointers and references to it keep their address. The machine
// and the console are not rebuilt; their references are copied to locals first, because the
// members may not be read once the object is destroyed.
void Bdos::reset() {
    Machine& served = machine;
    Console& its_console = console;
    std::destroy_at(this);
    std::construct_at(this, served, its_console);
}

// Offers the call to the image drives first; only when they decline it does the table get it. A
// number that nothing takes returns 0.
uint16_t bdos_call(Bdos& bdos, uint8_t function, uint16_t de) {
    // Set before any handler runs, so calls answered by the image drives count as busy too.
    if (function >= FIRST_DISK_FUNCTION) bdos.console.busy_since_poll = true;
    uint16_t result = 0;
    // result is used only when the image side reports that it took the call.
    if (image_function_call(bdos.drives, function, de, &result)) return result;
    // The bound keeps a number past the table from reading beyond its end.
    if (function < BDOS_FUNCTION_COUNT) return bdos_handlers[function](bdos, de);
    // CP/M 3's return code, which programs built for 2.2 and 3 alike set.
    if (function == PROGRAM_RETURN_CODE_FUNCTION) return bdos_program_return_code(bdos, de);
    return 0;
}

// 38 and 39 have no meaning in CP/M 2.2.
uint16_t bdos_no_function(Bdos&, uint16_t) { return 0; }
