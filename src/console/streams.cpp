// Both standard streams. Every byte goes through here: on the terminal it
// passes the screen model (console/screen.h), anywhere else it leaves
// unchanged, standard output through the output buffer.
#include "console/streams.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "console/screen.h"
#include "host/output.h"
#include "machine/machine.h"

bool streams_capturing = false;  // read for every character, so a plain flag

namespace {

// The screen both streams draw on: the console's that owns the terminal.
// Standard output is one per process, so this is too; without one, bytes go
// out unchanged.
Screen* stream_screen = nullptr;

std::string captured_out;
std::string captured_err;

void vformat(std::vector<char>& buffer, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int needed = vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    if (needed >= 0 && size_t(needed) >= buffer.size()) {
        buffer.resize(size_t(needed) + 1);
        vsnprintf(buffer.data(), buffer.size(), format, args);
    }
    if (needed < 0) buffer[0] = '\0';
}

}  // namespace

void out_write(const char* data, size_t length) {
    if (streams_capturing) {
        captured_out.append(data, length);
        return;
    }
    size_t before = output.length;
    if (stream_screen != nullptr && screen_present(*stream_screen)) {
        if (output.closed) return;
        screen_put_text(*stream_screen, data, length);
    } else if (!output.closed) {
        output_put(data, length);
    }
    output_settle(before);
}

void out_char_on(Screen& screen, uint8_t c) {
    if (streams_capturing) {
        captured_out += char(c);
        return;
    }
    screen_put(screen, c);
}

void out_printf(const char* format, ...) {
    std::vector<char> buffer(256);
    va_list args;
    va_start(args, format);
    vformat(buffer, format, args);
    va_end(args);
    out_write(buffer.data(), std::char_traits<char>::length(buffer.data()));
}

void out_line(const char* text) {
    std::string line(text);
    line += '\n';
    out_write(line.data(), line.size());
}

// Reports are never held back, and what went to standard output before one
// reaches its place first.
void err_write(const char* data, size_t length) {
    if (streams_capturing) {
        captured_err.append(data, length);
        return;
    }
    Screen* screen = stream_screen;
    bool model = screen != nullptr && screen_present(*screen);
    if (model && (screen->sink == ScreenSink::Capture || screen->err_on_screen)) {
        if (screen->sink == ScreenSink::Capture) screen->captured_err.append(data, length);
        screen_put_text(*screen, data, length);
        output_flush();
        return;
    }
    output_flush();
    if (screen != nullptr && screen->err_terminal) {
        output_write_error_filtered(data, length);
    } else {
        output_write_error(data, length);
    }
}

void err_printf(const char* format, ...) {
    std::vector<char> buffer(256);
    va_list args;
    va_start(args, format);
    vformat(buffer, format, args);
    va_end(args);
    err_write(buffer.data(), std::char_traits<char>::length(buffer.data()));
}

void streams_capture_start() {
    streams_capturing = true;
    captured_out.clear();
    captured_err.clear();
}

void streams_capture_stop() { streams_capturing = false; }
std::string streams_captured_out() { return captured_out; }
std::string streams_captured_err() { return captured_err; }

bool error_stream_is_console() {
    if (streams_capturing || stream_screen == nullptr) return false;
    Screen& screen = *stream_screen;
    screen_present(screen);
    return screen.sink == ScreenSink::Capture ||
           (screen.sink == ScreenSink::Terminal && screen.err_on_screen);
}

bool diagnostics_visible(const Machine& machine) {
    return machine.bdos_trace != 0 || !error_stream_is_console();
}

StreamsOnScreen::StreamsOnScreen(Screen& screen) : previous(stream_screen) { stream_screen = &screen; }
StreamsOnScreen::~StreamsOnScreen() { stream_screen = previous; }
