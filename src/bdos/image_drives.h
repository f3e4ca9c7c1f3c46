// The drives that are disk images: the file system mounted on each, and the
// disk parameter header, block and sector translation table that SELDSK and
// function 31 show for it.
#pragma once
#include <cstdint>
#include <string>

#include "bdos/cpm_disk.h"

struct Drives;

// Mounts the image as the drive, with the format named (a diskdefs name).
// False with *error saying why; the drive is then no image drive.
bool image_drive_mount(Drives& drives, uint8_t drive, const std::string& path, const std::string& format_name,
                       bool read_only, std::string* error);
void image_drive_unmount(Drives& drives, uint8_t drive);

// The drive's file system, or null for a directory drive.
CpmDisk* image_disk(Drives& drives, uint8_t drive);
// A: to D: unless an image meant for them could not be mounted; E: to P:
// when mapped.
bool drive_exists(Drives& drives, uint8_t drive);

uint16_t image_dph_address(uint8_t drive);
uint16_t image_dpb_address(uint8_t drive);
// The translation table of a disk of 128-byte sectors laid out with a skew:
// its entries are physical sector numbers from 1. 0 when the drive has none
// (the BIOS then takes sectors from 0 in the disk's logical order).
uint16_t image_xlt_address(Drives& drives, uint8_t drive);

// Writes every image drive's header, block and table into memory.
void write_image_disk_parameters(Drives& drives);
// Puts the drive's allocation vector where every header names it.
void write_image_allocation_vector(Drives& drives, uint8_t drive);
