// What the terminal standard output writes to is like: whether it is one, its
// height, its character encoding, whether the error stream shares it, and
// where its cursor stands (asked with the cursor position report).
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "host/clock.h"
#include "host/output.h"
#include "host/terminal_state.h"

namespace {

constexpr int DEFAULT_ROWS = 25;
constexpr int MAX_ROWS = 1000;
constexpr uint32_t CURSOR_REPLY_WAIT_MS = 250;

// Finds the reply "ESC [ row ; column R" to the cursor query in `bytes`.
// Returns its start and length, or npos while it has not (fully) arrived.
size_t find_cursor_reply(const std::string& bytes, int* row, int* column, size_t* length) {
    for (size_t start = bytes.find('\x1b'); start != std::string::npos;
         start = bytes.find('\x1b', start + 1)) {
        size_t i = start + 1;
        if (i >= bytes.size() || bytes[i] != '[') continue;
        ++i;
        int values[2] = {0, 0};
        bool ok = true;
        for (int part = 0; part < 2 && ok; ++part) {
            size_t digits = i;
            while (i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i])) && i - digits < 5) {
                values[part] = values[part] * 10 + (bytes[i] - '0');
                ++i;
            }
            char expected = part == 0 ? ';' : 'R';
            ok = i > digits && i < bytes.size() && bytes[i] == expected;
            ++i;
        }
        if (!ok) continue;
        *row = values[0];
        *column = values[1];
        *length = i - start;
        return start;
    }
    return std::string::npos;
}

// Asks the terminal where its cursor is; keys typed meanwhile stay keys.
bool query_cursor(int input_fd, int* x, int* y) {
    terminal_begin_query_mode(input_fd);
    output_flush();
    static constexpr char QUERY[] = "\x1b[6n";
    write_fd_all(STDOUT_FD, QUERY, sizeof QUERY - 1);
    std::string got;
    bool found = false;
    uint32_t start = host_counter();
    const uint32_t limit = CURSOR_REPLY_WAIT_MS * (host_counter_frequency() / 1000);
    for (;;) {
        uint32_t spent = host_counter() - start;
        if (spent >= limit) break;
        pollfd wait{input_fd, POLLIN, 0};
        int timeout = int((limit - spent) / (host_counter_frequency() / 1000)) + 1;
        if (poll(&wait, 1, timeout) <= 0) continue;
        char chunk[256];
        ssize_t count = read(input_fd, chunk, sizeof chunk);
        if (count <= 0) break;
        got.append(chunk, size_t(count));
        int row = 0, column = 0;
        size_t length = 0;
        size_t at = find_cursor_reply(got, &row, &column, &length);
        if (at != std::string::npos) {
            *x = column - 1;
            *y = row - 1;
            got.erase(at, length);
            found = true;
            break;
        }
    }
    terminal_end_query_mode();
    // Keys typed meanwhile are keys only when standard input is this terminal.
    if (input_fd == STDIN_FD && !got.empty()) key_input_push_terminal_bytes(got.data(), got.size());
    return found;
}

// The descriptor from which the terminal's answer to the cursor query can be
// read, or -1.
int cursor_reply_fd() {
    int fd = -1;
    if (fds_same_terminal(STDIN_FD, STDOUT_FD)) {
        fd = STDIN_FD;
    } else if (!fd_is_terminal(STDIN_FD) && (fcntl(STDOUT_FD, F_GETFL) & O_ACCMODE) == O_RDWR) {
        fd = STDOUT_FD;  // keys come from elsewhere, but the terminal can still answer
    }
    // A job in the background would be stopped for touching the terminal.
    if (fd >= 0 && tcgetpgrp(fd) != getpgrp()) fd = -1;
    return fd;
}

}  // namespace

bool host_locale_utf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] == '\0') continue;
        std::string lower;
        for (const char* p = value; *p; ++p) lower += char(std::tolower(static_cast<unsigned char>(*p)));
        return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
    }
    return false;
}

int host_window_columns() {
    winsize size{};
    if (ioctl(STDOUT_FD, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return SCREEN_COLUMNS;
    return int(size.ws_col);
}

int host_window_rows() {
    winsize size{};
    if (ioctl(STDOUT_FD, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return DEFAULT_ROWS;
    return std::min(int(size.ws_row), MAX_ROWS);
}

// A terminal that does not tell its width is taken to be narrow: its
// automatic wrap goes, so that one model row stays one screen row. On one of
// 80 columns or more the wrap never comes into play (the model's CR LF always
// comes first), and it stays on, since terminals draw plain text fastest with it.
void host_fit_autowrap() {
    winsize size{};
    if (ioctl(STDOUT_FD, TIOCGWINSZ, &size) != 0 || size.ws_col < SCREEN_COLUMNS) terminal_disable_autowrap();
}

TerminalFacts host_probe_terminal() {
    TerminalFacts facts;
    if (!fd_is_terminal(STDOUT_FD)) {
        facts.err_terminal = fd_is_terminal(STDERR_FD);
        return facts;
    }
    facts.is_terminal = true;
    facts.utf8 = host_locale_utf8();
    facts.err_on_screen = fds_same_terminal(STDOUT_FD, STDERR_FD);
    facts.err_terminal = !facts.err_on_screen && fd_is_terminal(STDERR_FD);
    facts.window_rows = host_window_rows();
    facts.window_columns = host_window_columns();
    host_fit_autowrap();
    int input_fd = cursor_reply_fd();
    facts.cursor_known = input_fd >= 0 && query_cursor(input_fd, &facts.cursor_x, &facts.cursor_y);
    return facts;
}

bool host_signal_news() { return screen_resize_seen || screen_resync_seen; }

bool host_take_resize() {
    if (!screen_resize_seen) return false;
    screen_resize_seen = 0;
    return true;
}

bool host_take_resync() {
    if (!screen_resync_seen) return false;
    screen_resync_seen = 0;
    return true;
}

void host_note_display_modes() { terminal_note_display_modes(); }
void host_set_exit_row(int row, bool new_line) { terminal_set_exit_row(row, new_line); }
