// The BDOS's own table of host objects: open host files and directory
// enumerations. As on CP/M, bytes 16 to 31 of an FCB are the program's
// business (block numbers on a real disk; programs write their own data
// there), so an open file is found by what the FCB names, never by them: the
// FCB's address and the drive and name it opened or made the file under.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "bdos/directory_listing.h"
#include "bdos/fcb.h"
#include "host/files.h"

struct OpenFile {
    HostFile host;
    uint32_t position = 0;     // the host file position: where the last transfer ended
    uint16_t fcb_address = 0;  // where the FCB that opened or made it lies
    FileKey key;               // what that FCB named
    bool opened = false;       // by open (15), not make
    bool written = false;      // a record was written to it
};

// A program's search, walking its directory's listing. The listing may change
// between steps; the search then finds its place again after the name it
// delivered last, so no file is delivered twice and none is skipped.
struct Enumeration {
    std::string directory;  // the path of the host directory searched
    // A search with '?' as the drive byte goes through every user area of
    // the drive in turn: `directory` is then the area's, `area` its number.
    bool every_area = false;
    std::string drive_directory;
    uint8_t area = 0;
    bool single = false;      // the FCB names one file: only its entry can match
    bool started = false;     // an entry has been delivered
    std::string last;         // the name last delivered
    uint64_t generation = 0;  // of the listing that `position` lies in
    ListedEntry position;     // the next entry to look at
};

// References name the objects inside the BDOS; they never reach memory.
// New ones are never these two, and never one that is still live.
constexpr uint32_t HOST_REF_NONE = 0;
constexpr uint32_t HOST_REF_NOT_FOUND = 0xFFFFFFFF;  // the search found no entry at all

// The table: the objects by reference, and the names files were opened or
// made under since the last warm boot.
using HostObject = std::variant<OpenFile, Enumeration>;
struct HostObjects {
    std::map<uint32_t, HostObject> objects;
    uint32_t last_ref = 0;
    std::set<FileKey> opened_names;

    HostObjects() = default;
    HostObjects(const HostObjects&) = delete;  // each open file is closed once
    HostObjects& operator=(const HostObjects&) = delete;
    ~HostObjects();
    // Every file closed, every enumeration ended, no name opened.
    void reset();
};

uint32_t host_objects_add_file(HostObjects& table, const OpenFile& file);
uint32_t host_objects_add_enumeration(HostObjects& table, Enumeration&& enumeration);
Enumeration* host_objects_enumeration(HostObjects& table, uint32_t ref);

// The open file of an FCB at that address naming that file; failing that,
// one an FCB elsewhere opened under the same name (a copy of the FCB made
// while it was open); null when there is none.
OpenFile* host_objects_file_of(HostObjects& table, uint16_t fcb_address, const FileKey& key);
// The file a transfer through the FCB at that address reaches, opened again
// by name when need be (file_functions.cpp); null when there is none.
OpenFile* fcb_open_file(Drives& drives, uint16_t fcb_address);
// Whether a file of that name was opened or made since the last warm boot:
// an FCB that names it finds it again by name after a close.
bool host_objects_was_opened(const HostObjects& table, const FileKey& key);

// Ends an enumeration; any other value is ignored.
void host_objects_release(HostObjects& table, uint32_t ref);
// Closes the file the FCB at that address opened or made under that name, if any.
void host_objects_release_file_of(HostObjects& table, uint16_t fcb_address, const FileKey& key);
// Closes every file opened or made through an FCB at that address.
void host_objects_release_files_of(HostObjects& table, uint16_t fcb_address);
// Ends every live enumeration.
void host_objects_end_enumerations(HostObjects& table);

// Closes every file and ends every enumeration: what a program left bound is
// released when it ends (warm boot) and at a full restart.
void host_objects_release_all(HostObjects& table);
size_t host_objects_count(const HostObjects& table);
