// CP/M disk layouts described in cpmtools' diskdefs language: the sector size
// and count, the block size, the directory size, the boot tracks and the
// sector skew of a format, and the disk parameters CP/M 2.2 derives from them.
//
//   diskdef ibm-3740
//     seclen 128
//     tracks 77
//     sectrk 26
//     blocksize 1024
//     maxdir 64
//     skew 6
//     boottrk 2
//     os 2.2
//   end
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DiskFormat {
    std::string name;
    uint32_t sector_size = 0;        // seclen
    uint32_t tracks = 0;             // both sides counted
    uint32_t sectors_per_track = 0;  // sectrk
    uint32_t block_size = 0;
    uint32_t directory_entries = 0;  // maxdir
    uint32_t boot_tracks = 0;        // boottrk
    uint64_t offset = 0;             // bytes before the disk in the image file
    // The physical sector (from 0) of each logical sector of a data track.
    std::vector<uint32_t> skew;
};

// The disk parameter block of a format, as CP/M 2.2 lays it out.
struct DiskParameters {
    uint16_t spt = 0;  // 128-byte records per track
    uint8_t bsh = 0;   // a block is 128 << bsh bytes
    uint8_t blm = 0;   // records per block - 1
    uint8_t exm = 0;   // extents per directory entry - 1
    uint16_t dsm = 0;  // blocks - 1
    uint16_t drm = 0;  // directory entries - 1
    uint8_t al0 = 0;   // the directory's blocks, from the top bit of al0
    uint8_t al1 = 0;
    uint16_t cks = 0;  // 0: a fixed disk, nothing to check
    uint16_t off = 0;  // reserved (boot) tracks
};

// Where cpmtools keeps its disk definitions.
extern const char* const DISKDEFS_PATH;

// Finds the format named `name`: in the diskdefs file at `diskdefs_path`
// when it can be read, else among the built-in ones (ibm-3740 and the 8 MB
// hard disk 8megAltairSIMH). False with *error saying why.
bool disk_format_find(const std::string& name, const char* diskdefs_path, DiskFormat* format,
                      std::string* error);

// Parses diskdefs text; false with *error when `name` is not defined there
// or its definition is not one CP/M 2.2 can use.
bool disk_format_parse(const std::string& text, const std::string& name, DiskFormat* format,
                       std::string* error);

DiskParameters disk_format_parameters(const DiskFormat& format);
// Bytes from the start of the image to the end of the directory: an image
// shorter than this cannot hold the format's file system.
uint64_t disk_format_minimum_bytes(const DiskFormat& format);
