// Directory commands on very large drives through the real binary, side by
// side with the host's own tools on the same files in the same run:
// "era *.tmp" against "rm -f *.TMP", and "dir" against "ls -f". Each round
// times both, one after the other, and the figures are medians of the rounds.
// Standard output of both goes to a file, so that neither pays for a terminal
// and the dir listing can be checked for every file. CPMHOST_BENCH_BINARY
// names another build of cpmhost to run instead (an earlier one, to compare).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/e2e/run_cpmhost.h"

namespace {

using cpmhost_test::ScratchDisk;

constexpr int ROUNDS = 3;

// Runs the command in `directory` with standard input from /dev/null and
// standard output and error into files; the wall time in milliseconds, or -1
// when it did not end with status 0.
double timed_run(const std::string& directory, const std::vector<std::string>& command,
                 const std::string& out_path) {
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((out_path + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string file_name(int i, const char* type) {
    char name[32];
    std::snprintf(name, sizeof name, "F%06d.%s", i, type);
    return name;
}

void make_files(const ScratchDisk& disk, int count, const char* type) {
    for (int i = 0; i < count; ++i) std::ofstream(disk.file(file_name(i, type))) << 'x';
}

// A script in a folder of its own, so that no drive shows it.
std::vector<std::string> cpmhost_running(const ScratchDisk& disk, const std::string& script) {
    disk.write("scripts/run.cpm", script);
    const char* other = std::getenv("CPMHOST_BENCH_BINARY");
    return {other != nullptr ? other : CPMHOST_BINARY, "-a", "scripts/run.cpm"};
}

void report(benchmark::State& state, int files, const std::vector<double>& ours,
            const std::vector<double>& theirs) {
    state.counters["files"] = files;
    state.counters["cpmhost_ms"] = median(ours);
    state.counters["reference_ms"] = median(theirs);
    state.counters["ratio"] = median(ours) / median(theirs);
}

// era *.tmp on a drive of that many .TMP files and as many others, which stay.
void BM_EraAgainstRm(benchmark::State& state) {
    int files = int(state.range(0));
    ScratchDisk disk;
    make_files(disk, files, "DAT");
    std::string out = disk.file("scripts/out");
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        for (int round = 0; round < ROUNDS; ++round) {
            make_files(disk, files, "TMP");
            double ms = timed_run(disk.path(), cpmhost_running(disk, "era *.tmp\nexit\n"), out);
            if (ms < 0 || disk.exists(file_name(files - 1, "TMP")) || !disk.exists(file_name(0, "DAT"))) {
                state.SkipWithError("era did not erase exactly the .TMP files");
                return;
            }
            ours.push_back(ms);
            make_files(disk, files, "TMP");
            theirs.push_back(timed_run(disk.path(), {"sh", "-c", "rm -f *.TMP"}, out));
            if (theirs.back() < 0 || disk.exists(file_name(0, "TMP"))) {
                state.SkipWithError("rm failed");
                return;
            }
        }
    }
    report(state, files, ours, theirs);
}
BENCHMARK(BM_EraAgainstRm)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// dir on a drive of that many files; the listing must name every one.
void BM_DirAgainstLs(benchmark::State& state) {
    int files = int(state.range(0));
    ScratchDisk disk;
    make_files(disk, files, "DAT");
    std::string out = disk.file("scripts/out");
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        for (int round = 0; round < ROUNDS; ++round) {
            double ms = timed_run(disk.path(), cpmhost_running(disk, "dir\nexit\n"), out);
            if (ms < 0 || cpmhost_test::count_of(disk.read("scripts/out"), " DAT ") != files) {
                state.SkipWithError("dir did not list every file");
                return;
            }
            ours.push_back(ms);
            theirs.push_back(timed_run(disk.path(), {"ls", "-f"}, out));
            if (theirs.back() < 0) {
                state.SkipWithError("ls failed");
                return;
            }
        }
    }
    report(state, files, ours, theirs);
}
BENCHMARK(BM_DirAgainstLs)->Arg(12500)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
