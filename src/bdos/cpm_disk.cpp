/*
 * Maps 128-byte CP/M records onto the sectors of a disk image and keeps the directory and the
 * block allocation in memory beside it. Mounting derives the disk parameters first, because the
 * size of the directory and the limits of the checks come from them, then opens the image and
 * loads the directory, from which the allocation bits are drawn. Data-area and track access meet
 * in place_of and then go through read_at or write_at. Record writes reach only the image: the
 * copy in memory follows when the directory is reloaded.
 */
#include "bdos/cpm_disk.h"

#include <algorithm>
#include <cstring>

namespace {

struct SectorPlace {
    uint32_t sector = 0;  // in the image, from 0
    uint32_t offset = 0;  // of the record in the sector
};

// Where record `record` of track `track` lies: its logical sector of the
// track is turned into the physical one by the skew when `skewed`.
SectorPlace place_of(const CpmDisk& disk, uint32_t track, uint32_t record, bool skewed) {
    // With 512-byte sectors, record 5 starts at byte 640, so it lies in logical sector 1 at offset
    // 128. On ibm-3740, record 1 of track 2 goes through the skew to physical sector 6, which is
    // image sector 2 * 26 + 6 = 58.
    const DiskFormat& f = disk.format;
    uint32_t byte = record * CPM_RECORD;
    uint32_t logical = byte / f.sector_size;
    uint32_t physical = skewed ? f.skew[logical] : logical;
    return {track * f.sectors_per_track + physical, byte % f.sector_size};
}

SectorPlace data_place(const CpmDisk& disk, uint32_t record) {
    // The data area starts after the boot tracks: with 2 of them and 26 records per track, record
    // 30 is record 4 of track 3.
    return place_of(disk, disk.dpb.off + record / disk.dpb.spt, record % disk.dpb.spt, true);
}

bool read_at(CpmDisk& disk, SectorPlace place, uint8_t* buffer) {
    std::vector<uint8_t> sector(disk.format.sector_size);
    // On a failed read the caller's buffer keeps its old bytes.
    if (!disk_image_read(&disk.image, place.sector, sector.data())) return false;
    std::memcpy(buffer, sector.data() + place.offset, CPM_RECORD);
    return true;
}

// A record smaller than its sector is written into the sector as it is on the disk.
bool write_at(CpmDisk& disk, SectorPlace place, const uint8_t* buffer) {
    std::vector<uint8_t> sector(disk.format.sector_size);
    // A sector of exactly one record is replaced whole and needs no read. In a larger one the
    // neighbouring records must be read first, and a failed read stops the write, which would
    // otherwise put zeros over them.
    if (disk.format.sector_size != CPM_RECORD && !disk_image_read(&disk.image, place.sector, sector.data())) {
        return false;
    }
    std::memcpy(sector.data() + place.offset, buffer, CPM_RECORD);
    return disk_image_write(&disk.image, place.sector, sector.data());
}

uint32_t records_on_disk(const CpmDisk& disk) {
    // Counts whole blocks only: ibm-3740 has 243 blocks of 8 records, so 1944 of its 1950 data
    // records can be reached by record number.
    return cpm_disk_blocks(disk) * cpm_disk_records_per_block(disk);
}

}  // namespace

bool cpm_disk_mount(const std::string& path, const DiskFormat& format, bool read_only, CpmDisk* disk,
                    std::string* error) {
    // Releases whatever this CpmDisk held before, so the same object can be mounted again.
    cpm_disk_unmount(disk);
    disk->path = path;
    disk->format = format;
    disk->dpb = disk_format_parameters(format);
    DiskGeometry geometry{format.tracks, format.sectors_per_track, format.sector_size};
    if (!disk_image_open(path, geometry, read_only, disk_format_minimum_bytes(format), &disk->image, error)) {
        return false;
    }
    // This fixes the directory's size, from which the reload works out how many records to read.
    disk->directory.assign(cpm_disk_entries(*disk) * CPM_ENTRY, CPM_DELETED);
    if (!cpm_disk_reload_directory(*disk)) {
        cpm_disk_unmount(disk);
        *error = "its directory cannot be read";
        return false;
    }
    return true;
}

// The path, format and parameters stay behind; only the image and the vectors drawn from it are
// given up.
void cpm_disk_unmount(CpmDisk* disk) {
    disk_image_close(&disk->image);
    disk->directory.clear();
    disk->allocation.clear();
}

bool cpm_disk_write_entry(CpmDisk& disk, uint32_t index) {
    // Four entries share a record: entry 5 lies in record 1, so entries 4 to 7 are written
    // together from memory.
    uint32_t record = index * CPM_ENTRY / CPM_RECORD;
    return write_at(disk, data_place(disk, record), disk.directory.data() + record * CPM_RECORD);
}

uint16_t cpm_block(const CpmDisk& disk, const uint8_t* blocks, uint32_t slot) {
    if (!cpm_disk_wide_blocks(disk)) return blocks[slot];
    // Wide block numbers are stored low byte first: 34 12 in hex is block 0x1234.
    return uint16_t(blocks[2 * slot] | (blocks[2 * slot + 1] << 8));
}

void cpm_set_block(const CpmDisk& disk, uint8_t* blocks, uint32_t slot, uint16_t block) {
    if (!cpm_disk_wide_blocks(disk)) {
        blocks[slot] = uint8_t(block);
        return;
    }
    blocks[2 * slot] = uint8_t(block);
    blocks[2 * slot + 1] = uint8_t(block >> 8);
}

