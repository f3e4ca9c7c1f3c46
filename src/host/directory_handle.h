// An open host directory: the handle that every file call on a drive works
// relative to, so that the process's own directory never has to change.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct HostDirectory {
    int descriptor = -1;
};

// The process's own current directory, as a handle that needs no opening.
HostDirectory host_process_directory();

// Opens the directory at `path`; a relative path is taken from `base`. It must
// be a directory that can be listed and whose files can be reached; false
// (and no handle) otherwise.
bool host_directory_open(const HostDirectory& base, const char* path, HostDirectory* directory);
void host_directory_close(HostDirectory* directory);
// Makes the directory `name` in `parent` (with the permissions the umask
// leaves); true also when it is there already.
bool host_directory_make(const HostDirectory& parent, const char* name);
// Whether `path` still leads to the directory held open: false when that
// directory was removed or another one took its place.
bool host_directory_still_at(const HostDirectory& directory, const char* path);

// The whole path of an existing directory, with every symbolic link, "." and
// ".." resolved; a relative path is taken from the directory at `base_path`.
bool host_directory_real_path(const std::string& base_path, const std::string& path, std::string* real);

// What changes whenever an entry of the directory is added, removed or
// renamed: its modification and change times (to the nanosecond where the
// file system keeps them), its size, link count and identity.
struct HostDirectoryStamp {
    int64_t modified_ns = 0;
    int64_t changed_ns = 0;
    uint64_t size = 0;
    uint64_t links = 0;
    uint64_t inode = 0;
    uint64_t device = 0;
    bool operator==(const HostDirectoryStamp&) const = default;
};
bool host_directory_stamp(const HostDirectory& directory, HostDirectoryStamp* stamp);

// How long after a change the directory's modification time may still read
// the same for another change: the file system's timestamp step. Whole-second
// times (no nanoseconds in either time) suggest a coarse file system.
int64_t host_directory_time_step_ns(const HostDirectoryStamp& stamp);

// The wall clock that file times are taken from, in nanoseconds.
int64_t host_wall_clock_ns();

enum class HostEntryKind : uint8_t { regular, directory, other };

struct HostNamedEntry {
    std::string name;
    HostEntryKind kind = HostEntryKind::other;  // of what a symbolic link leads to
};

// Every entry but "." and "..", in the order the host delivers them. Asks
// the host about an entry only when the listing does not tell its kind.
bool host_directory_entries(const HostDirectory& directory, std::vector<HostNamedEntry>* entries);

// The kind of one entry as it is now; false when there is none of that name.
bool host_entry_kind(const HostDirectory& directory, const char* name, HostEntryKind* kind);
