// The directory search (functions 17 and 18), and the lookup by name that
// the other file functions use to find their files.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bdos/drive_directories.h"
#include "host/files.h"

// The FCB of the last function 17; function 18 continues on it whatever DE holds.
extern uint16_t search_fcb;
extern bool search_started;  // false until the first function 17 of the process

// A file a lookup found: its host name and what the host says of it now.
struct FoundFile {
    std::string name;
    HostFileFacts facts;
};

// The files of the directory that a search with the FCB's name bytes
// delivers, in the order it delivers them. The BDOS's own lookups (open,
// delete, rename, attributes, file size) use it: they leave the program's
// search where it was and the FCB untouched. A name without wildcards is
// found without a walk through the listing.
std::vector<FoundFile> search_files(const ListedDirectory& directory, uint16_t fcb_address);

// The same on the FCB's drive (a drive byte of '?' is the current drive when
// any_is_current); none when the drive cannot be used or the FCB's name has
// no sound host form.
std::vector<FoundFile> search_files_on_drive(uint16_t fcb_address, bool any_is_current);

// The names, in FCB form, of the files a search with the FCB's name bytes
// shows on the FCB's drive, from the listing alone: what a directory command
// prints. False when the drive cannot be used.
using FcbName = std::array<uint8_t, 11>;
bool search_names_on_drive(uint16_t fcb_address, std::vector<FcbName>* names);

// Bit 7 of t1, t2 or t3 (type_byte 0, 1 or 2) for a host file, as a
// directory entry carries it: read-only, system (a hidden host file), archive
// (never: the host keeps no such mark).
uint8_t attribute_bit(bool read_only, const std::string& name, int type_byte);

// Forgets the search (for tests).
void search_reset();
