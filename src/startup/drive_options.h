// The drives the command line and the environment lay out: -d X=PATH and
// CPMHOST_DRIVE_X=PATH map drive X (A to P) to a host directory, or with
// PATH = FILE:FORMAT[:ro] to a disk image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bdos/drives.h"

// "X=PATH" as one drive and its mapping; false with *error saying why. A
// PATH that names a directory is one; otherwise it is FILE:FORMAT, or
// FILE:FORMAT:ro for a read-only image.
bool parse_drive_option(const std::string& text, uint8_t* drive, DriveMapping* mapping, std::string* error);

// Lays out the drives from the environment, then from the options, which win: directories are checked, images mounted. A mapping
// that cannot be used is reported with its reason; false when the run
// cannot go on (a bad option, or drive A: not there). An image another
// cpmhost holds, or a bad mapping from the environment, only leaves that
// drive out.
bool lay_out_drives(Drives& drives, const std::vector<std::string>& options);
