#include "bdos/image_files.h"

#include <cstring>
#include <vector>

#include "bdos/fcb.h"

namespace {

constexpr uint8_t WILDCARD = '?';
constexpr uint8_t EXTENT_BITS = 0x1F;
constexpr uint8_t MODULE_BITS = 0x3F;
constexpr uint8_t UNWRITTEN = 0x80;  // s2: not written since open or make
constexpr uint8_t RECORDS_PER_EXTENT = 128;
constexpr uint32_t MODULES = 16;  // 16 × 32 extents × 16 KB: the 8 MB of the largest file
constexpr int NOT_FOUND = -1;
constexpr uint8_t RESULT_NOT_FOUND = 0xFF;
constexpr uint8_t READ_END = 1, WRITE_DIRECTORY_FULL = 1, DISK_FULL = 2, UNWRITTEN_EXTENT = 4,
                  RANDOM_DIRECTORY_FULL = 5, NOTHING_WRITTEN = 5, PAST_END = 6;

enum class Compare { name, name_and_extent };

bool entry_matches(const CpmDisk& disk, const uint8_t* entry, const uint8_t* pattern, uint8_t user,
                   Compare compare) {
    if (entry[ENTRY_USER] != user) return false;
    for (int i = ENTRY_NAME; i < ENTRY_NAME + ENTRY_NAME_BYTES; ++i) {
        uint8_t p = pattern[i] & 0x7F;
        if (p != WILDCARD && p != (entry[i] & 0x7F)) return false;
    }
    if (compare == Compare::name) return true;
    uint8_t ex = pattern[ENTRY_EX];
    uint8_t group = uint8_t(EXTENT_BITS & ~disk.dpb.exm);
    if (ex != WILDCARD && ((ex ^ entry[ENTRY_EX]) & group) != 0) return false;
    uint8_t s2 = pattern[ENTRY_S2];
    return s2 == WILDCARD || ((s2 ^ entry[ENTRY_S2]) & MODULE_BITS) == 0;
}

int find_entry(CpmDisk& disk, const uint8_t* pattern, uint8_t user, Compare compare, uint32_t from = 0) {
    for (uint32_t i = from; i < cpm_disk_entries(disk); ++i) {
        if (entry_matches(disk, cpm_entry(disk, i), pattern, user, compare)) return int(i);
    }
    return NOT_FOUND;
}

int find_free_entry(CpmDisk& disk) {
    for (uint32_t i = 0; i < cpm_disk_entries(disk); ++i) {
        if (cpm_entry(disk, i)[ENTRY_USER] == CPM_DELETED) return int(i);
    }
    return NOT_FOUND;
}

// The records of logical extent `ex` that its directory entry holds: all 128
// for an extent before the entry's last one, the entry's count for the last.
uint8_t extent_records(uint8_t ex, const uint8_t* entry) {
    uint8_t wanted = ex & EXTENT_BITS, last = entry[ENTRY_EX] & EXTENT_BITS;
    if (wanted < last) return RECORDS_PER_EXTENT;
    return wanted == last ? entry[ENTRY_RC] : 0;
}

void load_extent(uint8_t* fcb, const uint8_t* entry) {
    std::memcpy(fcb + ENTRY_BLOCKS, entry + ENTRY_BLOCKS, CPM_ENTRY - ENTRY_BLOCKS);
    fcb[FCB_RC] = extent_records(fcb[FCB_EX], entry);
}

// What close does: the FCB's blocks and record count go into its extent's
// entry. False when the entry is gone or names other blocks.
bool commit_extent(CpmDisk& disk, uint8_t* fcb, uint8_t user) {
    int index = find_entry(disk, fcb, user, Compare::name_and_extent);
    if (index == NOT_FOUND) return false;
    uint8_t* entry = cpm_entry(disk, uint32_t(index));
    for (uint32_t slot = 0; slot < cpm_disk_blocks_per_entry(disk); ++slot) {
        uint16_t on_disk = cpm_block(disk, entry + ENTRY_BLOCKS, slot);
        uint16_t in_fcb = cpm_block(disk, fcb + FCB_D0, slot);
        if (on_disk == 0) cpm_set_block(disk, entry + ENTRY_BLOCKS, slot, in_fcb);
        else if (in_fcb == 0) cpm_set_block(disk, fcb + FCB_D0, slot, on_disk);
        else if (on_disk != in_fcb) return false;
    }
    if ((fcb[FCB_EX] & EXTENT_BITS) >= (entry[ENTRY_EX] & EXTENT_BITS)) {
        entry[ENTRY_EX] = fcb[FCB_EX] & EXTENT_BITS;
        entry[ENTRY_RC] = fcb[FCB_RC];
    }
    return cpm_disk_write_entry(disk, uint32_t(index));
}

uint32_t record_in_entry(const CpmDisk& disk, const uint8_t* fcb) {
    return uint32_t(fcb[FCB_EX] & disk.dpb.exm) * RECORDS_PER_EXTENT + fcb[FCB_CR];
}

// The data-area record of the FCB's current record, or false when no block holds it.
bool current_record(const CpmDisk& disk, const uint8_t* fcb, uint32_t* record) {
    uint32_t in_entry = record_in_entry(disk, fcb);
    uint32_t per_block = cpm_disk_records_per_block(disk);
    uint16_t block = cpm_block(disk, fcb + FCB_D0, in_entry / per_block);
    if (block == 0 || block >= cpm_disk_blocks(disk)) return false;
    *record = block * per_block + in_entry % per_block;
    return true;
}

// Moves the FCB's extent and module to `ex` and `s2` and takes that extent's
// blocks from its directory entry; false when it has none yet (its blocks
// and record count are then empty).
bool seek_extent(CpmDisk& disk, uint8_t* fcb, uint8_t user, uint8_t ex, uint8_t s2) {
    fcb[FCB_EX] = ex;
    fcb[FCB_S2] = uint8_t((fcb[FCB_S2] & UNWRITTEN) | s2);
    int index = find_entry(disk, fcb, user, Compare::name_and_extent);
    if (index == NOT_FOUND) {
        std::memset(fcb + FCB_D0, 0, CPM_ENTRY - ENTRY_BLOCKS);
        fcb[FCB_RC] = 0;
        return false;
    }
    load_extent(fcb, cpm_entry(disk, uint32_t(index)));
    return true;
}

// Takes the FCB's extent's blocks and record count from its directory entry:
// the directory, which every write reaches at once, is what counts, so an FCB
// whose bytes 16 to 31 a program changed (or never had from an open) can
// neither write into another file's blocks nor read them. False when the
// extent has no entry.
bool reload_extent(CpmDisk& disk, uint8_t* fcb, uint8_t user) {
    return seek_extent(disk, fcb, user, fcb[FCB_EX] & EXTENT_BITS, fcb[FCB_S2] & MODULE_BITS);
}

// The extent after the FCB's, or false past the largest file.
bool next_extent(const uint8_t* fcb, uint8_t* ex, uint8_t* s2) {
    *ex = uint8_t((fcb[FCB_EX] & EXTENT_BITS) + 1);
    *s2 = fcb[FCB_S2] & MODULE_BITS;
    if (*ex > EXTENT_BITS) {
        *ex = 0;
        ++*s2;
    }
    return *s2 < MODULES;
}

// Whether the 11 name bytes at `name` (bit 7 aside) make a name a directory
// entry may hold: printable, no lower-case letter, no wildcard and none of
// the characters the command processor takes as separators. CP/M 2.2 itself
// would write any bytes; cpmtools and the command processor could not name
// such a file again, so the image keeps none.
bool sound_entry_name(const uint8_t* name) {
    static constexpr char SEPARATORS[] = "<>.,;:=?*[]";
    for (int i = 0; i < ENTRY_NAME_BYTES; ++i) {
        uint8_t c = name[i] & 0x7F;
        if (c < ' ' || c > '~' || (c >= 'a' && c <= 'z') || std::strchr(SEPARATORS, c) != nullptr)
            return false;
    }
    return name[0] != ' ';
}

bool is_read_only_file(const uint8_t* fcb) { return (fcb[ATTRIBUTE_READ_ONLY] & ATTRIBUTE_BIT) != 0; }

// Writes the DMA record at the FCB's current record: a block is taken for it
// when its place has none, and its extent's entry is made when it has none.
// Every check comes first, so a failure writes nothing.
uint8_t write_current(CpmDisk& disk, uint8_t* fcb, uint8_t user, const uint8_t* dma, bool zero_fill,
                      uint8_t directory_full) {
    if ((fcb[FCB_S2] & MODULE_BITS) >= MODULES) return DISK_FULL;  // past the largest file
    int new_entry = NOT_FOUND;
    if (!reload_extent(disk, fcb, user)) {
        if (!sound_entry_name(fcb + FCB_NAME)) return NOTHING_WRITTEN;
        new_entry = find_free_entry(disk);
        if (new_entry == NOT_FOUND) return directory_full;
    }
    uint32_t per_block = cpm_disk_records_per_block(disk);
    uint32_t in_entry = record_in_entry(disk, fcb);
    uint32_t slot = in_entry / per_block;
    // The record's block, and a block for every place before it in the entry
    // that has none: the entry's record count then never counts records no
    // block holds, which is how fsck.cpm and other tools take a sound file.
    // The blocks taken for such gaps are cleared, as if written with zeros.
    std::vector<uint32_t> empty_slots;
    for (uint32_t s = 0; s <= slot; ++s) {
        if (cpm_block(disk, fcb + FCB_D0, s) == 0) empty_slots.push_back(s);
    }
    if (empty_slots.size() > cpm_free_block_count(disk)) return DISK_FULL;
    std::vector<uint16_t> taken;
    uint16_t previous = 0;
    for (uint32_t s = 0; s <= slot; ++s) {
        uint16_t b = cpm_block(disk, fcb + FCB_D0, s);
        if (b != 0) {
            previous = b;
            continue;
        }
        uint16_t block = cpm_free_block(disk, previous);
        cpm_mark_block(disk, block, true);
        taken.push_back(block);
        previous = block;
    }
    auto give_back = [&]() {
        for (uint16_t block : taken) cpm_mark_block(disk, block, false);
        return NOTHING_WRITTEN;
    };
    for (size_t i = 0; i < taken.size(); ++i) {
        bool gap = empty_slots[i] != slot;
        if (!gap && !zero_fill) continue;
        uint8_t zeros[CPM_RECORD] = {};
        for (uint32_t r = 0; r < per_block; ++r) {
            if (!cpm_disk_write_record(disk, taken[i] * per_block + r, zeros)) return give_back();
        }
    }
    for (size_t i = 0; i < taken.size(); ++i) cpm_set_block(disk, fcb + FCB_D0, empty_slots[i], taken[i]);
    uint16_t block = cpm_block(disk, fcb + FCB_D0, slot);
    if (!cpm_disk_write_record(disk, block * per_block + in_entry % per_block, dma)) {
        for (uint32_t s : empty_slots) cpm_set_block(disk, fcb + FCB_D0, s, 0);
        return give_back();
    }
    if (fcb[FCB_CR] >= fcb[FCB_RC]) fcb[FCB_RC] = uint8_t(fcb[FCB_CR] + 1);
    fcb[FCB_S2] &= uint8_t(~UNWRITTEN);
    if (new_entry != NOT_FOUND) {
        uint8_t* entry = cpm_entry(disk, uint32_t(new_entry));
        entry[ENTRY_USER] = user;
        std::memcpy(entry + ENTRY_NAME, fcb + FCB_NAME, ENTRY_NAME_BYTES);
        entry[ENTRY_EX] = fcb[FCB_EX] & EXTENT_BITS;
        entry[ENTRY_S1] = 0;
        entry[ENTRY_S2] = fcb[FCB_S2] & MODULE_BITS;
        entry[ENTRY_RC] = fcb[FCB_RC];
        std::memcpy(entry + ENTRY_BLOCKS, fcb + FCB_D0, CPM_ENTRY - ENTRY_BLOCKS);
        return cpm_disk_write_entry(disk, uint32_t(new_entry)) ? 0 : NOTHING_WRITTEN;
    }
    return commit_extent(disk, fcb, user) ? 0 : NOTHING_WRITTEN;
}

// Lowers the records entry `index` holds to `records`: its extent byte and
// record count say so, and the blocks no record reaches any more are freed.
bool shorten_entry(CpmDisk& disk, uint32_t index, uint32_t records) {
    uint8_t* entry = cpm_entry(disk, index);
    uint32_t last = records == 0 ? 0 : (records - 1) / RECORDS_PER_EXTENT;  // the entry's last extent
    entry[ENTRY_EX] = uint8_t((entry[ENTRY_EX] & ~disk.dpb.exm) | last);
    entry[ENTRY_RC] = uint8_t(records - last * RECORDS_PER_EXTENT);
    uint32_t per_block = cpm_disk_records_per_block(disk);
    for (uint32_t slot = (records + per_block - 1) / per_block; slot < cpm_disk_blocks_per_entry(disk);
         ++slot) {
        cpm_set_block(disk, entry + ENTRY_BLOCKS, slot, 0);
    }
    bool written = cpm_disk_write_entry(disk, index);
    cpm_disk_build_allocation(disk);
    return written;
}

uint32_t entry_extent(const uint8_t* entry) {
    return uint32_t(entry[ENTRY_S2] & MODULE_BITS) * (EXTENT_BITS + 1) + (entry[ENTRY_EX] & EXTENT_BITS);
}

uint32_t entry_records(const CpmDisk& disk, const uint8_t* entry) {
    return uint32_t(entry[ENTRY_EX] & disk.dpb.exm) * RECORDS_PER_EXTENT + entry[ENTRY_RC];
}

uint8_t deliver_entry(CpmDisk& disk, uint32_t index, uint8_t* dma) {
    uint32_t first = index & ~3u;
    std::memcpy(dma, cpm_entry(disk, first), CPM_RECORD);
    return uint8_t(index & 3);
}

// Visits every entry of the file named by the FCB's bytes 1 to 11 (all its
// extents); true when there was one.
template <typename Visit>
bool each_entry_of(CpmDisk& disk, const uint8_t* fcb, uint8_t user, Visit visit) {
    bool any = false;
    for (uint32_t i = 0; i < cpm_disk_entries(disk); ++i) {
        uint8_t* entry = cpm_entry(disk, i);
        if (!entry_matches(disk, entry, fcb, user, Compare::name)) continue;
        any = true;
        visit(i, entry);
    }
    return any;
}

}  // namespace

