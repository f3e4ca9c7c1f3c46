// The drives and the BDOS's choice among them. Each drive is a host
// directory, held open with a listing of its names while the drive shows it
// (drive_directories.h: drives that show the same path share one); every
// file call works relative to it, so no drive moves the process's directory.
#pragma once
#include <cstdint>
#include <string>

#include "machine/memory_map.h"

constexpr int DRIVE_COUNT = 4;

// One drive: where its files are.
struct Drive {
    // The host directory, any length, with every link resolved; "cd" on the
    // drive changes it.
    std::string path;
};

// The drives, the current drive and user, and what functions 24 to 29 report.
struct Drives {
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

    // As at a cold boot: every drive at `directory`, drive A: and user 0.
    void reset(const std::string& directory) {
        *this = Drives{};
        for (Drive& each : drive) each.path = directory;
    }
};

extern Drives drives;

inline uint8_t current_drive() { return drives.current; }
