// The machine record, failures and the restart points.
#include "machine/machine.h"

#include <memory>

#include "host/terminal.h"

// Rebuilds the machine at the same address, so references to it stay valid and the constructor
// points cpu.mem at its own ram.
void Machine::reset() {
    std::destroy_at(this);
    std::construct_at(this);
}

void note_failure(Machine& machine, ExitStatus status) {
    if (machine.exit_status == EXIT_ALL_DONE) machine.exit_status = status;
}

void resume_restart_point() { throw RestartPoint{}; }
void resume_warm_restart_point() { throw WarmRestartPoint{}; }
