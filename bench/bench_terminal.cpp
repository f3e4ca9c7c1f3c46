// The console on a real terminal, measured through the real binary in a tmux
// pane (80 x 25, as a user's terminal):
// - throughput: "type" of a 2 MB text file against "cat" of the same file in
//   the same run; the goal is within 3x of cat, in every iteration
//   (worst_type/cat) as well as over all of them;
// - idle wakeups: how often the process wakes per second while it waits at
//   the A> prompt or in a program's console read (from /proc/PID/status);
//   the goal is under 1 per second;
// - function 2 output at 10 MHz (OUT2.COM, 81,000 characters): the clock the
//   run reached, as "freq" reports it (the goal is the set 10,000 kHz, as
//   without the terminal), and the rows that reached the pane in order;
// - the break: from Ctrl-] sent to the pane (while a program loops without
//   BDOS calls and other keys wait unread) to the start banner of the
//   restart; the goal is under 50 ms.
// Skipped when tmux is not installed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "../tests/e2e/run_cpmhost.h"

namespace {

using cpmhost_test::ScratchDisk;
using Clock = std::chrono::steady_clock;

constexpr size_t TEXT_BYTES = 2 * 1024 * 1024;

bool tmux_available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

void sleep_ms(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

bool wait_for_file(const ScratchDisk& disk, const std::string& name, int seconds) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!disk.exists(name)) {
        if (Clock::now() > deadline) return false;
        sleep_ms(2);
    }
    return true;
}

