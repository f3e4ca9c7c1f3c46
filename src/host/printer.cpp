#include "host/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace {

constexpr int PRINTER_WAIT_MS = 1000;  // how long a byte waits for a full FIFO or device

int printer_fd = -1;
std::string printer_path;  // a FIFO whose reader is to come, opened again when asked
bool regular = false;

int open_without_waiting(const char* path) {
    return open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
}

// A FIFO that had no reader, or lost it: a reader may have come since.
void reopen_if_waiting() {
    if (printer_fd >= 0 || printer_path.empty()) return;
    printer_fd = open_without_waiting(printer_path.c_str());
}

// A FIFO's reader has gone: the next reader is waited for as at the start.
void lose_reader() {
    close(printer_fd);
    printer_fd = -1;
}

bool takes_bytes(int timeout_ms) {
    reopen_if_waiting();
    if (printer_fd < 0) return false;
    if (regular) return true;
    pollfd ready{printer_fd, POLLOUT, 0};
    if (poll(&ready, 1, timeout_ms) <= 0) return false;
    if ((ready.revents & (POLLERR | POLLHUP)) != 0) {
        lose_reader();
        return false;
    }
    return (ready.revents & POLLOUT) != 0;
}

// A write to a FIFO whose reader has gone raises SIGPIPE, which would end the
// process: it is held back for the write and taken away unseen.
ssize_t write_without_sigpipe(const char* data, size_t size) {
    sigset_t pipe_only, old;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
    ssize_t written = write(printer_fd, data, size);
    int saved_errno = errno;
    if (written < 0 && errno == EPIPE && !was_pending) {
        timespec none{0, 0};
        sigtimedwait(&pipe_only, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = saved_errno;
    return written;
}

}  // namespace

PrinterOpen host_printer_open(const char* path) {
    host_printer_close();
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
        return PrinterOpen::not_a_file;
    printer_fd = open_without_waiting(path);
    if (printer_fd < 0 && errno == ENXIO && exists && S_ISFIFO(st.st_mode)) {
        printer_path = path;
        return PrinterOpen::waiting;
    }
    if (printer_fd < 0) return PrinterOpen::failed;
    if (fstat(printer_fd, &st) != 0 ||
        !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
        host_printer_close();
        return PrinterOpen::not_a_file;
    }
    regular = S_ISREG(st.st_mode);
    if (S_ISFIFO(st.st_mode)) printer_path = path;
    return PrinterOpen::opened;
}

void host_printer_close() {
    if (printer_fd >= 0) close(printer_fd);
    printer_fd = -1;
    printer_path.clear();
    regular = false;
}

bool host_printer_ready() { return takes_bytes(0); }

// Unbuffered: a printer is slow anyway, and no way of ending the process can
// lose what was printed.
void host_printer_write(uint8_t c) {
    char byte = char(c);
    for (;;) {
        if (!takes_bytes(PRINTER_WAIT_MS)) return;
        ssize_t written = write_without_sigpipe(&byte, 1);
        if (written == 1) return;
        if (written < 0 && errno == EPIPE) {
            lose_reader();
            return;
        }
        if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return;
    }
}
