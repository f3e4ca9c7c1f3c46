// Pacing of the execution loop, measured through the real binary: a CPU-bound
// program (CPULOOP.COM) run at the default 10 MHz and at full speed, and an
// I/O-heavy one (IOMIX.COM: console output a character a call, files made,
// written, read back and erased) at 10 MHz, each followed by "freq", whose
// "Last simulated frequency" figure is the clock the run reached. At 10 MHz
// both should come within 1% of 10,000 kHz, the CPU-bound one while the
// process uses under 5% of one core; at full speed CPULOOP should reach at
// least 90% of what the core does with the same code on its own (measured here
// too). The reached clock is checked against the run's wall time as well, and
// a program that waits a second for a key from a pipe (KEYWAIT.COM) must
// report the set clock: the wait is not lag.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

#include "../tests/e2e/run_cpmhost.h"
#include "machine/cpu_state.h"
#include "z80/z80.h"

namespace {

using cpmhost_test::RunOptions;
using cpmhost_test::RunResult;
using cpmhost_test::ScratchDisk;

constexpr uint32_t SLICE = 10000;
constexpr double SET_KHZ = 10000.0;  // the default clock

// How far a clock is off the default one, in percent.
double percent_off(double khz) { return 100.0 * std::abs(khz - SET_KHZ) / SET_KHZ; }

struct Reached {
    long khz = 0;
    double cpu_percent = 0;
    double wall_khz = 0;  // the run's cycles over the process's whole wall time
    bool ok = false;
};

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

Reached run_through_binary(const std::string& program, int rounds, bool full_speed) {
    ScratchDisk disk;
    disk.add_program(program);
    disk.write("bench.cpm", program + " " + std::to_string(rounds) + "\nfreq\nexit\n");
    RunOptions options;
    options.arguments = {"-a", "bench.cpm"};
    options.full_speed = full_speed;
    options.timeout_seconds = 120;
    auto start = std::chrono::steady_clock::now();
    RunResult run = cpmhost_test::run_cpmhost(disk.path(), options);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Reached reached;
    std::smatch figures;
    if (run.status != 0 ||
        !std::regex_search(run.err, figures,
                           std::regex(R"(Last simulated frequency: (\d+)kHz \((\d+) cycles)")))
        return reached;
    reached.khz = std::stol(figures[1]);
    reached.wall_khz = std::stod(figures[2]) / wall / 1000.0;
    reached.cpu_percent = 100.0 * (seconds(run.usage.ru_utime) + seconds(run.usage.ru_stime)) / wall;
    reached.ok = true;
    return reached;
}

// The core alone on CPULOOP.COM's code for about a second, in slices as the
// execution loop runs it.
double core_khz_on_cpuloop() {
    std::ifstream file(std::string(TEST_PROGRAMS_DIR) + "/CPULOOP.COM", std::ios::binary);
    std::string program((std::istreambuf_iterator<char>(file)), {});
    static uint8_t memory[65536];
    std::memset(memory, 0, sizeof memory);
    std::memcpy(&memory[0x0100], program.data(), program.size());
    std::memcpy(&memory[0x0081], "60000", 6);  // more rounds than the measurement needs
    CpuState cpu{};
    cpu.mem = memory;
    cpu.pc = 0x0100;
    cpu.sp = 0xEFEE;
    uint64_t total = 0;
    auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    while (elapsed < 1.0) {
        for (int slice = 0; slice < 1000; ++slice) {
            cpu.tstates = 0;
            cpu.budget = SLICE;
            cpu_execute(&cpu);
            total += cpu.tstates;
        }
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return double(total) / elapsed / 1000.0;
}

// Runs the program at the default clock as the benchmark's iteration and
// records the clock reached, how far it is off and the share of a core used.
// Returns how far it is off, or a negative number (the benchmark skipped)
// when the run made no frequency report.
double run_paced(benchmark::State& state, const std::string& program, int rounds, Reached* reached) {
    for (auto _ : state) *reached = run_through_binary(program, rounds, false);
    if (!reached->ok) {
        state.SkipWithError("no frequency report");
        return -1.0;
    }
    double deviation = percent_off(double(reached->khz));
    state.counters["reached_kHz"] = double(reached->khz);
    state.counters["deviation_pct"] = deviation;
    state.counters["cpu_pct"] = reached->cpu_percent;
    return deviation;
}

void BM_PacedAt10MHz(benchmark::State& state) {
    Reached reached;
    double deviation = run_paced(state, "CPULOOP", 20, &reached);  // 34 million T-states, about 3.4 s
    if (deviation < 0) return;
    if (deviation >= 1.0 || reached.cpu_percent >= 5.0)
        std::fprintf(stderr, "paced: %ld kHz, %.2f%% of a core\n", reached.khz, reached.cpu_percent);
    if (deviation >= 1.0) state.SkipWithError("the reached clock is more than 1% off 10,000 kHz");
    if (reached.cpu_percent >= 5.0) state.SkipWithError("the paced run used 5% of a core or more");
}
BENCHMARK(BM_PacedAt10MHz)->Iterations(1)->Unit(benchmark::kSecond);

// Most of this program's host time goes to serving its calls, which count as
// time spent: the clock holds, and the report agrees with the wall clock
// (which includes the process's start and end, so it reads a little lower).
void BM_IoHeavyPacedAt10MHz(benchmark::State& state) {
    Reached reached;
    double deviation = run_paced(state, "IOMIX", 3000, &reached);  // 29 million T-states, about 2.9 s
    if (deviation < 0) return;
    double wall_deviation = percent_off(reached.wall_khz);
    state.counters["wall_kHz"] = reached.wall_khz;
    if (deviation >= 1.0 || wall_deviation >= 2.0)
        std::fprintf(stderr, "I/O-heavy paced: %ld kHz reported, %.0f kHz by the wall clock\n", reached.khz,
                     reached.wall_khz);
    if (deviation >= 1.0) state.SkipWithError("the reached clock is more than 1% off 10,000 kHz");
    if (wall_deviation >= 2.0) state.SkipWithError("the wall clock disagrees with the report by 2% or more");
}
BENCHMARK(BM_IoHeavyPacedAt10MHz)->Iterations(1)->Unit(benchmark::kSecond);

// A program busy for 0.34 s of its clock around a key that comes a second
// after the start, from a pipe: the wait is no lag, so the run reports the set
// clock, and the busy part after the key is paced, not caught up at full speed.
void BM_KeyWaitIsNoLag(benchmark::State& state) {
    constexpr double KEY_DELAY_SECONDS = 1.0;
    ScratchDisk disk;
    disk.add_program("KEYWAIT");
    disk.write("bench.cpm", "keywait\nfreq\nexit\n");
    std::string command = "cd '" + disk.path() + "' && (sleep " + std::to_string(KEY_DELAY_SECONDS) +
                          "; printf x) | '" CPMHOST_BINARY "' -a bench.cpm 2>&1 >/dev/null";
    std::string err;
    double wall = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) break;
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) err.append(buffer, got);
        pclose(pipe);
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::smatch figures;
    if (!std::regex_search(err, figures,
                           std::regex(R"(Last simulated frequency: (\d+)kHz \((\d+) cycles in (\d+) ms)"))) {
        state.SkipWithError("no frequency report");
        return;
    }
    double khz = std::stod(figures[1]);
    double deviation = percent_off(khz);
    double busy_seconds = std::stod(figures[2]) / SET_KHZ / 1000.0;
    state.counters["reached_kHz"] = khz;
    state.counters["deviation_pct"] = deviation;
    state.counters["run_ms"] = std::stod(figures[3]);
    state.counters["wall_s"] = wall;
    if (deviation >= 1.0) state.SkipWithError("the wait for the key counted as lag");
    // The first half runs while the key is on its way; the second after it.
    if (wall < KEY_DELAY_SECONDS + busy_seconds / 2 * 0.99)
        state.SkipWithError("the run after the key was not paced");
}
BENCHMARK(BM_KeyWaitIsNoLag)->Iterations(1)->Unit(benchmark::kSecond);

// The core alone and the full-speed run in turn, three times, the best of
// each compared, so that a busy host's passing load does not decide.
void BM_FullSpeed(benchmark::State& state) {
    Reached best;
    double core = 0;
    for (auto _ : state) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            double alone = core_khz_on_cpuloop();
            core = std::max(core, alone);
            // About a second of T-states.
            int rounds = std::min(int(alone * 1000.0 / 1703936.0) + 1, 2000);
            Reached reached = run_through_binary("CPULOOP", rounds, true);
            if (reached.ok && reached.khz > best.khz) best = reached;
        }
    }
    if (!best.ok) {
        state.SkipWithError("no frequency report");
        return;
    }
    double share = 100.0 * double(best.khz) / core;
    state.counters["reached_kHz"] = double(best.khz);
    state.counters["core_kHz"] = core;
    state.counters["share_of_core_pct"] = share;
    if (share < 90.0) {
        std::fprintf(stderr, "full speed: %ld kHz, the core alone: %.0f kHz (%.1f%%)\n", best.khz, core,
                     share);
        state.SkipWithError("full speed reached less than 90% of the core's own speed");
    }
}
BENCHMARK(BM_FullSpeed)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
