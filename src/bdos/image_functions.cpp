/*
 * Runs BDOS file calls on drives held as disk images. A call's drive comes from the FCB's first
 * byte; the FCB and DMA record are copied into a Transfer, an image_ function works on the copies,
 * and results go back to memory afterwards. A false return means the call was not served here and
 * nothing was transferred. Function 17 leaves its drive and search state in Drives, and function
 * 18 goes on from that state alone. A name listing uses a search state and buffer of its own, so
 * the program's search and memory stay as they were.
 */
#include "bdos/image_functions.h"

#include "bdos/bdos.h"
#include "bdos/drives.h"
#include "bdos/fcb.h"
#include "bdos/image_drives.h"
#include "bdos/image_files.h"
#include "console/streams.h"
#include "machine/machine.h"

namespace {

// The FCB and DMA buffer are copied out of memory and back, so a call works
// on plain bytes whatever addresses wrap at 0x10000.
struct Transfer {
    Machine& machine;
    uint16_t fcb_address;
    uint8_t fcb[FCB_SIZE];
    uint8_t dma[CPM_RECORD];

    Transfer(Machine& in, uint16_t address) : machine(in), fcb_address(address) {
        const uint8_t* ram = machine.ram;
        for (uint16_t i = 0; i < FCB_SIZE; ++i) fcb[i] = ram[uint16_t(address + i)];
        // Loaded for every call, since a write takes its record from here; a call that fills no
        // record never puts this copy back.
        for (uint16_t i = 0; i < CPM_RECORD; ++i) dma[i] = ram[uint16_t(machine.dma_address + i)];
    }
    void put_fcb() const {
        uint8_t* ram = machine.ram;
        for (uint16_t i = 0; i < FCB_SIZE; ++i) ram[uint16_t(fcb_address + i)] = fcb[i];
    }
    void put_dma() const {
        uint8_t* ram = machine.ram;
        for (uint16_t i = 0; i < CPM_RECORD; ++i) ram[uint16_t(machine.dma_address + i)] = dma[i];
    }
};

// The drive an FCB names: 0 the current one, 1 to 16 A: to P:. Any other
// value names no image drive.
CpmDisk* fcb_image(Drives& drives, uint16_t fcb_address, bool any_is_current, uint8_t* drive) {
    uint8_t dr = drives.machine.ram[fcb_address];
    // DRIVE_ANY stands for the current drive only when the caller is searching; for the other
    // functions it is just a drive byte out of range.
    if (dr == 0 || (any_is_current && dr == DRIVE_ANY)) *drive = drives.current;
    else if (dr <= DRIVE_COUNT) *drive = uint8_t(dr - 1);
    else return nullptr;
    return image_disk(drives, *drive);
}

uint16_t search_first(Drives& drives, CpmDisk& disk, uint8_t drive, Transfer& t) {
    // Kept for function 18, whose call need not name the drive again; it is set even when this
    // first search finds nothing.
    drives.image_search_drive = drive;
    uint8_t result = image_search_first(disk, t.fcb, drives.user, &drives.image_search, t.dma);
    if (result != 0xFF) t.put_dma();
    return result;
}

uint16_t search_next(Drives& drives) {
    CpmDisk* disk = image_disk(drives, drives.image_search_drive);
    if (disk == nullptr) return 0xFF;
    // Only the DMA half of the Transfer is used: the pattern is in image_search, so address 0 is a
    // filler and put_fcb must not be called here.
    Transfer t(drives.machine, 0);
    uint8_t result = image_search_next(*disk, &drives.image_search, t.dma);
    if (result != 0xFF) t.put_dma();
    return result;
}

}  // namespace

