// Directory work on a drive of 2,000 files, in-process: the BDOS's own search
// in open (which needs no block numbers), a program's search for one name
// (whose entry numbers its blocks, so the drive's files are laid out), a
// status tool's search of every extent of every file, and the allocation
// vector. Host time per call; the emulated processor is not involved.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bdos/bdos.h"
#include "bdos/fcb.h"
#include "bdos/fcb_name.h"
#include "host/current_directory.h"
#include "machine/machine.h"
#include "runner/boot.h"

namespace {

constexpr int FILES = 2000;
constexpr uint16_t FCB_AT = DEFAULT_FCB;

// The drive's directory, made once for every benchmark of the run.
const std::string& large_drive() {
    static std::string path = [] {
        char pattern[] = "/tmp/cpmhost_bench_dir_XXXXXX";
        std::string made = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        for (int i = 0; i < FILES; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/F%05d.DAT", i);
            std::ofstream(made + name) << std::string(size_t(i % 50) * 700, 'x');
        }
        std::atexit([] { std::filesystem::remove_all(large_drive()); });
        return made;
    }();
    return path;
}

void enter_large_drive() {
    host_set_current_directory(large_drive().c_str());
    drives.reset(large_drive());
    ram[DRIVE_USER_ADDR] = 0;
    write_system_vectors();
    set_dma(DEFAULT_DMA);
}

void set_fcb(const char* text) {
    parse_fcb_name(&ram[FCB_AT], text);
    for (uint16_t i = 12; i < FCB_SIZE; ++i) ram[FCB_AT + i] = 0;
}

void BM_OpenAndCloseOneFile(benchmark::State& state) {
    enter_large_drive();
    for (auto _ : state) {
        set_fcb("F01000.DAT");
        if (bdos_call(15, FCB_AT) != 0) state.SkipWithError("open failed");
        bdos_call(16, FCB_AT);
    }
}
BENCHMARK(BM_OpenAndCloseOneFile)->Unit(benchmark::kMillisecond);

void BM_ProgramSearchForOneName(benchmark::State& state) {
    enter_large_drive();
    for (auto _ : state) {
        set_fcb("F01000.DAT");
        if (bdos_call(17, FCB_AT) != 0) state.SkipWithError("not found");
        bdos_call(18, FCB_AT);
    }
}
BENCHMARK(BM_ProgramSearchForOneName)->Unit(benchmark::kMillisecond);

void BM_StatusSearchOfEveryExtent(benchmark::State& state) {
    enter_large_drive();
    long entries = 0;
    for (auto _ : state) {
        set_fcb("*.*");
        ram[FCB_AT + FCB_EX] = '?';
        entries = 0;
        for (uint16_t r = bdos_call(17, FCB_AT); r == 0; r = bdos_call(18, FCB_AT)) ++entries;
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_StatusSearchOfEveryExtent)->Unit(benchmark::kMillisecond);

void BM_AllocationVector(benchmark::State& state) {
    enter_large_drive();
    for (auto _ : state) benchmark::DoNotOptimize(bdos_call(27, 0));
}
BENCHMARK(BM_AllocationVector)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
