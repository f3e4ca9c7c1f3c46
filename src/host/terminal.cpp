// The terminal's modes and their restoration on every way out. Standard input
// in raw mode is the console's keyboard: keys arrive one by one, unechoed, with Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-Z and Ctrl-\ as plain keys.
// Output processing is left as the tty has it, so a LF still leaves as CR LF.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "host/output.h"
#include "host/terminal.h"
#include "host/terminal_state.h"

volatile sig_atomic_t screen_resize_seen = 0;
volatile sig_atomic_t screen_resync_seen = 0;

namespace {

int modes_fd = -1;  // the terminal whose modes were saved
termios original_modes{};
termios raw_modes{};
bool modes_saved = false;
bool handlers_installed = false;

// Read by the signal handlers.
volatile sig_atomic_t modes_changed = 0;  // the terminal is not in its original mode
volatile sig_atomic_t raw_wanted = 0;     // raw mode belongs on while running
volatile sig_atomic_t autowrap_off = 0;   // automatic wrap is switched off now
volatile sig_atomic_t autowrap_wanted = 0;

constexpr char AUTOWRAP_OFF[] = "\x1b[?7l";
constexpr char AUTOWRAP_ON[] = "\x1b[?7h";
volatile sig_atomic_t display_modes_changed = 0;
// Where the cursor goes on every way out: column 0 of this row (counted from
// 1; 0 for nowhere), then a line end when that row is the terminal's last.
volatile sig_atomic_t exit_row = 0;
volatile sig_atomic_t exit_new_line = 0;
// Normal attributes, cursor shown, insert mode off, the whole screen scrolling
// (the cursor saved around it, since the region's reset homes it).
// clang-format off
constexpr char DISPLAY_DEFAULTS[] = "\x1b[0m\x1b[?25h\x1b[4l\x1b" "7\x1b[r\x1b" "8";
// clang-format on

// Signals whose default action ends the process: the terminal is restored,
// then the process dies by the same signal. SIGXFSZ is not among them: it is
// ignored, and a write past the file size limit reports a full disk.
constexpr int FATAL_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT,
                                 SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE,
                                 SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS};

void write_raw(const char* data, size_t length) { write_fd_all(STDOUT_FD, data, length); }

bool in_foreground() { return modes_fd >= 0 && tcgetpgrp(modes_fd) == getpgrp(); }

// Puts the running modes back after the process was stopped and continued.
void reapply() {
    if (raw_wanted && in_foreground()) {
        tcsetattr(modes_fd, TCSANOW, &raw_modes);
        modes_changed = 1;
    }
    if (autowrap_wanted && !autowrap_off) {
        write_raw(AUTOWRAP_OFF, sizeof AUTOWRAP_OFF - 1);
        autowrap_off = 1;
    }
    screen_resync_seen = 1;
}

void on_fatal_signal(int signal_number) {
    output_flush_from_signal();
    terminal_restore();
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);  // delivered when the handler returns
}

void on_stop_signal(int) {
    int saved_errno = errno;
    output_flush_from_signal();
    terminal_restore();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop_set;
    sigemptyset(&stop_set);
    sigaddset(&stop_set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop_set, nullptr);
    raise(SIGTSTP);  // the process stops here until SIGCONT
    struct sigaction again {};
    again.sa_handler = on_stop_signal;
    sigemptyset(&again.sa_mask);
    again.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &again, nullptr);
    reapply();
    errno = saved_errno;
}

void on_continue_signal(int) {
    int saved_errno = errno;
    reapply();
    errno = saved_errno;
}

void on_resize_signal(int) { screen_resize_seen = 1; }

void install(int signal_number, void (*handler)(int), bool keep_ignored) {
    struct sigaction old {};
    sigaction(signal_number, nullptr, &old);
    // A signal the parent chose to ignore (nohup) stays ignored.
    if (keep_ignored && old.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

void restore_at_exit() {
    output_flush();
    terminal_restore();
}

void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    for (int signal_number : FATAL_SIGNALS) install(signal_number, on_fatal_signal, true);
    install(SIGTSTP, on_stop_signal, true);
    install(SIGCONT, on_continue_signal, false);
    install(SIGWINCH, on_resize_signal, false);
    std::atexit(restore_at_exit);
}

}  // namespace