uint8_t image_search_first(CpmDisk& disk, const uint8_t* fcb, uint8_t user, ImageSearch* search,
                           uint8_t* dma) {
    *search = ImageSearch{};
    std::memcpy(search->pattern, fcb, IMAGE_SEARCH_PATTERN);
    search->every_entry = fcb[FCB_DR] == WILDCARD;
    // Unless every extent is asked for, a search sees the first module only.
    if (fcb[FCB_EX] != WILDCARD) search->pattern[FCB_S2] = 0;
    search->user = user;
    search->active = true;
    return image_search_next(disk, search, dma);
}

uint8_t image_search_next(CpmDisk& disk, ImageSearch* search, uint8_t* dma) {
    if (!search->active) return RESULT_NOT_FOUND;
    for (uint32_t i = search->next; i < cpm_disk_entries(disk); ++i) {
        if (search->every_entry || entry_matches(disk, cpm_entry(disk, i), search->pattern, search->user,
                                                 Compare::name_and_extent)) {
            search->next = i + 1;
            return deliver_entry(disk, i, dma);
        }
    }
    search->active = false;
    return RESULT_NOT_FOUND;
}

uint8_t image_open(CpmDisk& disk, uint8_t* fcb, uint8_t user) {
    fcb[FCB_S2] = 0;
    int index = find_entry(disk, fcb, user, Compare::name_and_extent);
    if (index == NOT_FOUND) return RESULT_NOT_FOUND;
    const uint8_t* entry = cpm_entry(disk, uint32_t(index));
    uint8_t ex = fcb[FCB_EX];
    std::memcpy(fcb + FCB_NAME, entry + ENTRY_NAME, CPM_ENTRY - ENTRY_NAME);
    fcb[FCB_EX] = ex;
    fcb[FCB_RC] = extent_records(ex, entry);
    fcb[FCB_S2] = uint8_t(entry[ENTRY_S2] | UNWRITTEN);
    return uint8_t(index & 3);
}

