// The stop for a BDOS function or BIOS entry that the system does not
// provide: the machine halts until the user restarts it with Ctrl-C.
#include "bdos/bdos.h"
#include "console/console.h"
#include "host/streams.h"
#include "machine/machine.h"

void illegal_call(const char* name) {
    err_printf("\nIllegal call: %s! System halted.", name);
    // console_in delivers Ctrl-Q as Ctrl-C too.
    while (console_in() != 0x03) {
    }
    resume_restart_point();
}
