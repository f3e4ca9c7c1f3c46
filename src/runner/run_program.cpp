// The execution loop: runs the program at 0x0100 in slices of one emulated
// millisecond, paces them against the host clock (the calls it serves count as
// time spent, waits for keys do not), and serves the BDOS and BIOS calls that
// reach it as HALT stops at the trap addresses.
#include "bdos/bdos.h"
#include "console/console.h"
#include "host/clock.h"
#include "host/key_state.h"
#include "console/streams.h"
#include "machine/machine.h"
#include "runner/bios.h"
#include "runner/pacing.h"
#include "runner/run_program.h"
#include "z80/z80.h"

namespace {

// The word at the program's start stack leads a final RET into BIOS WBOOT.
constexpr uint16_t FINAL_RET_TARGET = 0xF803;
constexpr uint16_t PROGRAM_MEMORY_END = 0xF000;  // stops below this are plain HALTs
constexpr uint16_t CCP_COLD_STOP = CCP_COLD_TRAP + 1;
constexpr uint16_t CCP_WARM_STOP = CCP_WARM_TRAP + 1;

void serve_bdos_call(Bdos& bdos) {
    Machine& machine = bdos.machine;
    CpuState& cpu = machine.cpu;
    const uint8_t* ram = machine.ram;
    uint8_t function = cpu.c;
    uint16_t result = bdos_call(bdos, function, uint16_t(cpu.d << 8 | cpu.e));
    if (machine.bdos_trace != 0) {
        err_printf("BDOS(%02X, %02X%02X)=%04X from %02X%02X after %ld states\n", cpu.c, cpu.d, cpu.e, result,
                   ram[uint16_t(cpu.sp + 1)], ram[cpu.sp], long(cpu.tstates));
    }
    cpu.a = cpu.l = uint8_t(result);
    cpu.b = cpu.h = uint8_t(result >> 8);
    if (function == 0) {
        // As CP/M's BDOS, system reset jumps to 0x0000: the warm boot goes
        // through the vectors in memory, where a resident extension may catch it.
        cpu.pc = WARM_BOOT_VECTOR;
    }
}

// The BIOS stop of entry i is 0xFFFD - 2i: the odd addresses 0xFFDD to 0xFFFD.
int bios_entry_at(uint16_t pc) {
    if (pc < bios_stop(BIOS_ENTRY_COUNT - 1) || (pc & 1) == 0) return -1;
    return (bios_stop(0) - pc) / 2;
}

void dispatch_stop(Bdos& bdos) {
    Machine& machine = bdos.machine;
    uint16_t pc = machine.cpu.pc;
    if (pc < PROGRAM_MEMORY_END) return;  // the program's own HALT: it just goes on
    if (pc == BDOS_STOP) {
        serve_bdos_call(bdos);
        return;
    }
    if (pc == CCP_COLD_STOP || pc == CCP_WARM_STOP) {
        machine.bdos_trace = 0;
        throw CommandProcessorEntry{};
    }
    int entry = bios_entry_at(pc);
    if (entry >= 0) {
        bios_call(bdos, entry);
        return;
    }
    err_printf("Illegal BIOS/BDOS call! (%04X)\n", pc);
    note_failure(machine, EXIT_STOPPED);
    // A run at 1 kHz gets one instruction per slice; there the report is all.
    if (machine.cpu.budget != 1) resume_warm_restart_point();
}

// Paced host time: the counter without the time spent waiting for keys.
uint64_t paced_now() { return host_ticks() - host_input_wait_ticks(); }

void set_run_time(Machine& machine, const Pacer& pacer, uint64_t now) {
    machine.run_ms = pacer_run_ms(pacer, now);
    machine.run_us = pacer_run_us(pacer, now);
}

// The run's last figures. Unless the run ends by a full restart (the break
// must act at once), the lead it has is slept off first, so that a program
// lasts as long as its T-states at the set clock.
void end_of_run(Bdos& bdos, const Pacer& pacer, bool sleep_off) {
    Machine& machine = bdos.machine;
    if (program_return_code_failed(bdos)) note_failure(machine, EXIT_PROGRAM_FAILED);
    if (sleep_off && !host_full_speed_on()) {
        int64_t lead = pacer_lead(pacer, machine.run_tstates, paced_now());
        if (lead > 0) host_sleep_ticks(uint64_t(lead));
    }
    set_run_time(machine, pacer, paced_now());
}

}  // namespace

void run_program(Bdos& bdos) {
    Machine& machine = bdos.machine;
    CpuState& cpu = machine.cpu;
    // The program's time ends on every way out of the run.
    struct Running {
        Machine& machine;
        explicit Running(Machine& running) : machine(running) { machine.program_running = true; }
        ~Running() { machine.program_running = false; }
    } running(machine);
    console_restart(bdos.console);  // no sequence the command processor left open reaches the program
    machine.bdos_trace = machine.trace_setting;
    ram_set_word(machine, PROGRAM_SP, FINAL_RET_TARGET);
    cpu.sp = PROGRAM_SP;
    cpu.pc = TPA_START;
    machine.run_ms = 0;
    machine.run_us = 0;
    machine.run_tstates = 0;
    bdos.console.break_requested = false;
    const uint32_t slice_budget = uint32_t(machine.freq_khz);
    Pacer pacer = pacer_start(slice_budget, host_counter_frequency(), paced_now());
    uint64_t next_millisecond = slice_budget;  // machine.run_tstates at the next emulated millisecond

    try {
        for (;;) {
            cpu.tstates = 0;
            cpu.budget = slice_budget;
            bool halted = cpu_execute(&cpu) == SliceEnd::HALT;
            machine.run_tstates += cpu.tstates;

            if (machine.run_tstates >= next_millisecond) {
                next_millisecond = machine.run_tstates + slice_budget;
                // The keyboard is looked at (and the output flushed) once per
                // emulated millisecond, so the break is seen even behind real time.
                console_status(bdos.console);
                if (bdos.console.break_requested) resume_restart_point();
                uint64_t now = paced_now();
                uint32_t sleep_ms = pacer_step(pacer, machine.run_tstates, now, host_full_speed_on());
                if (sleep_ms > 0) {
                    host_sleep_ms(sleep_ms);
                    now = paced_now();
                }
                set_run_time(machine, pacer, now);
            }

            if (bdos.console.break_requested) resume_restart_point();
            if (halted) dispatch_stop(bdos);
        }
    } catch (const RestartPoint&) {
        end_of_run(bdos, pacer, false);
        throw;
    } catch (...) {
        end_of_run(bdos, pacer, true);
        throw;
    }
}