// Every write has put its extent's entry on the disk already, so close says
// whether the file is there and records one change only: a record count the
// program lowered in the FCB of the entry's last extent, with s2 marking the
// FCB changed, shortens the file, as CP/M's close records it (a line feeder
// such as XSUB takes a line off $$$.SUB that way). The FCB's own block
// numbers never reach the directory.
uint8_t image_close(CpmDisk& disk, uint8_t* fcb, uint8_t user) {
    int index = find_entry(disk, fcb, user, Compare::name_and_extent);
    if (index == NOT_FOUND) return RESULT_NOT_FOUND;
    const uint8_t* entry = cpm_entry(disk, uint32_t(index));
    bool lowered = (fcb[FCB_S2] & UNWRITTEN) == 0 &&
                   (fcb[FCB_EX] & EXTENT_BITS) == (entry[ENTRY_EX] & EXTENT_BITS) &&
                   fcb[FCB_RC] < entry[ENTRY_RC];
    // Only the file's last entry: a lowered count in an earlier one would
    // leave the file with a gap before its later extents.
    each_entry_of(disk, fcb, user, [&](uint32_t, uint8_t* other) {
        if (entry_extent(other) > entry_extent(entry)) lowered = false;
    });
    if (lowered && !cpm_disk_read_only(disk) && !is_read_only_file(entry)) {
        uint32_t records = entry_records(disk, entry) - entry[ENTRY_RC] + fcb[FCB_RC];
        if (!shorten_entry(disk, uint32_t(index), records)) return RESULT_NOT_FOUND;
    }
    return uint8_t(index & 3);
}

