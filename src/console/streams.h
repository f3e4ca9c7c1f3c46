// Standard output and the error stream. Every byte the process writes goes
// through here, so that the screen model stays true when both streams are the
// terminal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

void out_write(const char* data, size_t length);
// One byte for standard output, drawn on that screen: the console's own,
// which the streams draw on too, so that the console's output need not look
// for it.
struct Screen;
void out_char_on(Screen& screen, uint8_t c);
void out_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void out_line(const char* text);  // the text and one line end
void err_write(const char* data, size_t length);
void err_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True when the error stream draws on the console's own screen (both streams
// are the same terminal), so that a report would land inside a program's
// picture. The capture screen counts as such a terminal.
bool error_stream_is_console();

// The system's own diagnostics (reports a program did not ask for) are shown
// while the machine traces BDOS calls, or when the error stream is not the
// console's screen; otherwise they would be painted into the running
// program's picture.
struct Machine;
bool diagnostics_visible(const Machine& machine);

// While one lives, both streams draw on the screen it names (the console's
// that owns the terminal); before, and after, they draw where they did.
struct Screen;
struct StreamsOnScreen {
    explicit StreamsOnScreen(Screen& screen);
    ~StreamsOnScreen();
    StreamsOnScreen(const StreamsOnScreen&) = delete;
    StreamsOnScreen& operator=(const StreamsOnScreen&) = delete;
    Screen* previous;
};

// For tests: collect both streams in memory instead of writing them.
void streams_capture_start();
void streams_capture_stop();
std::string streams_captured_out();
std::string streams_captured_err();
// True while the tests collect both streams in memory: the bytes then reach
// no screen, so there is none to query either.
extern bool streams_capturing;
