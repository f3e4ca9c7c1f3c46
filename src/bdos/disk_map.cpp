#include "bdos/disk_map.h"

#include <algorithm>

#include "bdos/fcb.h"
#include "host/disk_space.h"
#include "host/files.h"
#include "machine/machine.h"

namespace {

constexpr uint32_t MAX_FILE_RECORDS = 65536;
constexpr uint32_t DATA_BLOCKS = DISK_BLOCKS - DISK_DIR_BLOCKS;
constexpr int ENTRY_EX = 12, ENTRY_S1 = 13, ENTRY_S2 = 14, ENTRY_RC = 15, ENTRY_ALLOCATION = 16;
constexpr uint32_t EXTENTS_PER_MODULE = 32;

// Block `n` of the files' run of blocks. Files of more than the disk holds
// wrap round the data area, so that every allocation byte names a block of
// the disk.
uint16_t data_block(uint32_t n) { return uint16_t(DISK_DIR_BLOCKS + n % DATA_BLOCKS); }

// The directory's blocks and the files' blocks, as far as the disk reaches.
uint32_t used_blocks(const DiskMap& map) { return DISK_DIR_BLOCKS + std::min(map.file_blocks, DATA_BLOCKS); }

}  // namespace

uint32_t disk_file_records(uint64_t size) {
    uint64_t records = (size + RECORD_SIZE - 1) / RECORD_SIZE;
    return uint32_t(std::min<uint64_t>(records, MAX_FILE_RECORDS));
}

uint32_t disk_file_blocks(uint32_t records) {
    return (records + DISK_RECORDS_PER_BLOCK - 1) / DISK_RECORDS_PER_BLOCK;
}

uint32_t disk_file_entries(uint32_t records) {
    return records == 0 ? 1 : (records + DISK_RECORDS_PER_ENTRY - 1) / DISK_RECORDS_PER_ENTRY;
}

bool disk_map_build(const char* directory, DiskMap* map) {
    *map = DiskMap{};
    map->directory = directory;
    std::vector<HostSizedEntry> entries;
    if (!host_list_sizes(directory, &entries)) return false;
    const HostSizedEntry* previous = nullptr;
    for (const HostSizedEntry& entry : entries) {
        // Of names that differ only in case, only the first in sorted order
        // answers to the CP/M name, so only it is on the disk.
        bool case_variant = previous != nullptr &&
                            host_names_equal_ignoring_case(previous->name.c_str(), entry.name.c_str());
        previous = &entry;
        if (case_variant || !entry.is_regular || !is_cpm_host_name(entry.name.c_str())) continue;
        DiskFile file;
        file.name = entry.name;
        file.records = disk_file_records(entry.size);
        file.first = map->file_blocks;
        map->file_blocks += disk_file_blocks(file.records);
        map->files.push_back(std::move(file));
    }
    uint32_t used = used_blocks(*map);
    uint64_t host_bytes = 0;
    if (!host_free_space(directory, &host_bytes)) host_bytes = 0;
    uint64_t host_blocks = host_bytes / DISK_BLOCK_SIZE;
    map->free_blocks = uint16_t(std::min<uint64_t>(host_blocks, DISK_BLOCKS - used));
    return true;
}

const DiskFile* disk_map_find(const DiskMap& map, const std::string& name) {
    for (const DiskFile& file : map.files) {
        if (file.name == name) return &file;
    }
    return nullptr;
}

void disk_allocation_vector(const DiskMap& map, uint8_t* vector) {
    uint32_t used = used_blocks(map);
    uint32_t free_end = used + map.free_blocks;
    for (uint32_t byte = 0; byte < DISK_ALV_SIZE; ++byte) {
        uint8_t bits = 0;
        for (uint32_t bit = 0; bit < 8; ++bit) {
            uint32_t block = byte * 8 + bit;
            if (block < used || block >= free_end) bits = uint8_t(bits | (0x80 >> bit));
        }
        vector[byte] = bits;
    }
}

void disk_directory_entry(const DiskFile& file, uint32_t index, uint8_t* entry) {
    uint32_t before = index * DISK_RECORDS_PER_ENTRY;
    uint32_t records = file.records > before ? std::min(file.records - before, DISK_RECORDS_PER_ENTRY) : 0;
    // ex and s2 name the entry's last extent; rc counts the records in it.
    uint32_t last = records == 0 ? 0 : (records - 1) / DISK_RECORDS_PER_EXTENT;
    uint32_t extent = index * (DISK_EXTENT_MASK + 1) + last;
    entry[ENTRY_EX] = uint8_t(extent % EXTENTS_PER_MODULE);
    entry[ENTRY_S1] = 0;
    entry[ENTRY_S2] = uint8_t(extent / EXTENTS_PER_MODULE);
    entry[ENTRY_RC] = uint8_t(records - last * DISK_RECORDS_PER_EXTENT);
    uint32_t blocks = disk_file_blocks(records);
    for (uint32_t slot = 0; slot < DISK_BLOCKS_PER_ENTRY; ++slot) {
        uint16_t block = slot < blocks && file.blocks_named ? data_block(file.first + index * DISK_BLOCKS_PER_ENTRY + slot) : 0;
        entry[ENTRY_ALLOCATION + 2 * slot] = uint8_t(block);
        entry[ENTRY_ALLOCATION + 2 * slot + 1] = uint8_t(block >> 8);
    }
}
