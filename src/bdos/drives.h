// The drives and the BDOS's choice among them. A drive is a host directory,
// held open with a listing of its names while the drive shows it
// (drive_directories.h: drives that show the same path share one), or a disk
// image (image_drives.h). Every file call works relative to the directory,
// so no drive moves the process's directory.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "bdos/host_objects.h"
#include "bdos/image_files.h"
#include "machine/machine.h"
#include "machine/memory_map.h"

constexpr int DRIVE_COUNT = 16;     // A: to P:
constexpr int STANDARD_DRIVES = 4;  // A: to D: exist without being mapped

struct CpmDisk;
struct DirectoryCache;  // drive_directories.h

// What the options made of a drive: a host directory, a disk image, or
// nothing (A: to D: are then the start directory, E: to P: do not exist).
struct DriveMapping {
    std::string directory;  // a directory drive's directory
    std::string image;      // an image drive's file
    std::string format;     // its disk format
    bool read_only = false;
};

// One drive: where its files are.
struct Drive {
    // The host directory, any length, with every link resolved; "cd" on the
    // drive changes it. Empty for an image drive and a drive that does not exist.
    std::string path;
    // What the options chose, and the image mounted at start: a cold boot
    // keeps both.
    DriveMapping mapping;
    std::shared_ptr<CpmDisk> image;
};

// The drives, the current drive and user, and what functions 24 to 29 report.
struct Drives {
    // The machine whose memory holds the drives' tables (DPH, DPB, allocation
    // vector) and the FCBs and records of their files.
    Machine& machine;
    Drive drive[DRIVE_COUNT];
    // The BDOS's own current drive and user number. The byte at 0x0004 is the
    // command processor's: it writes it, and takes its drive and user from it
    // at every warm boot, so a program that selects a drive or user leaves the
    // prompt as it was, and a program that writes 0x0004 chooses the drive the
    // prompt comes back to.
    uint8_t current = 0;
    uint8_t user = 0;
    uint16_t login_vector = 0x0001;
    // The drives set read-only by function 28; a drive whose host directory
    // takes no new files is reported read-only as well (function 29).
    uint16_t readonly_vector = 0;
    uint16_t dma = DEFAULT_DMA;  // the DMA address last set by function 26
    // The track and sector BIOS SETTRK and SETSEC chose for the next READ or WRITE.
    uint16_t bios_track = 0;
    uint16_t bios_sector = 0;
    // The host files and directory enumerations programs bound through FCBs,
    // released at every warm boot; a reset leaves them to that release.
    HostObjects host_objects;
    // A program's search on an image drive (functions 17 and 18), and its drive.
    ImageSearch image_search;
    uint8_t image_search_drive = 0;

    // The host directories the drives show, held open with their listings
    // (drive_directories.h) until drive_directories_close or the drives'
    // end closes them; a reset leaves them open.
    std::unique_ptr<DirectoryCache> directories;

    explicit Drives(Machine& on);
    ~Drives();  // closes the directories
    Drives(const Drives&) = delete;
    Drives& operator=(const Drives&) = delete;
    // As at a cold boot: every drive where the options put it (A: to D:
    // without a mapping at `directory`), drive A: and user 0.
    void reset(const std::string& directory) {
        for (int d = 0; d < DRIVE_COUNT; ++d) {
            Drive& each = drive[d];
            Drive fresh;
            fresh.mapping = each.mapping;
            fresh.image = each.image;
            if (!fresh.mapping.directory.empty()) fresh.path = fresh.mapping.directory;
            else if (fresh.mapping.image.empty() && d < STANDARD_DRIVES) fresh.path = directory;
            each = std::move(fresh);
        }
        current = 0;
        user = 0;
        login_vector = 0x0001;
        readonly_vector = 0;
        dma = DEFAULT_DMA;
        bios_track = 0;
        bios_sector = 0;
        image_search = ImageSearch{};
        image_search_drive = 0;
    }
};
