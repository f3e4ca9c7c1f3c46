// Cost of the console calls a program makes in tight loops: the key status
// poll (served from memory between reads of the input, which happen at most
// about once per millisecond) and one character of output on the screen model.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "console/console.h"
#include "host/terminal.h"
#include "console/screen.h"
#include "console/streams.h"
#include "machine/machine.h"

namespace {

// Standard input becomes an empty pipe that stays open: a keyboard nobody types on.
void quiet_keyboard() {
    static bool done = false;
    if (done) return;
    done = true;
    int fds[2];
    if (pipe(fds) == 0) dup2(fds[0], STDIN_FILENO);
}

void BM_ConsoleStatusNoKey(benchmark::State& state) {
    quiet_keyboard();
    Machine machine;
    Console console{machine};
    for (auto _ : state) benchmark::DoNotOptimize(console_status(console));
}
BENCHMARK(BM_ConsoleStatusNoKey);

void BM_ConsoleStatusKeyWaiting(benchmark::State& state) {
    host_script_keys("k");
    Machine machine;
    Console console{machine};
    for (auto _ : state) benchmark::DoNotOptimize(console_status(console));
}
BENCHMARK(BM_ConsoleStatusKeyWaiting);

void BM_ConsoleOutOnTheScreenModel(benchmark::State& state) {
    Machine machine;
    Console console{machine};
    StreamsOnScreen on_screen{console.screen};
    Screen& screen = console.screen;
    screen_capture_start(screen, 25, true);
    int n = 0;
    for (auto _ : state) {
        console_out(console, uint8_t('a' + n % 26));
        if (++n % 4096 == 0) screen_capture_start(screen, 25, true);  // keep the capture small
    }
    screen_capture_stop(screen);
}
BENCHMARK(BM_ConsoleOutOnTheScreenModel);

// A cursor address and one character, as screen editors write them, in the
// codes of the terminal given by the argument (0 ansi, 1 adm3a).
void BM_ConsoleOutCursorAddress(benchmark::State& state) {
    const char* const SEQUENCES[] = {"\x1b[12;40Hx", "\x1b=+Hx"};
    const char* sequence = SEQUENCES[state.range(0)];
    Machine machine;
    Console console{machine};
    StreamsOnScreen on_screen{console.screen};
    Screen& screen = console.screen;
    console_set_terminal(console, find_terminal(state.range(0) == 0 ? "ansi" : "adm3a"));
    screen_capture_start(screen, 25, true);
    int n = 0;
    for (auto _ : state) {
        for (const char* p = sequence; *p != '\0'; ++p) console_out(console, uint8_t(*p));
        if (++n % 1024 == 0) screen_capture_start(screen, 25, true);  // keep the capture small
    }
    screen_capture_stop(screen);
}
BENCHMARK(BM_ConsoleOutCursorAddress)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
