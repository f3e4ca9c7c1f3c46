// The steps of the boots below the command processor: the image a cold boot
// starts from and what every warm boot writes again.
#pragma once

struct Drives;
struct Machine;

void reset_machine_image(Drives& drives);  // memory cleared, drives, drive/user and IOBYTE reset
// Releases the files and searches a program left bound, then the register
// record, the system vectors and the DMA address.
void prepare_warm_boot(Drives& drives);
void write_system_vectors(Drives& drives);  // the bytes every warm boot writes
// What an entry to the command processor through its image does: the files
// and searches released, the register record and the DMA address, but no
// byte of memory written, so a resident extension stays.
void prepare_command_processor_entry(Drives& drives);
