// The host directories the drives show: each held open, with its listing,
// for as long as a drive shows it. Drives that show the same path share one,
// so a change made through one drive is no news to the other.
//
// Every file call goes through a directory here, relative to its handle: the
// process's own directory never changes for a drive.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "bdos/directory_listing.h"
#include "host/directory_handle.h"
#include "host/files.h"

struct Drives;

struct ListedDirectory {
    std::string path;
    HostDirectory handle;
    DirectoryListing listing;
};

// The directories the drives hold open, by path; the nodes never move.
struct DirectoryCache {
    std::map<std::string, ListedDirectory> by_path;
};

// The drive's directory with its listing brought up to date; null when the
// drive does not exist (above D:) or its directory cannot be opened.
ListedDirectory* drive_directory(Drives& drives, uint8_t drive);
// The same, opened afresh when the path no longer leads to the directory held
// open (it was removed, or replaced): what selecting a drive asks.
ListedDirectory* drive_directory_checked(Drives& drives, uint8_t drive);
// The directory of user area `user` of a directory drive: the drive's own
// for user 0, its subdirectory named by the number for users 1 to 15 (made
// first when `make` and it is not there yet). Null for an image drive, a
// drive that does not exist, an area that is not there, and users 16 to 31,
// which have no area.
ListedDirectory* area_directory(Drives& drives, uint8_t drive, uint8_t user, bool make);
// Where a drive's user area lies.
std::string area_path(const std::string& drive_path, uint8_t user);
constexpr uint8_t USER_AREAS = 16;
// The directory at that path (held open while a drive shows it), its listing
// brought up to date; null when it cannot be opened.
ListedDirectory* listed_directory(Drives& drives, const std::string& path);
// Closes every directory held open (at a full restart, and when the drives go).
void drive_directories_close(Drives& drives);

// File calls by exact entry name that keep the listing right.
bool directory_open_file(ListedDirectory& directory, const std::string& name, HostFile* file);
// Makes the file `name` resolves to empty, or a new one of exactly that name.
bool directory_create_file(ListedDirectory& directory, const std::string& name, HostFile* file);
bool directory_remove_file(ListedDirectory& directory, const std::string& name);
bool directory_rename_file(ListedDirectory& directory, const std::string& old_name,
                           const std::string& new_name);
