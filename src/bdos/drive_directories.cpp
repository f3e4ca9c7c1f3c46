// The drives' open directories, by path, and the file calls that change them.
#include "bdos/drive_directories.h"

#include <map>

#include "bdos/drives.h"
#include "machine/machine.h"

namespace {

// Directories no drive shows any more are closed.
void close_unused(Drives& drives) {
    // A user area's directory is closed here too unless some drive's path is that very directory,
    // so a pointer to one does not outlast a call that may come here. Directories that drives show
    // keep their place.
    std::map<std::string, ListedDirectory>& directories = drives.directories->by_path;
    for (auto it = directories.begin(); it != directories.end();) {
        bool shown = false;
        for (const Drive& drive : drives.drive) shown = shown || drive.path == it->first;
        if (shown) {
            ++it;
        } else {
            host_directory_close(&it->second.handle);
            // erase returns the next position; the erased one could not be advanced.
            it = directories.erase(it);
        }
    }
}

// Returns the directory already held for the path, or opens and keeps a new one. A failed open
// adds nothing to the cache, so the next call tries again.
ListedDirectory* open_directory(Drives& drives, const std::string& path) {
    std::map<std::string, ListedDirectory>& directories = drives.directories->by_path;
    auto found = directories.find(path);
    if (found != directories.end()) return &found->second;
    // Done before the new directory is added, since a user area that no drive shows would
    // otherwise be closed at once. The count may pass DRIVE_COUNT when drives show all that is
    // held.
    if (directories.size() >= DRIVE_COUNT) close_unused(drives);
    ListedDirectory directory;
    directory.path = path;
    if (!host_directory_open(host_process_directory(), path.c_str(), &directory.handle)) return nullptr;
    return &directories.emplace(path, std::move(directory)).first->second;
}

// The pointer is dead afterwards: it points into the map node that is erased. The handle lives
// there as well, so it is closed first.
void close_directory(Drives& drives, ListedDirectory* directory) {
    host_directory_close(&directory->handle);
    drives.directories->by_path.erase(directory->path);
}

// Passes null through, so callers can hand on the result of an open unchecked.
ListedDirectory* refreshed(ListedDirectory* directory) {
    if (directory != nullptr) listing_refresh(directory->listing, directory->handle);
    return directory;
}

}  // namespace

ListedDirectory* listed_directory(Drives& drives, const std::string& path) {
    ListedDirectory* directory = open_directory(drives, path);
    // A directory removed while it was held open: the path may lead to a new one.
    if (directory != nullptr && directory->listing.built && directory->listing.stamp.links == 0) {
        close_directory(drives, directory);
        directory = open_directory(drives, path);
    }
    return refreshed(directory);
}

ListedDirectory* drive_directory(Drives& drives, uint8_t drive) {
    // An image drive, and a drive that does not exist, have no directory.
    if (drive >= DRIVE_COUNT || drives.drive[drive].path.empty()) return nullptr;
    return listed_directory(drives, drives.drive[drive].path);
}

ListedDirectory* drive_directory_checked(Drives& drives, uint8_t drive) {
    if (drive >= DRIVE_COUNT || drives.drive[drive].path.empty()) return nullptr;
    ListedDirectory* directory = open_directory(drives, drives.drive[drive].path);
    // Compares the handle with the path itself, so it also notices a directory that was renamed
    // away and replaced, which still has links and would pass the test in listed_directory.
    if (directory != nullptr && !host_directory_still_at(directory->handle, directory->path.c_str())) {
        close_directory(drives, directory);
        directory = open_directory(drives, drives.drive[drive].path);
    }
    return refreshed(directory);
}

// User 3 of "/work" lies at "/work/3". The number is not checked here; area_directory turns away
// those from USER_AREAS up.
std::string area_path(const std::string& drive_path, uint8_t user) {
    return user == 0 ? drive_path : drive_path + "/" + std::to_string(user);
}

ListedDirectory* area_directory(Drives& drives, uint8_t drive, uint8_t user, bool make) {
    if (user == 0) return drive_directory(drives, drive);
    if (user >= USER_AREAS) return nullptr;
    ListedDirectory* parent = drive_directory(drives, drive);
    if (parent == nullptr) return nullptr;
    std::string path = area_path(parent->path, user);
    ListedDirectory* area = listed_directory(drives, path);
    if (area != nullptr || !make) return area;
    // parent is still valid after the lookup above, because its path is a drive's path and
    // close_unused spares it. The subdirectory is made relative to its handle, then looked up
    // again to be opened and listed.
    if (!host_directory_make(parent->handle, std::to_string(user).c_str())) return nullptr;
    return listed_directory(drives, path);
}

// Every ListedDirectory pointer handed out before is dead after this. A second call finds an empty
// map and does nothing.
void drive_directories_close(Drives& drives) {
    std::map<std::string, ListedDirectory>& directories = drives.directories->by_path;
    for (auto& [path, directory] : directories) host_directory_close(&directory.handle);
    directories.clear();
}

bool directory_open_file(ListedDirectory& directory, const std::string& name, HostFile* file) {
    return host_file_open(directory.handle, name.c_str(), file);
}

bool directory_create_file(ListedDirectory& directory, const std::string& name, HostFile* file) {
    ListedEntry existing = listing_resolve(directory.listing, name);
    bool is_new = existing == directory.listing.names.end();
    // An existing entry keeps its own spelling, so writing to a name that resolves to it does not
    // make a second file beside it.
    const std::string& entry = is_new ? name : existing->first;
    if (!host_file_create(directory.handle, entry.c_str(), file)) return false;
    // Only a new name changes the listing, and only after the host has made the file.
    if (is_new) listing_note_added(directory.listing, directory.handle, entry);
    return true;
}

bool directory_remove_file(ListedDirectory& directory, const std::string& name) {
    // The listing is touched only after the host succeeds, so a refused removal leaves the name
    // listed.
    if (!host_file_remove(directory.handle, name.c_str())) return false;
    listing_note_removed(directory.listing, directory.handle, name);
    return true;
}

bool directory_rename_file(ListedDirectory& directory, const std::string& old_name,
                           const std::string& new_name) {
    if (!host_rename_file(directory.handle, old_name.c_str(), new_name.c_str())) return false;
    // The set of names is unchanged, so the listing needs no notes.
    if (old_name == new_name) return true;
    listing_note_removed(directory.listing, directory.handle, old_name);
    listing_note_added(directory.listing, directory.handle, new_name);
    return true;
}
