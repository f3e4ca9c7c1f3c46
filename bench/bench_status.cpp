// A status tool's run on a drive of many files, through the real binary at
// the default 10 MHz: DISKSTAT.COM searches every directory entry, reads the
// disk parameter block, walks the allocation vector and prints each file's
// records and kilobytes and the free space, as a CP/M 2.2 status tool does.
// "freq" after it reports the T-states and milliseconds of the run; the goal
// is well under a second of emulated time (and of waiting) for 50 files.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>

#include "../tests/e2e/run_cpmhost.h"

namespace {

using cpmhost_test::RunOptions;
using cpmhost_test::RunResult;
using cpmhost_test::ScratchDisk;

struct StatusRun {
    long cycles = 0;
    long milliseconds = 0;
    double wall_seconds = 0;
    bool ok = false;
};

StatusRun run_status(int files) {
    ScratchDisk disk;
    disk.add_program("DISKSTAT");
    // Files of one record up to a few hundred kilobytes: one to many extents each.
    for (int i = 0; i < files; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "FILE%04d.DAT", i);
        disk.write(name, std::string(size_t(i) * 6007 % 400000 + 1, 'x'));
    }
    disk.write("bench.cpm", "diskstat\nfreq\nexit\n");
    RunOptions options;
    options.arguments = {"-a", "bench.cpm"};
    options.timeout_seconds = 120;
    auto start = std::chrono::steady_clock::now();
    RunResult run = cpmhost_test::run_cpmhost(disk.path(), options);
    StatusRun result;
    result.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::smatch figures;
    if (run.status != 0 || cpmhost_test::count_of(run.out, ".DAT\r\n") != files ||
        !std::regex_search(run.err, figures, std::regex(R"(\((\d+) cycles in (\d+) ms\))")))
        return result;
    result.cycles = std::stol(figures[1]);
    result.milliseconds = std::stol(figures[2]);
    result.ok = true;
    return result;
}

void BM_StatusTool(benchmark::State& state) {
    int files = int(state.range(0));
    StatusRun run;
    for (auto _ : state) run = run_status(files);
    if (!run.ok) {
        state.SkipWithError("the status tool did not list every file, or no frequency report");
        return;
    }
    state.counters["files"] = files;
    state.counters["cycles"] = double(run.cycles);
    state.counters["emulated_ms_at_10MHz"] = double(run.cycles) / 10000.0;
    state.counters["machine.run_ms"] = double(run.milliseconds);
    state.counters["process_wall_ms"] = run.wall_seconds * 1000.0;
    if (files <= 50 && run.milliseconds >= 250) {
        std::fprintf(stderr, "status run of %d files: %ld ms\n", files, run.milliseconds);
        state.SkipWithError("the status run of 50 files took a quarter second or more");
    }
}
// The tool looks each new file up in its table of files, as status tools do,
// so its own work grows with the square of the number of files.
BENCHMARK(BM_StatusTool)->Arg(50)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
