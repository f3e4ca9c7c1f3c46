// Disk image files, read and written sector by sector through LibDsk.
//
// A raw image (a plain run of sectors, as cpmtools makes them) is opened with
// LibDsk's raw driver and the geometry given by the caller: guessing the
// geometry of a raw file misreads some of them. Any other container LibDsk
// recognises (ImageDisk, TeleDisk, CPCEMU .DSK) is opened by its own driver;
// where that driver can only read, every write fails.
//
// Sectors are numbered as one run from 0: sector n of the image is sector
// n % sectors_per_track of logical track n / sectors_per_track, the tracks of
// a two-sided disk alternating between the sides.
//
// An image mounted writable holds an exclusive lock on the file, one mounted
// read-only a shared lock, so that no two mounts can change the same image
// under each other, in this process or another.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct DiskGeometry {
    uint32_t tracks = 0;  // logical tracks, both sides counted
    uint32_t sectors_per_track = 0;
    uint32_t sector_size = 0;  // bytes
};

struct DiskImage {
    void* driver = nullptr;    // LibDsk's handle
    int lock_descriptor = -1;  // holds the lock while the image is open
    bool read_only = false;
    bool raw = false;        // opened by the raw driver
    uint64_t file_size = 0;  // a raw image may end before its last sector
    DiskGeometry geometry;
    uint32_t first_sector = 1;  // the number the container gives a track's first sector
    uint32_t heads = 1;
    uint32_t data_rate = 0;       // a container's data rate and recording mode, as LibDsk numbers them:
    uint32_t recording_mode = 0;  // its driver finds a sector only where they match the track's
};

// The reasons an image that another mount holds is refused.
extern const char* const DISK_IMAGE_IN_USE;
extern const char* const DISK_IMAGE_IN_USE_WRITABLE;

// Opens the image for reading and writing, or for reading only. False with
// *error saying why (for a message that names the file): it cannot be opened,
// another mount holds it, no driver knows it, its sectors are not the
// geometry's, or a raw image is shorter than `minimum_bytes`.
bool disk_image_open(const std::string& path, const DiskGeometry& geometry, bool read_only,
                     uint64_t minimum_bytes, DiskImage* image, std::string* error);
void disk_image_close(DiskImage* image);
// Whether the open image is the file at `path` (through any name or link).
bool disk_image_is_file(const DiskImage& image, const std::string& path);

// One whole sector. A sector past the end of a short raw image reads as
// freshly formatted (0xE5). A write reaches the file before the call returns.
bool disk_image_read(DiskImage* image, uint32_t sector, uint8_t* buffer);
bool disk_image_write(DiskImage* image, uint32_t sector, const uint8_t* buffer);
// Makes a short raw image hold every sector through the end of `sector`'s
// track, formatted; a write does it for its own sector. False when the image
// cannot be written there.
bool disk_image_cover(DiskImage* image, uint32_t sector);