// The block must be below cpm_disk_blocks, as the range is not checked here.
bool cpm_block_in_use(const CpmDisk& disk, uint32_t block) {
    return (disk.allocation[block / 8] & (0x80 >> (block % 8))) != 0;
}

void cpm_mark_block(CpmDisk& disk, uint32_t block, bool in_use) {
    // Block numbers may come straight from directory entries on the disk, so one past the end is
    // ignored instead of touching memory outside the vector.
    if (block >= cpm_disk_blocks(disk)) return;
    uint8_t bit = uint8_t(0x80 >> (block % 8));
    if (in_use) disk.allocation[block / 8] |= bit;
    else disk.allocation[block / 8] &= uint8_t(~bit);
}

// Searches from after + 1 to the end, then wraps round to the start and ends with `after` itself.
// The block is not marked, so a second call returns the same one until cpm_mark_block is called.
// Zero can mean "full" because block 0 belongs to the directory.
uint16_t cpm_free_block(const CpmDisk& disk, uint32_t after) {
    uint32_t blocks = cpm_disk_blocks(disk);
    for (uint32_t b = after + 1; b < blocks; ++b) {
        if (!cpm_block_in_use(disk, b)) return uint16_t(b);
    }
    for (uint32_t b = 0; b <= after && b < blocks; ++b) {
        if (!cpm_block_in_use(disk, b)) return uint16_t(b);
    }
    return 0;
}

uint32_t cpm_free_block_count(const CpmDisk& disk) {
    uint32_t free = 0;
    for (uint32_t b = 0; b < cpm_disk_blocks(disk); ++b) free += cpm_block_in_use(disk, b) ? 0 : 1;
    return free;
}

void cpm_disk_build_allocation(CpmDisk& disk) {
    disk.allocation.assign((cpm_disk_blocks(disk) + 7) / 8, 0);
    // The directory's own blocks appear in no entry, so they are taken from al0 and al1: al0 of
    // 0xC0 reserves blocks 0 and 1.
    uint16_t directory_bits = uint16_t(disk.dpb.al0 << 8 | disk.dpb.al1);
    for (uint32_t b = 0; b < 16; ++b) {
        if (directory_bits & (0x8000 >> b)) cpm_mark_block(disk, b, true);
    }
    for (uint32_t i = 0; i < cpm_disk_entries(disk); ++i) {
        const uint8_t* entry = cpm_entry(disk, i);
        // A deleted entry may still list its old blocks; skipping it is what frees them.
        if (entry[ENTRY_USER] == CPM_DELETED) continue;
        for (uint32_t slot = 0; slot < cpm_disk_blocks_per_entry(disk); ++slot) {
            uint16_t block = cpm_block(disk, entry + ENTRY_BLOCKS, slot);
            if (block != 0) cpm_mark_block(disk, block, true);
        }
    }
}

bool cpm_disk_read_record(CpmDisk& disk, uint32_t record, uint8_t* buffer) {
    if (record >= records_on_disk(disk)) return false;
    return read_at(disk, data_place(disk, record), buffer);
}

bool cpm_disk_write_record(CpmDisk& disk, uint32_t record, const uint8_t* buffer) {
    if (record >= records_on_disk(disk)) return false;
    // cpmtools reads whole blocks: a short image must hold every track the
    // record's block reaches, not only the record's own.
    uint32_t per_block = cpm_disk_records_per_block(disk);
    // The last record of the same block: with 8 records per block, record 10 gives 15.
    uint32_t block_end = (record / per_block + 1) * per_block - 1;
    if (!disk_image_cover(&disk.image, data_place(disk, block_end).sector)) return false;
    return write_at(disk, data_place(disk, record), buffer);
}

bool cpm_disk_read_track_record(CpmDisk& disk, uint32_t track, uint32_t record, bool through_skew,
                                uint8_t* buffer) {
    // Bounds are the physical tracks and the records per track, so boot tracks and any tail past
    // the last whole block can be reached here.
    if (track >= disk.format.tracks || record >= disk.dpb.spt) return false;
    return read_at(disk, place_of(disk, track, record, through_skew), buffer);
}

bool cpm_disk_write_track_record(CpmDisk& disk, uint32_t track, uint32_t record, bool through_skew,
                                 const uint8_t* buffer) {
    if (track >= disk.format.tracks || record >= disk.dpb.spt) return false;
    return write_at(disk, place_of(disk, track, record, through_skew), buffer);
}

bool cpm_disk_reload_directory(CpmDisk& disk) {
    uint32_t directory_records = uint32_t(disk.directory.size() / CPM_RECORD);
    bool whole = true;
    for (uint32_t r = 0; r < directory_records; ++r) {
        // The read stands before `&& whole` so that the remaining records are still read after one
        // fails.
        whole = read_at(disk, data_place(disk, r), disk.directory.data() + r * CPM_RECORD) && whole;
    }
    cpm_disk_build_allocation(disk);
    return whole;
}

bool cpm_disk_directory_track(const CpmDisk& disk, uint32_t track) {
    uint32_t directory_records = uint32_t(disk.directory.size() / CPM_RECORD);
    // With 1024 entries there are 256 records; at 32 per track after 6 boot tracks, they fill
    // tracks 6 to 13.
    uint32_t last = disk.dpb.off + (directory_records - 1) / disk.dpb.spt;
    return track >= disk.dpb.off && track <= last;
}
