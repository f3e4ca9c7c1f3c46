// The directory search (functions 17 and 18), and the lookup by name that
// the other file functions use to find their files.
#pragma once
#include <cstdint>
#include <vector>

#include "host/directory.h"

// The FCB of the last function 17; function 18 continues on it whatever DE holds.
extern uint16_t search_fcb;
extern bool search_started;  // false until the first function 17 of the process

// The files of the current directory that a search with the FCB's name bytes
// delivers, in the order it delivers them. The BDOS's own lookups (open,
// delete, rename, attributes, file size) use it: they leave the program's
// search where it was and the FCB untouched.
std::vector<HostDirEntry> search_matching_files(uint16_t fcb_address);

// The same on the FCB's drive (a drive byte of '?' is the current drive when
// any_is_current); none when the drive cannot be selected or the FCB's name
// has no sound host form.
std::vector<HostDirEntry> search_files_on_drive(uint16_t fcb_address, bool any_is_current);

// Bit 7 of t1, t2 or t3 (type_byte 0, 1 or 2) for a host file, as a
// directory entry carries it: read-only, system (a hidden host file), archive.
uint8_t attribute_bit(const HostDirEntry& entry, int type_byte);

// Forgets the search (for tests).
void search_reset();