bool image_search_names(Drives& drives, uint16_t fcb_address, std::vector<FcbName>* names) {
    uint8_t drive = 0;
    CpmDisk* disk = fcb_image(drives, fcb_address, true, &drive);
    // Returns before the names are cleared, so the caller's list is unchanged when the drive is no
    // image.
    if (disk == nullptr) return false;
    names->clear();
    Transfer t(drives.machine, fcb_address);
    ImageSearch listing;
    uint8_t dma[CPM_RECORD];
    for (uint8_t code = image_search_first(*disk, t.fcb, drives.user, &listing, dma); code != 0xFF;
         code = image_search_next(*disk, &listing, dma)) {
        // The search fills a whole directory record and its code picks the entry in it: with
        // 32-byte entries, code 2 starts at byte 64.
        const uint8_t* entry = dma + code * CPM_ENTRY;
        if ((entry[ATTRIBUTE_SYSTEM] & ATTRIBUTE_BIT) != 0) continue;
        FcbName name;
        // Bit 7 of a name byte is an attribute, so it is masked off: 0xC3 becomes 0x43, the letter
        // C.
        for (int i = 0; i < FCB_NAME_BYTES; ++i) name[size_t(i)] = entry[ENTRY_NAME + i] & 0x7F;
        names->push_back(name);
    }
    return true;
}

bool image_function_call(Drives& drives, uint8_t function, uint16_t de, uint16_t* result) {
    if (function == 18) {
        // Function 18 is routed by the active search, not by DE; with none active the call is left
        // to the directory drives.
        if (!drives.image_search.active) return false;
        *result = search_next(drives);
        return true;
    }
    bool searching = function == 17;
    uint8_t drive = 0;
    CpmDisk* disk = nullptr;
    // clang-format off
    switch (function) {
        case 15: case 16: case 17: case 19: case 20: case 21: case 22: case 23:
        case 30: case 33: case 34: case 35: case 36: case 40:
            disk = fcb_image(drives, de, searching, &drive);
            break;
        default:
            return false;
    }
    // clang-format on
    if (disk == nullptr) {
        if (searching) drives.image_search.active = false;  // a search on a directory drive ends the image's
        return false;
    }
    // Users 16 to 31 have no area, on an image as on a directory drive.
    if (drives.user > CPM_MAX_USER && function != 36) {
        // clang-format off
        switch (function) {
            case 20: case 33: *result = 1; break;
            case 21: case 34: case 40: *result = 5; break;
            default: *result = 0xFF; break;
        }
        // clang-format on
        return true;
    }
    if (drives.machine.bdos_trace)
        err_printf("BDOS: function %u on image drive %c: %04X\n", unsigned(function), 'A' + drive,
                   unsigned(de));
    log_in_drive(drives, drive);
    Transfer t(drives.machine, de);
    uint8_t user = drives.user;
    uint8_t code = 0;
    // By default the FCB goes back even when the call fails, and the DMA buffer does not.
    bool fcb_changed = true, dma_filled = false;
    // clang-format off
    switch (function) {
        case 15: code = image_open(*disk, t.fcb, user); break;
        case 16: code = image_close(*disk, t.fcb, user); break;
        // Returns early because search_first has already delivered the record, and a search leaves
        // the FCB as it was.
        case 17: *result = search_first(drives, *disk, drive, t); return true;
        case 19: code = image_delete(*disk, t.fcb, user); fcb_changed = false; break;
        // A failed read leaves the program's buffer untouched.
        case 20: code = image_read_sequential(*disk, t.fcb, user, t.dma); dma_filled = code == 0; break;
        case 21: code = image_write_sequential(*disk, t.fcb, user, t.dma); break;
        case 22: code = image_make(*disk, t.fcb, user); break;
        case 23: code = image_rename(*disk, t.fcb, user); fcb_changed = false; break;
        case 30: code = image_set_attributes(*disk, t.fcb, user); fcb_changed = false; break;
        case 33: code = image_read_random(*disk, t.fcb, user, t.dma); dma_filled = code == 0; break;
        case 34: code = image_write_random(*disk, t.fcb, user, t.dma, false); break;
        case 35: code = image_file_size(*disk, t.fcb, user); break;
        case 36: image_set_random_record(t.fcb); break;
        case 40: code = image_write_random(*disk, t.fcb, user, t.dma, true); break;
    }
    // clang-format on
    if (fcb_changed) t.put_fcb();
    // Stored after the FCB, so where the two overlap in memory the record's bytes win.
    if (dma_filled) t.put_dma();
    *result = code;
    return true;
}
