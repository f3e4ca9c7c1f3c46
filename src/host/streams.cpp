// Plain unbuffered writers for both streams (the terminal layer routes them
// through its screen model when they are the terminal).
#include "host/streams.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

bool capturing = false;
std::string captured_out;
std::string captured_err;

void write_all(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t written = write(fd, data, length);
        if (written <= 0) return;
        data += written;
        length -= size_t(written);
    }
}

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
    if (capturing) {
        captured_out.append(data, length);
        return;
    }
    write_all(STDOUT_FILENO, data, length);
}

void out_char(uint8_t c) {
    char byte = char(c);
    out_write(&byte, 1);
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
    out_write(text, std::char_traits<char>::length(text));
    out_write("\n", 1);
}

void err_write(const char* data, size_t length) {
    if (capturing) {
        captured_err.append(data, length);
        return;
    }
    write_all(STDERR_FILENO, data, length);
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
    capturing = true;
    captured_out.clear();
    captured_err.clear();
}

void streams_capture_stop() { capturing = false; }
std::string streams_captured_out() { return captured_out; }
std::string streams_captured_err() { return captured_err; }
