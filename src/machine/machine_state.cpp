// The emulated memory, the register record and the host-side machine variables.
#include "machine/machine.h"

#include "host/terminal.h"

uint8_t ram[65536];
CpuState cpu;

Machine machine;

void note_failure(ExitStatus status) {
    if (machine.exit_status == EXIT_ALL_DONE) machine.exit_status = status;
}

void resume_restart_point() { throw RestartPoint{}; }
void resume_warm_restart_point() { throw WarmRestartPoint{}; }
