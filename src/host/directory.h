// Host directory enumeration, as a Windows file system delivers it: entries
// sorted by name case-insensitively, filtered by a Windows wildcard pattern.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/directory_handle.h"

struct HostDirEntry {
    std::string name;
    uint64_t size = 0;  // in bytes
    bool is_directory = false;
    bool is_regular = false;
    bool read_only = false;
    bool hidden = false;
    bool system = false;
    bool archive = false;
    uint16_t dos_date = 0;  // last-write time as DOS date and time (UTC)
    uint16_t dos_time = 0;
    uint64_t device = 0;  // which file it is (a link: the file it leads to)
    uint64_t inode = 0;
};

// Case-insensitive match with '*' and '?', as Windows matches file names.
bool host_pattern_matches(const char* pattern, const char* name);

// Lists the entries of the directory whose names match `pattern` ("." and
// ".." included when the pattern matches them). False when the directory
// cannot be read.
bool host_list_directory(const HostDirectory& directory, const char* pattern,
                         std::vector<HostDirEntry>* entries);

// Describes the entry of the directory named entry->name as it is now (size,
// kind, marks, time). False when it no longer exists.
bool host_describe_entry(const HostDirectory& directory, HostDirEntry* entry);