uint8_t image_delete(CpmDisk& disk, const uint8_t* fcb, uint8_t user) {
    bool refused = cpm_disk_read_only(disk);
    bool any = each_entry_of(disk, fcb, user, [&](uint32_t, uint8_t* entry) {
        if (is_read_only_file(entry)) refused = true;
    });
    if (!any || refused) return RESULT_NOT_FOUND;
    each_entry_of(disk, fcb, user, [&](uint32_t i, uint8_t* entry) {
        for (uint32_t slot = 0; slot < cpm_disk_blocks_per_entry(disk); ++slot) {
            uint16_t block = cpm_block(disk, entry + ENTRY_BLOCKS, slot);
            if (block != 0) cpm_mark_block(disk, block, false);
        }
        entry[ENTRY_USER] = CPM_DELETED;
        cpm_disk_write_entry(disk, i);
    });
    // A block two files both claimed stays in use for the one left.
    cpm_disk_build_allocation(disk);
    return 0;
}

uint8_t image_read_sequential(CpmDisk& disk, uint8_t* fcb, uint8_t user, uint8_t* dma) {
    uint8_t work[FCB_SIZE];
    std::memcpy(work, fcb, FCB_SIZE);
    if (work[FCB_CR] >= RECORDS_PER_EXTENT) {
        uint8_t ex, s2;
        if (!next_extent(work, &ex, &s2) || !seek_extent(disk, work, user, ex, s2)) return READ_END;
        work[FCB_CR] = 0;
    }
    uint32_t record = 0;
    if (!reload_extent(disk, work, user)) return READ_END;
    if (work[FCB_CR] >= work[FCB_RC] || !current_record(disk, work, &record)) return READ_END;
    if (!cpm_disk_read_record(disk, record, dma)) return READ_END;
    ++work[FCB_CR];
    std::memcpy(fcb, work, FCB_SIZE);
    return 0;
}

