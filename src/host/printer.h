// The list device: a host file that printed bytes are appended to.
#pragma once
#include <cstdint>

// Opens `path` for appending (created when missing); false when it cannot
// be. The file stays open, so that later changes of the current directory
// do not move it.
bool host_printer_open(const char* path);
void host_printer_close();
bool host_printer_ready();          // a printer file is open
void host_printer_write(uint8_t c); // in the file when the call returns; dropped without a printer
