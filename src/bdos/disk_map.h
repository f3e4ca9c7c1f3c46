// The CP/M disk a drive's host directory shows to programs: its files laid
// out on the disk of disk_parameters.h one after the other in directory
// order, after the directory blocks, and the free blocks that the host file
// system has room for. The allocation vector (function 27) and the
// directory entries of a search (functions 17 and 18) are drawn from it, so
// they agree with each other and with the disk parameter block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bdos/drive_directories.h"
#include "machine/disk_parameters.h"

struct DiskFile {
    std::string name;   // the host name
    uint64_t size = 0;  // in bytes
    bool read_only = false;
    uint32_t records = 0;      // 128-byte records, a short last one included
    uint32_t first = 0;        // blocks of the files before it
    bool blocks_named = true;  // false: its entries carry no block numbers
};

struct DiskMap {
    std::string directory;        // its path
    uint64_t generation = 0;      // of the directory's listing it was drawn from
    bool settled = false;         // that listing could not hide a change
    std::vector<DiskFile> files;  // the CP/M files of the directory, in directory order
    uint32_t file_blocks = 0;     // blocks of all the files; may be more than the disk has
    uint16_t free_blocks = 0;     // what the host has room for, at most what the disk has left
};

// Records of a host file of `size` bytes: a short last record counts, and a
// CP/M file reaches no further than 65,536 records.
uint32_t disk_file_records(uint64_t size);
uint32_t disk_file_blocks(uint32_t records);
// Directory entries of a file: one per 256 records, one for an empty file.
uint32_t disk_file_entries(uint32_t records);
// The directory entry that holds an extent (the FCB's ex byte, low 5 bits).
inline uint32_t disk_entry_of_extent(uint8_t ex) { return uint32_t(ex & 0x1F) / (DISK_EXTENT_MASK + 1); }

// Drawn from the directory's listing (brought up to date by the caller) and
// the files' sizes as they are now.
void disk_map_build(const ListedDirectory& directory, DiskMap* map);
// In logarithmic time: the files lie in the listing's order.
const DiskFile* disk_map_find(const DiskMap& map, const std::string& name);

// The allocation vector: a bit for each block, from the top bit of the first
// byte; set for the directory blocks, the files' blocks and whatever the host
// has no room for, clear for the free blocks.
void disk_allocation_vector(const DiskMap& map, uint8_t* vector);

// Bytes 12 to 31 of directory entry `index` of the file (ex, s1, s2, rc and
// the allocation bytes).
void disk_directory_entry(const DiskFile& file, uint32_t index, uint8_t* entry);

// Writes the disk parameter header and block that SELDSK and function 31
// point to: the DPB is the disk above, so programs that size the disk from
// it agree with the allocation vector and the directory entries.
void write_disk_parameters(Drives& drives);
