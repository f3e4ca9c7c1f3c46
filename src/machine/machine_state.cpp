// The emulated memory, the register record and the host-side machine variables.
#include "machine/machine.h"

#include "host/terminal.h"

uint8_t ram[65536];
CpuState cpu;

uint16_t dma_address = DEFAULT_DMA;
std::string start_directory;
const char* autoexec_path = nullptr;
uint8_t trace_setting = 0;
uint8_t bdos_trace = 0;
int32_t break_requested = 0;
int32_t freq_khz = 10000;
uint64_t run_tstates = 0;
uint64_t run_ms = 0;
uint64_t run_us = 0;
bool program_running = false;
int exit_status = EXIT_ALL_DONE;

void note_failure(ExitStatus status) {
    if (exit_status == EXIT_ALL_DONE) exit_status = status;
}

void resume_restart_point() { throw RestartPoint{}; }
void resume_warm_restart_point() { throw WarmRestartPoint{}; }

