// The emulated machine and the host-side variables that several subsystems share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/cpu_state.h"
#include "machine/memory_map.h"

// The clocks a run may be set to. A slice is one emulated millisecond, and the
// break is looked for between slices: at the ceiling, some 30 times what the
// CPU core reaches on a fast host, a slice still lasts only about 30 ms.
constexpr int32_t MIN_FREQ_KHZ = 1;
constexpr int32_t MAX_FREQ_KHZ = 100000000;

// The process's exit status: 0 while every command ran and ended normally,
// else the value of the first failure, so that a script or a Makefile can
// tell that a build step went wrong.
enum ExitStatus : int {
    EXIT_ALL_DONE = 0,
    EXIT_PROGRAM_FAILED = 1,  // a program's return code (BDOS function 108) says it failed
    EXIT_USAGE = 2,           // a bad option or argument
    EXIT_NOT_LOADED = 3,      // a command that is not there or does not fit in memory
    EXIT_STOPPED = 4,         // an illegal call, or a BDOS or BIOS call the system does not serve
    EXIT_BATCH_ENDED = 5,     // a batch ended by an error
};

// The emulated machine: its 64 KB of memory and the Z80's registers, and how
// it runs programs, which the layers above the core share: the clock, the
// trace, the figures of the last run, where the process started, how it is to
// end, and the DMA address. The start-up owns the run's machine and passes it
// down; the registers point into its own memory, so it is never copied.
struct Machine {
    uint8_t ram[65536] = {};
    CpuState cpu{};
    int32_t freq_khz = 10000;      // T-states per emulated millisecond
    uint8_t trace_setting = 0;     // trace wish set by "bflg"
    uint8_t bdos_trace = 0;        // trace flag of the running program
    bool program_running = false;  // a program runs: the screen is its own
    // 64-bit, so that the figures of a long run ("freq" reports them) never wrap.
    uint64_t run_tstates = 0;     // T-states since the last program start
    uint64_t run_ms = 0;          // milliseconds since the last program start
    uint64_t run_us = 0;          // the same time in microseconds, for the clock reached
    std::string start_directory;  // the current directory at program start
    int exit_status = EXIT_ALL_DONE;
    uint16_t dma_address = DEFAULT_DMA;  // DMA address of record transfers

    Machine() { cpu.mem = ram; }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    // Memory cleared, the registers zero, the settings back to their defaults.
    void reset();
};

// Records a failure; the first one is the status.
void note_failure(Machine& machine, ExitStatus status);

// Little-endian words in emulated memory; addresses wrap at 0x10000.
inline uint16_t ram_word(const Machine& machine, uint16_t address) {
    return uint16_t(machine.ram[address] | machine.ram[uint16_t(address + 1)] << 8);
}
inline void ram_set_word(Machine& machine, uint16_t address, uint16_t value) {
    machine.ram[address] = uint8_t(value);
    machine.ram[uint16_t(address + 1)] = uint8_t(value >> 8);
}

// Restart points. Resuming one throws; the frame that saved it catches.
struct RestartPoint {};      // full restart: banner, cold boot, script from the top
struct WarmRestartPoint {};  // warm boot: vectors rebuilt, command processor again
// A jump to the command processor's entry in memory (a resident extension
// that caught the warm boot): the command processor again, with memory,
// vectors and 0x0006 as the program left them.
struct CommandProcessorEntry {};
struct ProcessExit {            // "exit", or the end of keyboard input: the process ends
    bool exit_command = false;  // the "exit" command
};

[[noreturn]] void resume_restart_point();
[[noreturn]] void resume_warm_restart_point();
