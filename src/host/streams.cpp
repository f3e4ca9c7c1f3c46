// Both standard streams. Every byte goes through the terminal layer's single
// writer, which buffers standard output: on the terminal it passes the screen
// model, anywhere else it leaves unchanged.
#include "host/streams.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "host/terminal_state.h"

// While this is set, out_write and err_write append to the two strings below; otherwise they hand
// the bytes to the screen layer.
bool streams_capturing = false;  // read for every character, so a plain flag

namespace {

std::string captured_out;
std::string captured_err;

// Leaves NUL-terminated text in the buffer, which must not be empty on entry. The first pass works
// on a copy, because vsnprintf uses up its va_list and the second pass may still need args.
void vformat(std::vector<char>& buffer, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int needed = vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    // The count leaves out the NUL, so 256 characters do not fit 256 bytes and the buffer grows to
    // 257.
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
    screen_write_stream(STDOUT_FD, data, length);
}

bool out_char(uint8_t c) {
    // Captured bytes bypass the screen, so the result is then false.
    if (!streams_capturing) return screen_write_char(c);
    out_write(reinterpret_cast<const char*>(&c), 1);
    return false;
}

void out_printf(const char* format, ...) {
    std::vector<char> buffer(256);
    va_list args;
    va_start(args, format);
    vformat(buffer, format, args);
    va_end(args);
    // The length runs to the first NUL, so a zero byte from %c cuts the output there.
    out_write(buffer.data(), std::char_traits<char>::length(buffer.data()));
}

void out_line(const char* text) {
    std::string line(text);
    line += '\n';
    out_write(line.data(), line.size());
}

void err_write(const char* data, size_t length) {
    if (streams_capturing) {
        captured_err.append(data, length);
        return;
    }
    screen_write_stream(STDERR_FD, data, length);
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

// The collected text stays readable until the next start clears it.
void streams_capture_stop() { streams_capturing = false; }
std::string streams_captured_out() { return captured_out; }
std::string streams_captured_err() { return captured_err; }
