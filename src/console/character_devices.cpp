#include "console/character_devices.h"

#include "host/printer.h"

// The printer is the host file named by CPMHOST_PRINTER, when there is one;
// the machine has no punch or paper-tape reader: they answer as idle.
void list_out(uint8_t c) { host_printer_write(c); }
void punch_out(uint8_t) {}
uint8_t reader_in() { return 0; }
// Ready whenever there is a printer file, so that a program waiting for the
// printer does not wait forever; without one the device is never ready.
uint8_t list_status() { return host_printer_ready() ? 0xFF : 0x00; }