bool fd_is_terminal(int fd) { return isatty(fd) == 1; }

bool fds_same_terminal(int a, int b) {
    if (!fd_is_terminal(a) || !fd_is_terminal(b)) return false;
    // clang-format off
    struct stat sa{}, sb{};
    // clang-format on
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    return sa.st_rdev == sb.st_rdev;
}

void write_fd_all(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t written = write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        length -= size_t(written);
    }
}

void terminal_save_modes(int fd) {
    if (modes_saved) return;
    if (tcgetattr(fd, &original_modes) != 0) return;
    modes_fd = fd;
    modes_saved = true;
    install_handlers();
}

void terminal_begin_query_mode(int fd) {
    terminal_save_modes(fd);
    if (!modes_saved || modes_changed) return;  // raw mode already reads unechoed
    termios query = original_modes;
    query.c_lflag &= tcflag_t(~(ICANON | ECHO));
    query.c_cc[VMIN] = 0;
    query.c_cc[VTIME] = 0;
    if (tcsetattr(modes_fd, TCSANOW, &query) == 0) modes_changed = 1;
}

void terminal_end_query_mode() {
    if (raw_wanted || !modes_changed) return;
    tcsetattr(modes_fd, TCSANOW, &original_modes);
    modes_changed = 0;
}

void terminal_disable_autowrap() {
    install_handlers();
    autowrap_wanted = 1;
    if (autowrap_off) return;
    write_raw(AUTOWRAP_OFF, sizeof AUTOWRAP_OFF - 1);
    autowrap_off = 1;
}

void terminal_enter_raw_mode() {
    if (!fd_is_terminal(STDIN_FD)) return;
    terminal_save_modes(STDIN_FD);
    if (!modes_saved || modes_fd != STDIN_FD) return;
    raw_modes = original_modes;
    raw_modes.c_iflag &=
        tcflag_t(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF));
    raw_modes.c_lflag &= tcflag_t(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
    raw_modes.c_cc[VMIN] = 0;
    raw_modes.c_cc[VTIME] = 0;
    raw_wanted = 1;
    if (tcsetattr(modes_fd, TCSANOW, &raw_modes) == 0) modes_changed = 1;
}

void terminal_restore() {
    if (modes_changed) {
        tcsetattr(modes_fd, TCSANOW, &original_modes);
        modes_changed = 0;
    }
    if (autowrap_off) {
        write_raw(AUTOWRAP_ON, sizeof AUTOWRAP_ON - 1);
        autowrap_off = 0;
    }
    if (display_modes_changed) {
        write_raw(DISPLAY_DEFAULTS, sizeof DISPLAY_DEFAULTS - 1);
        display_modes_changed = 0;
    }
    if (exit_row > 0) {
        // "ESC [ row ; 1 H" built by hand: no formatting inside a signal handler.
        char move[16] = "\x1b[";
        size_t length = 2;
        char digits[8];
        size_t count = 0;
        for (int row = exit_row; row > 0 && count < sizeof digits; row /= 10)
            digits[count++] = char('0' + row % 10);
        while (count > 0) move[length++] = digits[--count];
        for (char c : {';', '1', 'H'}) move[length++] = c;
        write_raw(move, length);
        if (exit_new_line) write_raw("\r\n", 2);
        exit_row = 0;
    }
}

void terminal_set_exit_row(int row, bool new_line) {
    install_handlers();
    exit_new_line = new_line ? 1 : 0;
    exit_row = row + 1;
}

void terminal_note_display_modes() {
    install_handlers();
    display_modes_changed = 1;
}

int terminal_erase_key() {
    if (!modes_saved || modes_fd != STDIN_FD) return -1;
    cc_t erase = original_modes.c_cc[VERASE];
    if (erase == _POSIX_VDISABLE) return -1;
    return erase;
}

void host_console_open() {
    output_flush();
    terminal_enter_raw_mode();
}

void host_console_close() {
    output_flush();
    raw_wanted = 0;
    autowrap_wanted = 0;
    terminal_restore();
}
