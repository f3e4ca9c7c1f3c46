// The command script in use is the user's own list of commands, and its lines
// run host commands with the user's rights. A program that could write it
// would reach every host path at the next restart, so the host calls that
// serve programs treat it as absent: it cannot be listed, opened, made,
// written, renamed or deleted through them.
#pragma once
#include <string>
#include <vector>

#include "host/directory.h"

// Guards the file at `path` (relative to the current directory, or absolute),
// whether or not it exists yet: its name in its directory, in any case, and
// the file itself by whatever name or link reaches it. One file at a time.
void host_guard_file(const char* path);

// Whether the entry `name` of the directory `dir` is the guarded file, or
// would become it if made.
bool host_is_guarded(const char* dir, const char* name);

// Leaves out of a listing of `dir` the entries that are the guarded file.
void host_drop_guarded(const char* dir, std::vector<HostDirEntry>* entries);