uint8_t image_write_sequential(CpmDisk& disk, uint8_t* fcb, uint8_t user, const uint8_t* dma) {
    if (cpm_disk_read_only(disk) || is_read_only_file(fcb)) return NOTHING_WRITTEN;
    uint8_t work[FCB_SIZE];
    std::memcpy(work, fcb, FCB_SIZE);
    if (work[FCB_CR] >= RECORDS_PER_EXTENT) {
        uint8_t ex, s2;
        if (!next_extent(work, &ex, &s2)) return DISK_FULL;
        seek_extent(disk, work, user, ex, s2);
        work[FCB_CR] = 0;
    }
    uint8_t result = write_current(disk, work, user, dma, false, WRITE_DIRECTORY_FULL);
    if (result != 0) return result;
    ++work[FCB_CR];
    std::memcpy(fcb, work, FCB_SIZE);
    return 0;
}

uint8_t image_make(CpmDisk& disk, uint8_t* fcb, uint8_t user) {
    if (cpm_disk_read_only(disk) || !sound_entry_name(fcb + FCB_NAME)) return RESULT_NOT_FOUND;
    fcb[FCB_EX] &= EXTENT_BITS;
    fcb[FCB_S1] = 0;
    fcb[FCB_S2] = 0;
    std::memset(fcb + FCB_RC, 0, CPM_ENTRY - FCB_RC);
    // A name has one entry per extent, or the disk would be unsound: CP/M 2.2
    // would add a second one. Making extent 0 of a file that is there starts
    // it afresh; making a later extent it has already gives that extent.
    int existing = find_entry(disk, fcb, user, Compare::name_and_extent);
    if (existing != NOT_FOUND) {
        if ((fcb[FCB_EX] & ~disk.dpb.exm & EXTENT_BITS) != 0) {
            load_extent(fcb, cpm_entry(disk, uint32_t(existing)));
            fcb[FCB_S2] = UNWRITTEN;
            return uint8_t(existing & 3);
        }
        if (image_delete(disk, fcb, user) != 0) return RESULT_NOT_FOUND;
    }
    int index = find_free_entry(disk);
    if (index == NOT_FOUND) return RESULT_NOT_FOUND;
    uint8_t* entry = cpm_entry(disk, uint32_t(index));
    std::memcpy(entry, fcb, CPM_ENTRY);
    entry[ENTRY_USER] = user;
    if (!cpm_disk_write_entry(disk, uint32_t(index))) {
        entry[ENTRY_USER] = CPM_DELETED;
        return RESULT_NOT_FOUND;
    }
    fcb[FCB_S2] = UNWRITTEN;
    return uint8_t(index & 3);
}

