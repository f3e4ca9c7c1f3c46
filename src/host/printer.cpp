#include "host/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include "host/terminal_state.h"

namespace {

int printer_fd = -1;

}  // namespace

bool host_printer_open(const char* path) {
    host_printer_close();
    printer_fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return printer_fd >= 0;
}

void host_printer_close() {
    if (printer_fd >= 0) close(printer_fd);
    printer_fd = -1;
}

bool host_printer_ready() { return printer_fd >= 0; }

// Unbuffered: a printer is slow anyway, and no way of ending the process can
// lose what was printed.
void host_printer_write(uint8_t c) {
    if (printer_fd < 0) return;
    char byte = char(c);
    write_fd_all(printer_fd, &byte, 1);
}
