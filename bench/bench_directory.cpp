// Directory work on drives of 1,000 to 100,000 files, in-process: the BDOS's
// own search in open (which needs no block numbers), a program's search for
// one name (whose entry numbers its blocks, so the drive's files are laid
// out), a program's search over all files, a status tool's search of every
// extent of every file, and the allocation vector. Host time per call; the
// emulated processor is not involved. The search over all reports its time
// per file, which stays the same from 1,000 to 100,000 files when the work
// grows linearly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bdos/bdos.h"
#include "bdos/drives.h"
#include "bdos/fcb.h"
#include "bdos/fcb_name.h"
#include "host/current_directory.h"
#include "machine/machine.h"
#include "runner/boot.h"

namespace {

// A machine, its console and the BDOS that serves them: each benchmark's own.
struct System {
    Machine machine;
    Console console{machine};
    Bdos bdos{machine, console};
};

constexpr int FILES = 2000;
constexpr uint16_t FCB_AT = DEFAULT_FCB;

std::map<int, std::string> made_drives;  // by number of files

void remove_drives() {
    for (const auto& [files, path] : made_drives) std::filesystem::remove_all(path);
}

// A drive's directory of that many files, made once for every benchmark of the run.
const std::string& large_drive(int files) {
    auto found = made_drives.find(files);
    if (found != made_drives.end()) return found->second;
    char pattern[] = "/tmp/cpmhost_bench_dir_XXXXXX";
    std::string made = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    for (int i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/F%06d.DAT", i);
        std::ofstream(made + name) << std::string(size_t(i % 50) * 700, 'x');
    }
    if (made_drives.empty()) std::atexit(remove_drives);
    return made_drives[files] = made;
}

void enter_large_drive(Bdos& bdos, int files = FILES) {
    host_set_current_directory(large_drive(files).c_str());
    bdos.drives.reset(large_drive(files));
    write_system_vectors(bdos.drives);
}

void set_fcb(Bdos& bdos, const char* text) {
    uint8_t* ram = bdos.machine.ram;
    parse_fcb_name(&ram[FCB_AT], text);
    for (uint16_t i = 12; i < FCB_SIZE; ++i) ram[FCB_AT + i] = 0;
}

void BM_OpenAndCloseOneFile(benchmark::State& state) {
    System system;
    Bdos& bdos = system.bdos;
    enter_large_drive(bdos, int(state.range(0)));
    for (auto _ : state) {
        set_fcb(bdos, "F001000.DAT");
        if (bdos_call(bdos, 15, FCB_AT) != 0) state.SkipWithError("open failed");
        bdos_call(bdos, 16, FCB_AT);
    }
}
BENCHMARK(BM_OpenAndCloseOneFile)->Arg(FILES)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Search first and next over every file, as "dir" and a copier's collection do.
void BM_ProgramSearchOverAll(benchmark::State& state) {
    System system;
    Bdos& bdos = system.bdos;
    int files = int(state.range(0));
    enter_large_drive(bdos, files);
    long found = 0;
    for (auto _ : state) {
        set_fcb(bdos, "*.*");
        found = 0;
        for (uint16_t r = bdos_call(bdos, 17, FCB_AT); r != 0xFF; r = bdos_call(bdos, 18, FCB_AT)) ++found;
    }
    if (found != files) state.SkipWithError("the search did not deliver every file");
    state.counters["files"] = files;
    state.counters["per_file"] = benchmark::Counter(
        double(files), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProgramSearchOverAll)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ProgramSearchForOneName(benchmark::State& state) {
    System system;
    Bdos& bdos = system.bdos;
    enter_large_drive(bdos);
    for (auto _ : state) {
        set_fcb(bdos, "F001000.DAT");
        if (bdos_call(bdos, 17, FCB_AT) != 0) state.SkipWithError("not found");
        bdos_call(bdos, 18, FCB_AT);
    }
}
BENCHMARK(BM_ProgramSearchForOneName)->Unit(benchmark::kMillisecond);

void BM_StatusSearchOfEveryExtent(benchmark::State& state) {
    System system;
    Bdos& bdos = system.bdos;
    enter_large_drive(bdos);
    long entries = 0;
    for (auto _ : state) {
        set_fcb(bdos, "*.*");
        bdos.machine.ram[FCB_AT + FCB_EX] = '?';
        entries = 0;
        for (uint16_t r = bdos_call(bdos, 17, FCB_AT); r == 0; r = bdos_call(bdos, 18, FCB_AT)) ++entries;
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_StatusSearchOfEveryExtent)->Unit(benchmark::kMillisecond);

void BM_AllocationVector(benchmark::State& state) {
    System system;
    Bdos& bdos = system.bdos;
    enter_large_drive(bdos);
    for (auto _ : state) benchmark::DoNotOptimize(bdos_call(bdos, 27, 0));
}
BENCHMARK(BM_AllocationVector)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