uint8_t image_rename(CpmDisk& disk, const uint8_t* fcb, uint8_t user) {
    const uint8_t* new_name = fcb + 16;
    bool refused = cpm_disk_read_only(disk) || !sound_entry_name(new_name + ENTRY_NAME);
    bool any = each_entry_of(disk, fcb, user, [&](uint32_t, uint8_t* entry) {
        if (is_read_only_file(entry)) refused = true;
    });
    // CP/M 2.2 would make two files of one name here; the disk stays sound instead.
    each_entry_of(disk, new_name, user, [&](uint32_t, uint8_t* entry) {
        if (!entry_matches(disk, entry, fcb, user, Compare::name)) refused = true;
    });
    if (!any || refused) return RESULT_NOT_FOUND;
    each_entry_of(disk, fcb, user, [&](uint32_t i, uint8_t* entry) {
        for (int b = ENTRY_NAME; b < ENTRY_NAME + ENTRY_NAME_BYTES; ++b) {
            entry[b] = uint8_t((new_name[b] & 0x7F) | (entry[b] & ATTRIBUTE_BIT));
        }
        cpm_disk_write_entry(disk, i);
    });
    return 0;
}

uint8_t image_set_attributes(CpmDisk& disk, const uint8_t* fcb, uint8_t user) {
    if (cpm_disk_read_only(disk)) return RESULT_NOT_FOUND;
    bool any = each_entry_of(disk, fcb, user, [&](uint32_t i, uint8_t* entry) {
        for (int b = ENTRY_NAME; b < ENTRY_NAME + ENTRY_NAME_BYTES; ++b) {
            entry[b] = uint8_t((entry[b] & 0x7F) | (fcb[b] & ATTRIBUTE_BIT));
        }
        cpm_disk_write_entry(disk, i);
    });
    return any ? 0 : RESULT_NOT_FOUND;
}

