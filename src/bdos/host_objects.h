// The BDOS's own table of host objects: open host files and directory
// enumerations. An FCB holds only a reference into this table (bytes 16 to
// 19), never a host pointer; the program may overwrite those bytes with
// anything, so every use looks the reference up and checks its kind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/directory.h"
#include "host/files.h"

struct OpenFile {
    HostFile host;
    uint32_t position = 0;  // the host file position: where the last transfer ended
    uint16_t fcb_address = 0;  // where the FCB that opened or made it lies
};

struct Enumeration {
    std::string directory;  // the host directory listed, as an absolute path
    std::vector<HostDirEntry> entries;
    size_t next = 0;  // the entry the next step delivers
};

// New references are never 0 (nothing bound) or 0xFFFFFFFF (search found
// nothing), and never one that is still live.
uint32_t host_objects_add_file(const OpenFile& file);
uint32_t host_objects_add_enumeration(Enumeration&& enumeration);

// The live object of that kind, or null for any other value.
OpenFile* host_objects_file(uint32_t ref);
// The open file of the FCB at that address: the one bound to it, or after a
// close (function 16) its file by name, opened again; null when there is none.
OpenFile* fcb_open_file(uint16_t fcb_address);
Enumeration* host_objects_enumeration(uint32_t ref);

// Closes a file or ends an enumeration; any other value is ignored.
void host_objects_release(uint32_t ref);
// Whether the reference named an open file that has been closed since (a
// program closed a copy of the FCB): the recent ones are remembered, until a
// warm boot or a full restart.
bool host_objects_was_closed_file(uint32_t ref);
// Closes every file opened or made through an FCB at that address.
void host_objects_release_files_of(uint16_t fcb_address);
// Ends every live enumeration.
void host_objects_end_enumerations();

// Closes every file and ends every enumeration: what a program left bound is
// released when it ends (warm boot) and at a full restart. References already
// handed out are not handed out again soon, so a stale one in memory finds nothing.
void host_objects_release_all();
size_t host_objects_count();
