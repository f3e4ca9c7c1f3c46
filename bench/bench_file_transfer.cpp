// Sequential transfers of 4 MiB in 128-byte records through the BDOS
// (functions 21 and 20, in-process), side by side with "dd bs=128" moving the
// same bytes on the same disk in the same run. Each round times both, one
// after the other; the figures are medians of the rounds.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
    // The order of these members matters: the console is built on the machine and the BDOS on
    // both, and C++ constructs members in declaration order and destroys them in reverse.
    Machine machine;
    Console console{machine};
    Bdos bdos{machine, console};
};

// An odd number, so the median is one measured round: index 7 / 2 = 3 of the sorted times.
constexpr int ROUNDS = 7;
// 4,194,304 / 128 = 32,768 records, which must stay equal to the count operand given to dd in the
// write benchmark.
constexpr int RECORDS = 4 * 1024 * 1024 / RECORD_SIZE;
constexpr uint16_t FCB_AT = DEFAULT_FCB;

// The directory is made on the first call, and later calls return the same path, so both
// benchmarks and the dd child work in one place. mkdtemp fills in the X's in place, hence the
// writable array.
const std::string& scratch_drive() {
    static std::string path = [] {
        char pattern[] = "/tmp/cpmhost_bench_transfer_XXXXXX";
        std::string made = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        std::atexit([] { std::filesystem::remove_all(scratch_drive()); });
        return made;
    }();
    return path;
}

// The transfer buffer is filled with the alphabet over and over: byte 25 is 'z', byte 26 is 'a'
// again and byte 127 is 'x'.
void enter_drive(Bdos& bdos) {
    host_set_current_directory(scratch_drive().c_str());
    bdos.drives.reset(scratch_drive());
    write_system_vectors(bdos.drives);
    for (int i = 0; i < RECORD_SIZE; ++i) bdos.machine.ram[DEFAULT_DMA + i] = uint8_t('a' + i % 26);
}

// Clearing everything from byte 12 on resets the extent and the current record, so each make or
// open starts at the first record and not where the previous round stopped.
void set_fcb(Bdos& bdos, const char* text) {
    uint8_t* ram = bdos.machine.ram;
    parse_fcb_name(&ram[FCB_AT], text);
    for (uint16_t i = 12; i < FCB_SIZE; ++i) ram[FCB_AT + i] = 0;
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// dd in the drive's directory; its wall time in milliseconds, or -1.
double timed_dd(const std::vector<std::string>& operands) {
    // The clock starts before the fork, so dd's time includes creating, loading and reaping its
    // process.
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        // The child leaves through _exit, which skips the atexit handlers inherited from the
        // parent; one of them deletes the scratch directory. Status 127 reaches the caller as -1.
        if (chdir(scratch_drive().c_str()) != 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>("dd")};
        for (const std::string& operand : operands) argv.push_back(const_cast<char*>(operand.c_str()));
        argv.push_back(const_cast<char*>("status=none"));
        argv.push_back(nullptr);
        execvp("dd", argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    double ms = ms_since(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// Takes a copy, so sorting leaves the caller's rounds in order. The list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Make, 32,768 sequential writes and close.
double bdos_write_file(Bdos& bdos) {
    auto start = std::chrono::steady_clock::now();
    set_fcb(bdos, "OURS.DAT");
    if (bdos_call(bdos, 22, FCB_AT) != 0) return -1;
    // No position is passed: each call advances the record counters in the FCB, so nothing else
    // may touch it inside the loop.
    for (int record = 0; record < RECORDS; ++record) {
        if (bdos_call(bdos, 21, FCB_AT) != 0) return -1;
    }
    bdos.machine.ram[FCB_AT + FCB_S2] |= S2_OPENED;  // closing a made file warns otherwise
    bdos_call(bdos, 16, FCB_AT);
    return ms_since(start);
}

// Open, sequential reads to the end of the file and close.
double bdos_read_file(Bdos& bdos) {
    auto start = std::chrono::steady_clock::now();
    set_fcb(bdos, "OURS.DAT");
    if (bdos_call(bdos, 15, FCB_AT) != 0) return -1;
    // Any nonzero result ends the loop, be it end of file or an error; the count tells them apart,
    // as only exactly 32,768 records yield a time.
    int records = 0;
    while (bdos_call(bdos, 20, FCB_AT) == 0) ++records;
    bdos_call(bdos, 16, FCB_AT);
    return records == RECORDS ? ms_since(start) : -1;
}

void report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& theirs) {
    state.counters["cpmhost_ms"] = median(ours);
    state.counters["dd_ms"] = median(theirs);
    // Above 1 the BDOS is slower than dd, below 1 faster.
    state.counters["ratio"] = median(ours) / median(theirs);
}

void BM_SequentialWriteAgainstDd(benchmark::State& state) {
    System system;
    Bdos& bdos = system.bdos;
    enter_drive(bdos);
    std::vector<double> ours, theirs;
    // Registered with one iteration, so the repetition comes from the rounds inside; the library's
    // own time covers both contenders, and the counters hold the comparison.
    for (auto _ : state) {
        for (int round = 0; round < ROUNDS; ++round) {
            ours.push_back(bdos_write_file(bdos));
            theirs.push_back(timed_dd({"if=/dev/zero", "of=THEIRS.DAT", "bs=128", "count=32768"}));
            // The times are tested first because file_size throws when the file does not exist.
            if (ours.back() < 0 || theirs.back() < 0 ||
                std::filesystem::file_size(scratch_drive() + "/OURS.DAT") !=
                    uint64_t(RECORDS) * RECORD_SIZE) {
                state.SkipWithError("a write failed");
                return;
            }
        }
    }
    report(state, ours, theirs);
}
BENCHMARK(BM_SequentialWriteAgainstDd)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SequentialReadAgainstDd(benchmark::State& state) {
    System system;
    Bdos& bdos = system.bdos;
    enter_drive(bdos);
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        // Written once, outside the timed rounds; both readers then use this same file, and the
        // benchmark does not depend on the write benchmark having run.
        if (bdos_write_file(bdos) < 0) {
            state.SkipWithError("the file could not be written");
            return;
        }
        for (int round = 0; round < ROUNDS; ++round) {
            ours.push_back(bdos_read_file(bdos));
            theirs.push_back(timed_dd({"if=OURS.DAT", "of=/dev/null", "bs=128"}));
            // A -1 must not get into the lists that are reported, where it would sort first and
            // shift the median.
            if (ours.back() < 0 || theirs.back() < 0) {
                state.SkipWithError("a read failed");
                return;
            }
        }
    }
    report(state, ours, theirs);
}
BENCHMARK(BM_SequentialReadAgainstDd)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