namespace {

// Points the FCB at its random record; false past the largest file, or when
// the record's extent has no entry and `must_exist`.
uint8_t seek_random(CpmDisk& disk, uint8_t* fcb, uint8_t user, bool must_exist) {
    uint32_t record = fcb[FCB_R0] | fcb[FCB_R1] << 8 | fcb[FCB_R2] << 16;
    if (record >= RECORD_LIMIT) return PAST_END;
    uint8_t ex = uint8_t((record >> 7) & EXTENT_BITS), s2 = uint8_t(record >> 12);
    if (!seek_extent(disk, fcb, user, ex, s2) && must_exist) return UNWRITTEN_EXTENT;
    fcb[FCB_CR] = uint8_t(record & 0x7F);
    return 0;
}

}  // namespace

uint8_t image_read_random(CpmDisk& disk, uint8_t* fcb, uint8_t user, uint8_t* dma) {
    uint8_t work[FCB_SIZE];
    std::memcpy(work, fcb, FCB_SIZE);
    uint8_t result = seek_random(disk, work, user, true);
    if (result != 0) return result;
    // Positioned at the record whether it is there or not, as sequential
    // transfers then go on from it.
    std::memcpy(fcb, work, FCB_SIZE);
    uint32_t record = 0;
    if (fcb[FCB_CR] >= fcb[FCB_RC] || !current_record(disk, fcb, &record)) return READ_END;
    return cpm_disk_read_record(disk, record, dma) ? 0 : READ_END;
}

uint8_t image_write_random(CpmDisk& disk, uint8_t* fcb, uint8_t user, const uint8_t* dma, bool zero_fill) {
    if (cpm_disk_read_only(disk) || is_read_only_file(fcb)) return NOTHING_WRITTEN;
    uint8_t work[FCB_SIZE];
    std::memcpy(work, fcb, FCB_SIZE);
    uint8_t result = seek_random(disk, work, user, false);
    if (result != 0) return result;
    result = write_current(disk, work, user, dma, zero_fill, RANDOM_DIRECTORY_FULL);
    if (result != 0) return result;
    std::memcpy(fcb, work, FCB_SIZE);
    return 0;
}

