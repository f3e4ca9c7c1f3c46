// The file functions of a call whose drive is a disk image go to the
// image's own file system; every other call goes on to the directory drives.
#pragma once
#include <cstdint>
#include <vector>

#include "bdos/search.h"

// True when the call was served on an image drive, with its result.
bool image_function_call(Drives& drives, uint8_t function, uint16_t de, uint16_t* result);
// The names a directory listing shows for the FCB when its drive is an
// image: each file of the user area once, system files left out as CP/M's
// DIR leaves them out. False for a directory drive.
bool image_search_names(Drives& drives, uint16_t fcb_address, std::vector<FcbName>* names);
