// Standard output and the error stream. Every byte the process writes goes
// through here, so that the terminal layer's screen model stays true when
// both streams are the terminal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

void out_write(const char* data, size_t length);
// One byte for standard output; true when it was a printable character (0x20
// and up) that landed in the screen's last column, the cursor going on to the
// next row. Without a screen buffer, false.
bool out_char(uint8_t c);
void out_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void out_line(const char* text);  // the text and one line end
void err_write(const char* data, size_t length);
void err_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// For tests: collect both streams in memory instead of writing them.
void streams_capture_start();
void streams_capture_stop();
std::string streams_captured_out();
std::string streams_captured_err();
