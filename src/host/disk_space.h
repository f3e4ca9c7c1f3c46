// What the host file system holding a directory has room for, and whether
// the directory takes new files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Bytes an ordinary user may still write on the file system of `dir`.
// False when the host cannot tell.
bool host_free_space(const char* dir, uint64_t* bytes);

// False when the directory's owner has no write permission or this process
// cannot write it (root can write anything, so the owner's bit decides too).
bool host_directory_is_writable(const char* dir);

// An entry of a directory with only what the disk's layout needs.
struct HostSizedEntry {
    std::string name;
    uint64_t size = 0;
    bool is_regular = false;  // a regular file, or a link to one
};

// Every entry of `dir` but "." and "..", in the order of host_list_directory,
// with its size. Cheaper than that listing on a large directory: no pattern,
// no attributes, no times. False when the directory cannot be read.
bool host_list_sizes(const char* dir, std::vector<HostSizedEntry>* entries);
