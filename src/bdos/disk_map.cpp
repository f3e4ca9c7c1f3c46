/*
 * Lays the regular files of a host directory out as runs of blocks on a CP/M disk, and draws the
 * allocation vector and the directory entries from that layout. disk_map_build walks the listing
 * once, gives each file the next free run and then caps the free blocks by what the host has left.
 * The drawing functions only read the finished map, so a map built before a file changed keeps the
 * old sizes until it is built again.
 */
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
    // Rounds up, so 129 bytes make 2 records and 0 bytes make none. The limit is applied in 64
    // bits, before the narrowing, or a huge size could wrap to a small count.
    uint64_t records = (size + RECORD_SIZE - 1) / RECORD_SIZE;
    return uint32_t(std::min<uint64_t>(records, MAX_FILE_RECORDS));
}

uint32_t disk_file_blocks(uint32_t records) {
    return (records + DISK_RECORDS_PER_BLOCK - 1) / DISK_RECORDS_PER_BLOCK;
}

uint32_t disk_file_entries(uint32_t records) {
    return records == 0 ? 1 : (records + DISK_RECORDS_PER_ENTRY - 1) / DISK_RECORDS_PER_ENTRY;
}

void disk_map_build(const ListedDirectory& directory, DiskMap* map) {
    *map = DiskMap{};
    map->directory = directory.path;
    map->generation = directory.listing.generation;
    map->settled = directory.listing.settled;
    const DirectoryListing& listing = directory.listing;
    HostFactsSurvey survey = host_facts_survey(directory.handle);
    for (ListedEntry entry = listing.names.begin(); entry != listing.names.end(); ++entry) {
        // Of names that differ only in case, only the one the CP/M name
        // resolves to is on the disk.
        if (!listing_shows(listing, entry)) continue;
        HostFileFacts facts;
        bool found = host_surveyed_file_facts(directory.handle, survey, entry->first.c_str(), &facts);
        if (!found || !facts.is_regular || facts.guarded) continue;
        DiskFile file;
        file.name = entry->first;
        file.size = facts.size;
        file.read_only = facts.read_only;
        file.records = disk_file_records(facts.size);
        // The running total before this file's own blocks are added: files of 3 and 2 blocks get
        // first 0 and 3. Entries skipped above take no blocks, so the runs have no gaps.
        file.first = map->file_blocks;
        map->file_blocks += disk_file_blocks(file.records);
        map->files.push_back(std::move(file));
    }
    uint32_t used = used_blocks(*map);
    uint64_t host_bytes = 0;
    // When the host cannot tell its free space, the disk shows as full.
    if (!host_free_space(directory.handle, &host_bytes)) host_bytes = 0;
    uint64_t host_blocks = host_bytes / DISK_BLOCK_SIZE;
    // used never exceeds DISK_BLOCKS, because used_blocks caps the files' share, so the
    // subtraction cannot wrap below zero.
    map->free_blocks = uint16_t(std::min<uint64_t>(host_blocks, DISK_BLOCKS - used));
}

const DiskFile* disk_map_find(const DiskMap& map, const std::string& name) {
    auto found = std::lower_bound(
        map.files.begin(), map.files.end(), name,
        [](const DiskFile& file, const std::string& n) { return host_compare_names(file.name, n) < 0; });
    // lower_bound gives the first name not below the one sought, which may be a different file,
    // hence the exact comparison. The pointer lies inside map.files and lasts only as long as that
    // vector is unchanged.
    return found != map.files.end() && found->name == name ? &*found : nullptr;
}

void disk_allocation_vector(const DiskMap& map, uint8_t* vector) {
    uint32_t used = used_blocks(map);
    uint32_t free_end = used + map.free_blocks;
    for (uint32_t byte = 0; byte < DISK_ALV_SIZE; ++byte) {
        uint8_t bits = 0;
        for (uint32_t bit = 0; bit < 8; ++bit) {
            uint32_t block = byte * 8 + bit;
            // With 10 blocks used and 3 free, blocks 10 to 12 stay clear and byte 1 becomes 0xC7.
            // A default DiskMap has no free blocks, so every bit is set.
            if (block < used || block >= free_end) bits = uint8_t(bits | (0x80 >> bit));
        }
        vector[byte] = bits;
    }
}

void disk_directory_entry(const DiskFile& file, uint32_t index, uint8_t* entry) {
    uint32_t before = index * DISK_RECORDS_PER_ENTRY;
    // The comparison guards the unsigned subtraction: an index past the file's end yields an entry
    // with no records. A file of 300 records puts 256 in entry 0 and 44 in entry 1.
    uint32_t records = file.records > before ? std::min(file.records - before, DISK_RECORDS_PER_ENTRY) : 0;
    // ex and s2 name the entry's last extent; rc counts the records in it.
    uint32_t last = records == 0 ? 0 : (records - 1) / DISK_RECORDS_PER_EXTENT;
    uint32_t extent = index * (DISK_EXTENT_MASK + 1) + last;
    // The extent number is split in two: extent 34 gives ex 2 and s2 1.
    entry[ENTRY_EX] = uint8_t(extent % EXTENTS_PER_MODULE);
    entry[ENTRY_S1] = 0;
    entry[ENTRY_S2] = uint8_t(extent / EXTENTS_PER_MODULE);
    entry[ENTRY_RC] = uint8_t(records - last * DISK_RECORDS_PER_EXTENT);
    uint32_t blocks = disk_file_blocks(records);
    for (uint32_t slot = 0; slot < DISK_BLOCKS_PER_ENTRY; ++slot) {
        // Slots past the entry's last block hold 0, which CP/M reads as no block. Block numbers
        // are stored low byte first.
        uint16_t block = slot < blocks && file.blocks_named
                             ? data_block(file.first + index * DISK_BLOCKS_PER_ENTRY + slot)
                             : 0;
        entry[ENTRY_ALLOCATION + 2 * slot] = uint8_t(block);
        entry[ENTRY_ALLOCATION + 2 * slot + 1] = uint8_t(block >> 8);
    }
}
