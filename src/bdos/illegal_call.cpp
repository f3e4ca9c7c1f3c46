// The stop for a BDOS function or BIOS entry that the system does not
// provide: the machine halts until the user restarts it with Ctrl-C.
#include "bdos/bdos.h"
#include "bdos/console_keys.h"
#include "console/ascii.h"
#include "console/streams.h"
#include "machine/machine.h"

void illegal_call(Bdos& bdos, const char* name) {
    err_printf("\nIllegal call: %s! System halted.\n", name);
    note_failure(bdos.machine, EXIT_STOPPED);
    for (;;) {
        uint8_t key = take_key(bdos);
        if (key == CTRL_C || key == CTRL_Q) break;
    }
    resume_restart_point();
}