// A private tmux server whose one pane runs `command` in the disk's
// directory once the file .go appears, then creates .done.
class Pane {
public:
    Pane(const ScratchDisk& disk, const std::string& command) : disk_(disk) {
        socket_ = "cpmhost-bench-" + std::to_string(getpid()) + "-" + std::to_string(++counter_);
        disk.write("pane.sh",
                   "cd \"$(dirname \"$0\")\"\n"
                   "while [ ! -e .go ]; do sleep 0.005; done\n" +
                       command +
                       "\n"
                       "touch .done\n"
                       "exec sleep 600\n");
        std::string launch = "tmux -L " + socket_ + " -f /dev/null new-session -d -s s -x 80 -y 25 " +
                             "'env LANG=C.UTF-8 sh " + disk.file("pane.sh") + "'";
        started_ = std::system(launch.c_str()) == 0;
    }
    ~Pane() { std::system(("tmux -L " + socket_ + " kill-server 2>/dev/null").c_str()); }
    void send_hex(const std::string& bytes) const {
        std::system(("tmux -L " + socket_ + " send-keys -t s -H " + bytes).c_str());
    }
    // The screen and the rows scrolled off it.
    std::string history() const {
        std::string text;
        FILE* pipe = popen(("tmux -L " + socket_ + " capture-pane -p -S -5000 -t s").c_str(), "r");
        if (pipe == nullptr) return text;
        char buffer[4096];
        for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
        pclose(pipe);
        return text;
    }
    bool started() const { return started_; }
    // Starts the command; returns the seconds until it ended, or -1.
    double run(int timeout_seconds) {
        auto start = Clock::now();
        disk_.write(".go", "");
        if (!wait_for_file(disk_, ".done", timeout_seconds)) return -1;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    static inline int counter_ = 0;
    const ScratchDisk& disk_;
    std::string socket_;
    bool started_ = false;
};

std::string text_file() {
    std::string text;
    char line[96];
    for (int n = 0; text.size() < TEXT_BYTES; ++n) {
        std::snprintf(line, sizeof line,
                      "%07d the quick brown fox jumps over the lazy dog, 0123456789 !?\r\n", n);
        text += line;
    }
    text.resize(TEXT_BYTES - 1);
    text += '\x1a';  // the CP/M end of text
    return text;
}

double type_seconds(const ScratchDisk& disk) {
    disk.write("type.cpm", "type big.txt\nexit\n");
    Pane pane(disk, std::string("CPMHOST_FULL_SPEED=1 ") + CPMHOST_BINARY + " -a type.cpm");
    return pane.started() ? pane.run(300) : -1;
}

double cat_seconds(const ScratchDisk& disk) {
    Pane pane(disk, "cat BIG.TXT");
    return pane.started() ? pane.run(300) : -1;
}

void BM_TypeIntoTerminalAgainstCat(benchmark::State& state) {
    if (!tmux_available()) {
        state.SkipWithError("tmux is not installed");
        return;
    }
    double type_total = 0;
    double cat_total = 0;
    double worst = 0;  // the highest type/cat of one iteration
    for (auto _ : state) {
        ScratchDisk disk;
        disk.write("BIG.TXT", text_file());
        double cat = cat_seconds(disk);
        std::remove(disk.file(".go").c_str());
        std::remove(disk.file(".done").c_str());
        double type = type_seconds(disk);
        if (cat < 0 || type < 0) {
            state.SkipWithError("a pane did not finish");
            return;
        }
        state.SetIterationTime(type);
        type_total += type;
        cat_total += cat;
        if (type / cat > worst) worst = type / cat;
    }
    double runs = double(state.iterations());
    state.counters["type_Mchar/s"] = double(TEXT_BYTES) * runs / type_total / 1e6;
    state.counters["cat_Mchar/s"] = double(TEXT_BYTES) * runs / cat_total / 1e6;
    state.counters["type/cat"] = type_total / cat_total;
    state.counters["worst_type/cat"] = worst;
}
BENCHMARK(BM_TypeIntoTerminalAgainstCat)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Voluntary and involuntary context switches of the process so far.
long context_switches(const std::string& pid) {
    std::ifstream status("/proc/" + pid + "/status");
    long total = -1;
    for (std::string line; std::getline(status, line);) {
        if (line.find("ctxt_switches:") == std::string::npos) continue;
        total = (total < 0 ? 0 : total) + std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

// Wakeups per second of the simulator idle in a console read: at the prompt
// (state.range(0) == 0) or in a program waiting in function 1 (1).
void BM_IdleWakeups(benchmark::State& state) {
    if (!tmux_available()) {
        state.SkipWithError("tmux is not installed");
        return;
    }
    constexpr int IDLE_SECONDS = 3;
    double wakeups_per_second = 0;
    for (auto _ : state) {
        ScratchDisk disk;
        disk.add_program("TERM_KEY");
        disk.write("idle.cpm", state.range(0) == 0 ? "dir\n" : "term_key\n");
        Pane pane(disk, std::string("sh -c 'echo $$ > .pid; exec ") + CPMHOST_BINARY + " -a idle.cpm'");
        disk.write(".go", "");
        if (!pane.started() || !wait_for_file(disk, ".pid", 10)) {
            state.SkipWithError("the simulator did not start");
            return;
        }
        sleep_ms(500);  // the script's line done, the read waiting
        std::string pid = disk.read(".pid");
        while (!pid.empty() && pid.back() == '\n') pid.pop_back();
        long before = context_switches(pid);
        auto start = Clock::now();
        sleep_ms(IDLE_SECONDS * 1000);
        long after = context_switches(pid);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (before < 0 || after < 0) {
            state.SkipWithError("no /proc status for the simulator");
            return;
        }
        state.SetIterationTime(seconds);
        wakeups_per_second = double(after - before) / seconds;
    }
    state.SetLabel(state.range(0) == 0 ? "at the prompt" : "in function 1");
    state.counters["wakeups/s"] = wakeups_per_second;
}
BENCHMARK(BM_IdleWakeups)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The rows of OUT2.COM in the pane's history that follow each other in order.
int rows_in_order(const std::string& history) {
    int expected = 0;
    size_t at = 0;
    char number[16];
    for (;;) {
        std::snprintf(number, sizeof number, "%05d", expected);
        size_t found = history.find(std::string("\n") + number, at);
        if (found == std::string::npos) return expected;
        at = found + 1;
        ++expected;
    }
}

void BM_Function2At10MHzIntoTerminal(benchmark::State& state) {
    if (!tmux_available()) {
        state.SkipWithError("tmux is not installed");
        return;
    }
    long khz = 0;
    int rows = 0;
    for (auto _ : state) {
        ScratchDisk disk;
        disk.add_program("OUT2");
        disk.write("out2.cpm", "out2\nfreq\nexit\n");
        Pane pane(disk, std::string("CPMHOST_FULL_SPEED=0 ") + CPMHOST_BINARY + " -a out2.cpm");
        double seconds = pane.started() ? pane.run(60) : -1;
        if (seconds < 0) {
            state.SkipWithError("the pane did not finish");
            return;
        }
        state.SetIterationTime(seconds);
        std::string history = pane.history();
        size_t figure = history.find("Last simulated frequency: ");
        if (figure == std::string::npos) {
            state.SkipWithError("no frequency report");
            return;
        }
        khz = std::atol(history.c_str() + figure + std::strlen("Last simulated frequency: "));
        rows = rows_in_order(history);
    }
    state.counters["reached_kHz"] = double(khz);
    state.counters["rows_in_order"] = rows;
}
BENCHMARK(BM_Function2At10MHzIntoTerminal)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int banners(const ScratchDisk& disk) {
    std::string err = disk.read(".err");
    int count = 0;
    for (size_t at = err.find("CP/M 2.2 simulator"); at != std::string::npos;
         at = err.find("CP/M 2.2 simulator", at + 1)) {
        ++count;
    }
    return count;
}

void BM_BreakFromABusyLoop(benchmark::State& state) {
    if (!tmux_available()) {
        state.SkipWithError("tmux is not installed");
        return;
    }
    double worst = 0;
    double total = 0;
    for (auto _ : state) {
        ScratchDisk disk;
        disk.add_program("CPULOOP");
        disk.write("loop.cpm", "cpuloop 250\n");  // about 40 s of work at 10 MHz
        // The error stream goes to a file, where the restart's banner is seen.
        Pane pane(disk, std::string(CPMHOST_BINARY) + " -a loop.cpm 2> .err");
        disk.write(".go", "");
        if (!pane.started() || !wait_for_file(disk, ".err", 10)) {
            state.SkipWithError("the simulator did not start");
            return;
        }
        sleep_ms(300);
        pane.send_hex("61 62 63");  // keys the looping program never reads
        sleep_ms(100);
        auto start = Clock::now();
        pane.send_hex("1d");
        while (banners(disk) < 2) {
            if (Clock::now() - start > std::chrono::seconds(10)) {
                state.SkipWithError("no restart");
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        if (seconds > worst) worst = seconds;
    }
    state.counters["mean_ms"] = 1000 * total / double(state.iterations());
    state.counters["worst_ms"] = 1000 * worst;
}
BENCHMARK(BM_BreakFromABusyLoop)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
