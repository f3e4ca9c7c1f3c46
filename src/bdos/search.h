// The directory search (functions 17 and 18), and the lookup by name that
// the other file functions use to find their files.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bdos/disk_map.h"
#include "bdos/drive_directories.h"
#include "bdos/fcb.h"
#include "host/files.h"

// The directory entries of a file still to come, when the search asks for
// every extent: the file's name bytes, and which of its entries is next.
struct PendingEntries {
    uint32_t ref = 0;  // the enumeration they belong to
    uint8_t name[FCB_NAME_BYTES] = {};
    DiskFile file;
    uint32_t next = 0;
    uint32_t count = 0;
    uint8_t user = 0;  // the area the file is in
};

// The program's search is one for the whole BDOS, as on CP/M: function 18
// goes on from the last function 17 whatever DE holds. Its enumeration is
// kept here, not in the FCB, so a search writes nothing into the FCB beyond
// the directory entry it delivers at the DMA address: bytes 16 to 31 keep
// what the program put there, and the second default FCB at 006Ch, which they
// overlap for the FCB at 005Ch, keeps its name.
struct Search {
    uint16_t fcb = 0;      // the FCB of the last function 17
    bool started = false;  // false until the first function 17 of the process
    uint32_t ref = 0;      // its enumeration among the host objects; 0 for none
    // The disk the search's directory shows, taken when the search delivers
    // its first entry, so that the entries of one search number their blocks alike.
    DiskMap map;
    bool map_taken = false;
    PendingEntries pending;

    void reset() { *this = Search{}; }
};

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
std::vector<FoundFile> search_files(const ListedDirectory& directory, Fcb fcb);

// The same on the FCB's drive (a drive byte of '?' is the current drive when
// any_is_current); none when the drive cannot be used or the FCB's name has
// no sound host form.
std::vector<FoundFile> search_files_on_drive(Drives& drives, uint16_t fcb_address, bool any_is_current);

// The names, in FCB form, of the files a search with the FCB's name bytes
// shows on the FCB's drive, from the listing alone: what a directory command
// prints. False when the drive cannot be used.
using FcbName = std::array<uint8_t, 11>;
bool search_names_on_drive(Drives& drives, uint16_t fcb_address, std::vector<FcbName>* names);

// Bit 7 of t1, t2 or t3 (type_byte 0, 1 or 2) for a host file, as a
// directory entry carries it: read-only, system (a hidden host file), archive
// (never: the host keeps no such mark).
uint8_t attribute_bit(bool read_only, const std::string& name, int type_byte);
