// What the host file system holding a directory has room for, and whether
// the directory takes new files.
#pragma once
#include <cstdint>

#include "host/directory_handle.h"

// Bytes an ordinary user may still write on the file system of the directory.
// False when the host cannot tell.
bool host_free_space(const HostDirectory& directory, uint64_t* bytes);

// False when the directory's owner has no write permission or this process
// cannot write it (root can write anything, so the owner's bit decides too).
bool host_directory_is_writable(const HostDirectory& directory);
