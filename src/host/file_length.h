// Shortening an open host file.
#pragma once
#include <cstdint>

#include "host/files.h"

// Cuts the file to `length` bytes; false for a file opened for reading only
// or when the host refuses.
bool host_file_set_length(HostFile& file, uint64_t length);