uint8_t image_file_size(CpmDisk& disk, uint8_t* fcb, uint8_t user) {
    uint32_t size = 0;
    bool any = each_entry_of(disk, fcb, user, [&](uint32_t, uint8_t* entry) {
        uint32_t extent = uint32_t(entry[ENTRY_S2] & MODULE_BITS) * 32 + (entry[ENTRY_EX] & EXTENT_BITS);
        uint32_t end = extent * RECORDS_PER_EXTENT + entry[ENTRY_RC];
        if (end > size) size = end;
    });
    fcb[FCB_R0] = uint8_t(size);
    fcb[FCB_R1] = uint8_t(size >> 8);
    fcb[FCB_R2] = uint8_t(size >> 16);
    return any ? 0 : RESULT_NOT_FOUND;
}

uint8_t image_cut_last_record(CpmDisk& disk, const uint8_t* fcb, uint8_t user) {
    bool refused = cpm_disk_read_only(disk);
    int last = NOT_FOUND;
    each_entry_of(disk, fcb, user, [&](uint32_t i, uint8_t* entry) {
        if (is_read_only_file(entry)) refused = true;
        if (last == NOT_FOUND || entry_extent(entry) > entry_extent(cpm_entry(disk, uint32_t(last))))
            last = int(i);
    });
    if (last == NOT_FOUND || refused) return RESULT_NOT_FOUND;
    uint8_t* entry = cpm_entry(disk, uint32_t(last));
    bool first = (entry[ENTRY_EX] & ~disk.dpb.exm & EXTENT_BITS) == 0 && (entry[ENTRY_S2] & MODULE_BITS) == 0;
    uint32_t records = entry_records(disk, entry);
    if (records == 0) return RESULT_NOT_FOUND;  // an empty file, or an extent without records
    --records;
    if (records == 0 && !first) entry[ENTRY_USER] = CPM_DELETED;
    return shorten_entry(disk, uint32_t(last), records) ? 0 : RESULT_NOT_FOUND;
}

void image_set_random_record(uint8_t* fcb) {
    uint32_t record =
        uint32_t(fcb[FCB_S2] & MODULE_BITS) * 4096 + uint32_t(fcb[FCB_EX] & EXTENT_BITS) * 128 + fcb[FCB_CR];
    fcb[FCB_R0] = uint8_t(record);
    fcb[FCB_R1] = uint8_t(record >> 8);
    fcb[FCB_R2] = uint8_t(record >> 16);
}

std::vector<ImageFile> image_file_list(CpmDisk& disk) {
    std::vector<ImageFile> files;
    for (uint32_t i = 0; i < cpm_disk_entries(disk); ++i) {
        const uint8_t* entry = cpm_entry(disk, i);
        uint8_t user = entry[ENTRY_USER];
        // A file's first entry stands for it; its size is the file size of all its entries.
        if (user > CPM_MAX_USER || (entry[ENTRY_EX] & ~disk.dpb.exm & EXTENT_BITS) != 0 ||
            entry[ENTRY_S2] != 0)
            continue;
        ImageFile file;
        file.user = user;
        int at = 0;
        for (int b = ENTRY_NAME; b < ENTRY_NAME + ENTRY_NAME_BYTES; ++b) {
            char c = char(entry[b] & 0x7F);
            if (b == ENTRY_TYPE) file.name[at++] = '.';
            if (c != ' ') file.name[at++] = c;
        }
        if (file.name[at - 1] == '.') file.name[at - 1] = '\0';
        file.read_only = (entry[ATTRIBUTE_READ_ONLY] & ATTRIBUTE_BIT) != 0;
        file.system = (entry[ATTRIBUTE_SYSTEM] & ATTRIBUTE_BIT) != 0;
        file.archive = (entry[ATTRIBUTE_ARCHIVE] & ATTRIBUTE_BIT) != 0;
        uint8_t fcb[FCB_SIZE] = {};
        std::memcpy(fcb + FCB_NAME, entry + ENTRY_NAME, ENTRY_NAME_BYTES);
        image_file_size(disk, fcb, user);
        file.records = uint32_t(fcb[FCB_R0] | fcb[FCB_R1] << 8 | fcb[FCB_R2] << 16);
        files.push_back(file);
    }
    return files;
}
