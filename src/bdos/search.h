// The directory search (functions 17 and 18), which open, delete and compute
// file size also use to find their files.
#pragma once
#include <cstdint>
#include <vector>

#include "host/directory.h"

// The FCB of the last function 17; function 18 continues on it whatever DE holds.
extern uint16_t search_fcb;
extern bool search_started;  // false until the first function 17 of the process

// The host entry that the last successful search step delivered on the FCB
// named by search_fcb (its name, size and marks), or null.
const HostDirEntry* search_delivered_entry();

// The files of the current directory that a search with the FCB's name bytes
// delivers, in the order it delivers them; bytes 16 to 19 are not used.
std::vector<HostDirEntry> search_matching_files(uint16_t fcb_address);

// Ends the enumeration named by the FCB's bytes 16 to 19, if they name one.
void search_end(uint16_t fcb_address);

// Forgets the search (for tests).
void search_reset();
