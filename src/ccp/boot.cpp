// Cold and warm boot: the sign-on, the boot image, and the command processor
// started again after every program.
#include "ccp/ccp.h"

#include "console/streams.h"
#include "machine/machine.h"
#include "runner/boot.h"

namespace {

constexpr char SIGN_ON[] =
    "\n\f\n64k CP/M vers 2.2\n"
    "Copyright (C) 1979, Digital Research\n"
    "cpmhost: CP/M 2.2 on a simulated Z80, drives on host directories\n";

}  // namespace

void cold_boot(CommandProcessor& ccp, Bdos& bdos) {
    out_write(SIGN_ON, sizeof SIGN_ON - 1);
    reset_machine_image(bdos.drives);
    warm_boot(ccp, bdos);
}

bool ccp_activation(CommandProcessor& ccp, Bdos& bdos, bool write_vectors) {
    try {
        if (write_vectors) {
            prepare_warm_boot(bdos.drives);
        } else {
            prepare_command_processor_entry(bdos.drives);
        }
        ccp_loop(ccp, bdos);
    } catch (const WarmRestartPoint&) {
        // A program's run ended, or Ctrl-C broke off console input: rebuild
        // the vectors and start the command processor again.
        return true;
    } catch (const CommandProcessorEntry&) {
        // A resident extension caught the warm boot and jumped to the
        // command processor's entry: it stays, and so does 0x0006.
        return false;
    }
}

void warm_boot(CommandProcessor& ccp, Bdos& bdos) {
    for (bool write_vectors = true;;) write_vectors = ccp_activation(ccp, bdos, write_vectors);
}
