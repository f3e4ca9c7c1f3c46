// The command script is the user's own list of commands, and its lines run
// host commands with the user's rights. A program that could write it would
// reach every host path at the next restart or session, so the host calls
// that serve programs treat it as absent: it cannot be listed, opened, made,
// written, renamed or deleted through them.
#pragma once
#include <string>
#include <vector>

#include "host/directory_handle.h"

// Guards the file at `path` (relative to the current directory, or absolute),
// whether or not it exists yet: its name in its directory, in any case, and
// the file itself by whatever name or link reaches it. It replaces whatever
// was guarded before; a null path guards nothing.
void host_guard_file(const char* path);
// Guards one more file, as host_guard_file does.
void host_guard_also(const char* path);

// Whether the entry `name` of the directory is a guarded file, or would
// become one if made.
bool host_is_guarded(const HostDirectory& directory, const char* name);

// The guarded files, looked at once for a walk over many entries: for each,
// the name it keeps out of the directory (in any case), when that is its
// directory, and the file itself, which any link reaches.
struct HostGuardedFile {
    bool names_here = false;  // the directory is the guarded file's
    std::string name;
    bool file_known = false;
    uint64_t device = 0;
    uint64_t inode = 0;
};
struct HostGuardView {
    std::vector<HostGuardedFile> files;
};
HostGuardView host_guard_view(const HostDirectory& directory);
bool host_guard_covers_name(const HostGuardView& view, const char* name);
bool host_guard_covers_file(const HostGuardView& view, uint64_t device, uint64_t inode);
