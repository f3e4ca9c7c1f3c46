// What the terminal layer's parts share among themselves: the terminal's
// saved modes, the raw mode and its restoration, and the flags the signal
// handlers leave for the screen model.
#pragma once
#include <csignal>
#include <cstddef>
#include <string>

// Descriptors of the standard streams.
constexpr int STDIN_FD = 0;
constexpr int STDOUT_FD = 1;
constexpr int STDERR_FD = 2;

bool fd_is_terminal(int fd);
bool fds_same_terminal(int a, int b);
void write_fd_all(int fd, const char* data, size_t length);

// The first change to the terminal saves its modes and installs the handlers
// that put them back on every way out. `fd` is the terminal whose modes change.
void terminal_save_modes(int fd);
// A short non-canonical, no-echo mode for reading the cursor report; undone by
// terminal_end_query_mode (raw mode, when on, is left as it is).
void terminal_begin_query_mode(int fd);
void terminal_end_query_mode();
// Automatic wrap is switched off for the rest of the run once the terminal is
// narrower than 80 columns, so that it keeps one model row on one screen row.
void terminal_disable_autowrap();
// Attributes, cursor visibility, insert mode or the scroll region were
// changed: the terminal's defaults are put back on every way out.
void terminal_note_display_modes();
// Raw mode of standard input, and its end.
void terminal_enter_raw_mode();
void terminal_restore();  // async-signal-safe
// On every way out the cursor goes to column 0 of `row` (from 0), then a
// line end follows when `new_line`, below the picture on the screen.
void terminal_set_exit_row(int row, bool new_line);

// Set by handlers, taken by the screen model before its next operation.
extern volatile sig_atomic_t screen_resize_seen;  // SIGWINCH
extern volatile sig_atomic_t screen_resync_seen;  // SIGCONT: the cursor may have moved

// The key input's terminal byte parser is fed by the cursor query too.
void key_input_push_terminal_bytes(const char* data, size_t length);
int terminal_erase_key();  // VERASE of standard input, or -1
