// The list device: a host file that printed bytes are appended to, or a FIFO
// or character device that takes them. The printer never keeps the system
// waiting: a FIFO with no reader yet, a full one, or one whose reader has
// gone is a printer that is not ready.
#pragma once
#include <cstdint>

enum class PrinterOpen {
    opened,      // a file, a device, or a FIFO with a reader
    waiting,     // a FIFO with no reader yet: ready once one comes
    not_a_file,  // a directory, a socket: no printer
    failed,      // the file cannot be opened or made
};

// Opens `path` for appending (a file is made when missing). The printer stays
// open, so that later changes of the current directory do not move it.
PrinterOpen host_printer_open(const char* path);
void host_printer_close();
// Whether the printer takes a byte now (BIOS LISTST).
bool host_printer_ready();
// In the file when the call returns; a printer that takes nothing for a while
// (or has no reader) drops the byte instead of keeping the system waiting.
void host_printer_write(uint8_t c);
