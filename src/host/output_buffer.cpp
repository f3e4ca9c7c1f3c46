// Standard output's buffer (host/output.h) and the error stream's writes.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/clock.h"
#include "host/glyphs.h"
#include "host/output.h"
#include "host/terminal_state.h"

// Gathers standard output so that small puts leave in few writes. output_put copies bytes and
// flushes only when the buffer is full; output_settle, given the length from before the puts,
// starts the clock and flushes when the size or age limit is met. output_flush sends the bytes to
// the descriptor, or to a string while capturing. Error output goes straight to write_fd_all.
OutputBuffer output;

namespace {

constexpr uint32_t OUTPUT_DELAY_MS = 20;  // the longest a byte waits in the buffer
constexpr size_t CLOCK_LOOK_BYTES = 64;

// A reader gone (EPIPE) or a terminal gone (EIO, ENXIO: its window was
// closed while the hang-up signal is ignored) is remembered, and the process
// ends; other failures lose the bytes silently, as an unbuffered write would.
bool output_is_gone(int error) { return error == EPIPE || error == EIO || error == ENXIO; }

// A short write moves on and tries the rest; once closed is set, later bytes are dropped.
void write_stdout(const char* data, size_t length) {
    while (length > 0 && !output.closed) {
        ssize_t written = write(STDOUT_FD, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && output_is_gone(errno)) output.closed = true;
        if (written <= 0) return;
        data += written;
        length -= size_t(written);
    }
}

bool pending_is_old() { return host_coarse_ms() - output.since >= OUTPUT_DELAY_MS; }

}  // namespace

void output_flush() {
    if (output.length == 0) return;
    if (output.capturing) {
        output.captured.append(output.pending, output.length);
        ++output.write_count;
    } else {
        write_stdout(output.pending, output.length);
    }
    output.length = 0;
}

void output_flush_if_old() {
    if (output.length != 0 && pending_is_old()) output_flush();
}

// Captured output is left alone, since appending to a string may allocate, which a signal handler
// must not do.
void output_flush_from_signal() {
    if (output.length == 0 || output.capturing) return;
    write_stdout(output.pending, output.length);
    output.length = 0;
}

void output_put(const char* data, size_t length) {
    while (length > 0) {
        if (output.length == OUTPUT_CAPACITY) output_flush();
        size_t part = std::min(length, OUTPUT_CAPACITY - output.length);
        std::memcpy(output.pending + output.length, data, part);
        output.length += part;
        data += part;
        length -= part;
    }
}

void output_put(const char* text) { output_put(text, std::strlen(text)); }
void output_put(const std::string& text) { output_put(text.data(), text.size()); }

void output_cursor_move(int x, int y) {
    char text[32];
    // The sequence takes the row first and counts from 1, so x 4, y 2 becomes 3;5.
    int length = std::snprintf(text, sizeof text, "\x1b[%d;%dH", y + 1, x + 1);
    output_put(text, size_t(length));
}

void output_settle(size_t before) {
    if (output.length == 0) return;
    if (before == 0) output.since = host_coarse_ms();
    // Below the size limit, age is checked only when a 64-byte step is crossed: going from 60 to
    // 70 does (0 to 1), from 70 to 90 does not.
    if (output.length >= OUTPUT_BUFFER_SIZE ||
        (before / CLOCK_LOOK_BYTES != output.length / CLOCK_LOOK_BYTES && pending_is_old())) {
        output_flush();
    }
}

void output_capture(bool on) {
    // Pending bytes are discarded, not written, and turning capture off also clears the captured
    // text.
    output.length = 0;
    output.closed = false;
    output.capturing = on;
    output.captured.clear();
    output.write_count = 0;
}

void output_write_error(const char* data, size_t length) { write_fd_all(STDERR_FD, data, length); }

void output_write_error_filtered(const char* data, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = uint8_t(data[i]);
        // These five control bytes pass unchanged; ESC and the rest go through append_glyph.
        if (c == 0x07 || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0D) {
            out += char(c);
        } else {
            append_glyph(out, c, host_locale_utf8());
        }
    }
    write_fd_all(STDERR_FD, out.data(), out.size());
}
