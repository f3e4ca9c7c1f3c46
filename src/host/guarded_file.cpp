/*
 * Keeps a process-wide list of guarded paths and tells whether a directory entry reaches one of
 * them. An entry is matched by name, within the directory identified when the path was added, or
 * by the file's own device and inode. A view gathers both for one directory, so a walk over many
 * entries pays for the lookups once.
 */
#include "host/guarded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/current_directory.h"
#include "host/files.h"

namespace {

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
};

struct Guard {
    std::string path;  // absolute
    std::string name;  // the last part of the path
    FileId directory;
};
std::vector<Guard> guards;

FileId id_of(const char* path) {
    struct stat st;
    FileId id;
    if (stat(path, &st) != 0) return id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.known = true;
    return id;
}

bool same(const FileId& a, dev_t device, ino_t inode) {
    return a.known && a.device == device && a.inode == inode;
}

}  // namespace

void host_guard_file(const char* path) {
    guards.clear();
    host_guard_also(path);
}

void host_guard_also(const char* path) {
    if (path == nullptr || path[0] == '\0') return;
    std::string absolute = path;
    if (absolute[0] != '/') {
        std::string here;
        if (!host_get_current_directory(&here)) return;
        // Resolved now, so a later change of directory does not move the guard: "a.sub" in
        // "/home/u" becomes "/home/u/a.sub".
        absolute = here + "/" + absolute;
    }
    size_t slash = absolute.rfind('/');
    Guard guard;
    guard.name = absolute.substr(slash + 1);
    // For "/a.sub" the slash is at 0 and the part before it is empty, which stat refuses, so the
    // root is spelled out.
    guard.directory = id_of(slash == 0 ? "/" : absolute.substr(0, slash).c_str());
    guard.path = absolute;
    guards.push_back(guard);
}

HostGuardView host_guard_view(const HostDirectory& directory) {
    HostGuardView view;
    if (guards.empty()) return view;
    struct stat st;
    bool known = fstat(directory.descriptor, &st) == 0;
    for (const Guard& guard : guards) {
        HostGuardedFile guarded;
        guarded.names_here = known && same(guard.directory, st.st_dev, st.st_ino);
        guarded.name = guard.name;
        // Looked up for each view, since the file may be made or replaced after it was guarded;
        // while it is missing, only the name can match.
        FileId file = id_of(guard.path.c_str());
        guarded.file_known = file.known;
        guarded.device = uint64_t(file.device);
        guarded.inode = uint64_t(file.inode);
        view.files.push_back(guarded);
    }
    return view;
}

bool host_guard_covers_name(const HostGuardView& view, const char* name) {
    for (const HostGuardedFile& guarded : view.files) {
        if (guarded.names_here && host_names_equal_ignoring_case(name, guarded.name.c_str())) return true;
    }
    return false;
}

bool host_guard_covers_file(const HostGuardView& view, uint64_t device, uint64_t inode) {
    for (const HostGuardedFile& guarded : view.files) {
        if (guarded.file_known && guarded.device == device && guarded.inode == inode) return true;
    }
    return false;
}

bool host_is_guarded(const HostDirectory& directory, const char* name) {
    if (guards.empty()) return false;
    HostGuardView view = host_guard_view(directory);
    if (host_guard_covers_name(view, name)) return true;
    struct stat st;
    // Flag 0 follows symbolic links, so a link under another name yields the ids of its target.
    return fstatat(directory.descriptor, name, &st, 0) == 0 &&
           host_guard_covers_file(view, uint64_t(st.st_dev), uint64_t(st.st_ino));
}
