#include "host/disk_image.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include <libdsk.h>

const char* const DISK_IMAGE_IN_USE = "another cpmhost has it mounted";
const char* const DISK_IMAGE_IN_USE_WRITABLE = "another cpmhost has it mounted writable";

namespace {

constexpr uint8_t FORMATTED_BYTE = 0xE5;

DSK_PDRIVER driver_of(const DiskImage& image) { return static_cast<DSK_PDRIVER>(image.driver); }

DSK_GEOMETRY libdsk_geometry(const DiskImage& image) {
    DSK_GEOMETRY g;
    std::memset(&g, 0, sizeof g);
    g.dg_sidedness = SIDES_ALT;
    g.dg_heads = image.heads;
    g.dg_cylinders = (image.geometry.tracks + image.heads - 1) / image.heads;
    g.dg_sectors = image.geometry.sectors_per_track;
    g.dg_secbase = image.first_sector;
    g.dg_secsize = image.geometry.sector_size;
    g.dg_datarate = static_cast<dsk_rate_t>(image.data_rate);
    g.dg_fm = static_cast<dsk_recmode_t>(image.recording_mode);
    return g;
}

// The first bytes of the containers LibDsk reads. Any other file is a raw
// image: it is opened with the raw driver, since probing it with every
// driver can take a raw image for a container (and leaks the probe's buffers).
// clang-format off
constexpr const char* CONTAINER_SIGNATURES[] = {
    "IMD ",              // ImageDisk
    "TD", "td",          // TeleDisk, normal and advanced compression
    "MV - CPC",          // CPCEMU
    "EXTENDED CPC DSK",  // CPCEMU extended
    "CQ\x14",            // CopyQM
    "ACT Apricot disk",  // Apricot
    "LBS\001DSK",        // LibDsk's own block store (LDBS); an octal escape ends at three digits
};
// clang-format on

bool is_container(int descriptor) {
    char start[16] = {};
    ssize_t got = pread(descriptor, start, sizeof start, 0);
    if (got <= 0) return false;
    for (const char* signature : CONTAINER_SIGNATURES) {
        size_t length = std::strlen(signature);
        if (size_t(got) >= length && std::memcmp(start, signature, length) == 0) return true;
    }
    return false;
}

bool fail(DiskImage* image, std::string* error, const std::string& reason) {
    disk_image_close(image);
    *error = reason;
    return false;
}

uint64_t sector_offset(const DiskImage& image, uint32_t sector) {
    return uint64_t(sector) * image.geometry.sector_size;
}

uint32_t sector_count(const DiskImage& image) {
    return image.geometry.tracks * image.geometry.sectors_per_track;
}

}  // namespace

