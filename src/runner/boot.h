// The steps of the boots below the command processor: the image a cold boot
// starts from and what every warm boot writes again.
#pragma once

void reset_machine_image();   // memory cleared, drives, drive/user and IOBYTE reset
// Releases the files and searches a program left bound, then the register
// record, the system vectors and the DMA address.
void prepare_warm_boot();
void write_system_vectors();  // the bytes every warm boot writes
