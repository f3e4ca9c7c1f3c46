// A CP/M 2.2 file system on a disk image: the records of its data area laid
// out by the format (boot tracks first, then the data tracks with the
// format's sector skew), its directory of 32-byte entries and the allocation
// vector drawn from that directory.
//
// The directory is kept in memory as it is on the disk; every change of an
// entry is written to the image at once. The image is locked while mounted,
// so nothing else changes it meanwhile.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bdos/disk_format.h"
#include "host/disk_image.h"

constexpr uint32_t CPM_RECORD = 128;
constexpr uint32_t CPM_ENTRY = 32;
constexpr uint8_t CPM_DELETED = 0xE5;  // byte 0 of a free directory entry
constexpr uint8_t CPM_MAX_USER = 15;

// Directory entry bytes.
constexpr int ENTRY_USER = 0, ENTRY_NAME = 1, ENTRY_TYPE = 9, ENTRY_EX = 12, ENTRY_S1 = 13, ENTRY_S2 = 14,
              ENTRY_RC = 15, ENTRY_BLOCKS = 16;
constexpr int ENTRY_NAME_BYTES = 11;  // name and type
// The bytes whose high bit is an attribute.
constexpr int ATTRIBUTE_READ_ONLY = ENTRY_TYPE, ATTRIBUTE_SYSTEM = ENTRY_TYPE + 1,
              ATTRIBUTE_ARCHIVE = ENTRY_TYPE + 2;

struct CpmDisk {
    std::string path;
    DiskFormat format;
    DiskParameters dpb;
    DiskImage image;
    std::vector<uint8_t> directory;   // every entry, as on the disk
    std::vector<uint8_t> allocation;  // a bit per block from the top bit of byte 0; set: in use
};

// Mounts the image at `path` with the format's layout. False with *error
// saying why: the file cannot be opened or locked, it is too small for the
// format, or its directory cannot be read. Nothing is written to it.
bool cpm_disk_mount(const std::string& path, const DiskFormat& format, bool read_only, CpmDisk* disk,
                    std::string* error);
void cpm_disk_unmount(CpmDisk* disk);

inline bool cpm_disk_read_only(const CpmDisk& disk) { return disk.image.read_only; }
inline uint32_t cpm_disk_entries(const CpmDisk& disk) { return uint32_t(disk.dpb.drm) + 1; }
inline uint32_t cpm_disk_blocks(const CpmDisk& disk) { return uint32_t(disk.dpb.dsm) + 1; }
inline uint32_t cpm_disk_records_per_block(const CpmDisk& disk) { return uint32_t(disk.dpb.blm) + 1; }
// Disks of more than 256 blocks number them in 16 bits, eight to an entry.
inline bool cpm_disk_wide_blocks(const CpmDisk& disk) { return disk.dpb.dsm > 255; }
inline uint32_t cpm_disk_blocks_per_entry(const CpmDisk& disk) { return cpm_disk_wide_blocks(disk) ? 8 : 16; }

inline uint8_t* cpm_entry(CpmDisk& disk, uint32_t index) { return disk.directory.data() + index * CPM_ENTRY; }
// Writes the directory record holding entry `index` to the image.
bool cpm_disk_write_entry(CpmDisk& disk, uint32_t index);

// Block `slot` of the sixteen allocation bytes at `blocks` (0: none).
uint16_t cpm_block(const CpmDisk& disk, const uint8_t* blocks, uint32_t slot);
void cpm_set_block(const CpmDisk& disk, uint8_t* blocks, uint32_t slot, uint16_t block);

bool cpm_block_in_use(const CpmDisk& disk, uint32_t block);
void cpm_mark_block(CpmDisk& disk, uint32_t block, bool in_use);
// The free block nearest after `after` (or from the start), or 0 when the disk is full.
uint16_t cpm_free_block(const CpmDisk& disk, uint32_t after);
uint32_t cpm_free_block_count(const CpmDisk& disk);
// Draws the allocation vector from the directory.
void cpm_disk_build_allocation(CpmDisk& disk);

// Record `record` of the data area (block × records per block + record in block).
bool cpm_disk_read_record(CpmDisk& disk, uint32_t record, uint8_t* buffer);
bool cpm_disk_write_record(CpmDisk& disk, uint32_t record, const uint8_t* buffer);

// A 128-byte record as the BIOS addresses it: record `record` of track
// `track`, boot tracks included. Through the skew, `record` counts in the
// disk's logical order; without it, in physical order (where a translation
// table has done the skew).
bool cpm_disk_read_track_record(CpmDisk& disk, uint32_t track, uint32_t record, bool through_skew,
                                uint8_t* buffer);
bool cpm_disk_write_track_record(CpmDisk& disk, uint32_t track, uint32_t record, bool through_skew,
                                 const uint8_t* buffer);
// Reads the directory again (after the BIOS wrote into it) and draws the
// allocation vector anew.
bool cpm_disk_reload_directory(CpmDisk& disk);
// Whether a track holds any of the directory's records.
bool cpm_disk_directory_track(const CpmDisk& disk, uint32_t track);