bool disk_image_open(const std::string& path, const DiskGeometry& geometry, bool read_only,
                     uint64_t minimum_bytes, DiskImage* image, std::string* error) {
    *image = DiskImage{};
    image->read_only = read_only;
    image->geometry = geometry;
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return fail(image, error, "no such file");
    if (!S_ISREG(status.st_mode)) return fail(image, error, "not a regular file");
    if (!read_only && access(path.c_str(), W_OK) != 0)
        return fail(image, error, "the file cannot be written (mount it :ro)");
    image->lock_descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (image->lock_descriptor < 0) return fail(image, error, "the file cannot be read");
    if (flock(image->lock_descriptor, (read_only ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        return fail(image, error, read_only ? DISK_IMAGE_IN_USE_WRITABLE : DISK_IMAGE_IN_USE);
    }
    DSK_PDRIVER driver = nullptr;
    const char* driver_name = is_container(image->lock_descriptor) ? nullptr : "raw";
    if (dsk_open(&driver, path.c_str(), driver_name, nullptr) != DSK_ERR_OK || driver == nullptr) {
        return fail(image, error, "no disk image driver knows it");
    }
    image->driver = driver;
    image->raw = std::strcmp(dsk_drvname(driver), "raw") == 0;
    image->file_size = uint64_t(status.st_size);
    if (image->raw) {
        if (image->file_size < minimum_bytes) return fail(image, error, "too small for its format");
        return true;
    }
    // A container knows its own sides and sector numbers; its sector size
    // must be the one the format expects.
    DSK_GEOMETRY found;
    std::memset(&found, 0, sizeof found);
    if (dsk_getgeom(driver, &found) != DSK_ERR_OK) return fail(image, error, "its geometry cannot be read");
    if (found.dg_secsize != geometry.sector_size)
        return fail(image, error, "its sectors are not the format's size");
    image->heads = found.dg_heads == 0 ? 1 : found.dg_heads;
    // LibDsk takes the sides from the boot sector when it knows its layout,
    // and else guesses one: a second side with sectors on it counts.
    DSK_FORMAT second_side;
    if (image->heads == 1 && dsk_psecid(driver, &found, 0, 1, &second_side) == DSK_ERR_OK) image->heads = 2;
    image->first_sector = found.dg_secbase;
    image->data_rate = uint32_t(found.dg_datarate);
    image->recording_mode = uint32_t(found.dg_fm);
    return true;
}

void disk_image_close(DiskImage* image) {
    if (image->driver != nullptr) {
        DSK_PDRIVER driver = driver_of(*image);
        dsk_close(&driver);
        image->driver = nullptr;
    }
    if (image->lock_descriptor >= 0) {
        close(image->lock_descriptor);
        image->lock_descriptor = -1;
    }
}

bool disk_image_is_file(const DiskImage& image, const std::string& path) {
    struct stat held, named;
    return image.lock_descriptor >= 0 && fstat(image.lock_descriptor, &held) == 0 &&
           stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool disk_image_read(DiskImage* image, uint32_t sector, uint8_t* buffer) {
    if (image->driver == nullptr || sector >= sector_count(*image)) return false;
    if (image->raw && sector_offset(*image, sector) + image->geometry.sector_size > image->file_size) {
        std::memset(buffer, FORMATTED_BYTE, image->geometry.sector_size);
        return true;
    }
    DSK_GEOMETRY g = libdsk_geometry(*image);
    return dsk_lread(driver_of(*image), &g, buffer, sector) == DSK_ERR_OK;
}

bool disk_image_cover(DiskImage* image, uint32_t sector) {
    if (image->driver == nullptr || image->read_only || sector >= sector_count(*image)) return false;
    if (!image->raw) return true;
    // A short image grows by whole tracks of formatted sectors, as mkfs.cpm
    // leaves it: every sector of a track it reaches is then in the file,
    // wherever the skew puts a block's sectors.
    DSK_GEOMETRY g = libdsk_geometry(*image);
    uint32_t size = image->geometry.sector_size;
    uint64_t end_sector = image->file_size / size;
    uint32_t per_track = image->geometry.sectors_per_track;
    uint64_t track_end = (uint64_t(sector) / per_track + 1) * per_track;
    if (end_sector >= track_end) return true;
    std::vector<uint8_t> formatted(size, FORMATTED_BYTE);
    for (uint64_t s = end_sector; s < track_end; ++s) {
        if (dsk_lwrite(driver_of(*image), &g, formatted.data(), dsk_lsect_t(s)) != DSK_ERR_OK) return false;
    }
    image->file_size = track_end * size;
    return true;
}

bool disk_image_write(DiskImage* image, uint32_t sector, const uint8_t* buffer) {
    if (!disk_image_cover(image, sector)) return false;
    DSK_GEOMETRY g = libdsk_geometry(*image);
    uint32_t size = image->geometry.sector_size;
    if (dsk_lwrite(driver_of(*image), &g, buffer, sector) != DSK_ERR_OK) return false;
    // Reading the sector back pushes the driver's buffered write into the
    // file, so the record is the host's before the call returns, and checks it.
    std::vector<uint8_t> back(size);
    if (dsk_lread(driver_of(*image), &g, back.data(), sector) != DSK_ERR_OK) return false;
    return std::memcmp(back.data(), buffer, size) == 0;
}
