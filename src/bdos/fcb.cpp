// FCB fields, the host name rule, the temporary drive selection and the
// record arithmetic of the file functions.
#include "bdos/fcb.h"

#include <cstring>

#include "bdos/bdos.h"
#include "bdos/disk_map.h"
#include "bdos/drive_directories.h"
#include "bdos/drives.h"

namespace {

// Translates between the bytes of an FCB and what the file functions work with: a host name, a
// comparable key, a directory and a record number. The name functions clear bit 7 before they
// judge or copy a character, since attributes share those bytes. A position is spread over s2, ex
// and cr; fcb_record_number joins the three, and sequential_advance and
// position_from_random_record write them back. Nothing is kept here between calls: changes go
// straight into the emulated memory behind the Fcb.
constexpr int NAME_CHARS = 8;
constexpr int TYPE_CHARS = 3;
constexpr uint8_t MODULE_BITS = 0x3F;
constexpr uint8_t S2_FLAGS = 0xC0;

// Characters CP/M does not allow in a file name, besides blanks, control
// characters and bytes from 0x80 up.
bool is_cpm_name_char(char c) {
    uint8_t u = uint8_t(c);
    if (u <= 0x20 || u >= 0x7F) return false;
    return std::strchr("<>.,;:=?*[]/", c) == nullptr;
}

}  // namespace

bool is_cpm_host_name(const char* name) {
    // The first dot splits the name, so a second one lands in the type and is refused there:
    // "A.B.C" has the type "B.C", which fits in length but holds a dot.
    const char* dot = std::strchr(name, '.');
    size_t base = dot != nullptr ? size_t(dot - name) : std::strlen(name);
    size_t type = dot != nullptr ? std::strlen(dot + 1) : 0;
    if (base > NAME_CHARS || type > TYPE_CHARS) return false;
    if (dot != nullptr && type == 0) return false;
    if (base == 0 && type == 0) return false;
    for (size_t i = 0; i < base; ++i) {
        if (!is_cpm_name_char(name[i])) return false;
    }
    for (size_t i = 0; i < type; ++i) {
        if (!is_cpm_name_char(dot[1 + i])) return false;
    }
    return true;
}

bool fcb_name_is_sound(Fcb fcb, bool wildcards) {
    auto field_is_sound = [&](uint16_t first, int count) {
        bool blank_seen = false;
        for (int i = 0; i < count; ++i) {
            char c = char(fcb[uint16_t(first + i)] & ~ATTRIBUTE_BIT);
            if (c == ' ') {
                blank_seen = true;
            } else if (blank_seen || !(is_cpm_name_char(c) || (wildcards && c == '?'))) {
                return false;
            }
        }
        return true;
    };
    return field_is_sound(FCB_NAME, NAME_CHARS) && field_is_sound(FCB_TYPE, TYPE_CHARS);
}

FileKey fcb_file_key(Drives& drives, Fcb fcb) {
    FileKey key;
    // An FCB with drive byte 0 and one that names the current drive by its number get the same
    // key.
    key.drive = fcb[FCB_DR] == 0 ? drives.current : uint8_t(fcb[FCB_DR] - 1);
    for (int i = 0; i < FCB_NAME_BYTES; ++i) {
        uint8_t c = fcb[uint16_t(FCB_NAME + i)] & ~ATTRIBUTE_BIT;
        if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
        key.name[size_t(i)] = c;
    }
    return key;
}

bool fcb_host_name_whole(char* buffer, Fcb fcb) {
    bool whole = true;
    int length = 0;
    auto copy = [&](uint16_t first, int count) {
        for (int i = 0; i < count; ++i) {
            // Bit 7 marks an attribute, not part of the name.
            char c = char(fcb[uint16_t(first + i)] & ~ATTRIBUTE_BIT);
            if (c == ' ') break;
            // The copy goes on past a NUL; only the result tells that a reader of the buffer would
            // stop early.
            if (c == '\0') whole = false;
            buffer[length++] = c;
        }
    };
    copy(FCB_NAME, NAME_CHARS);
    if ((fcb[FCB_TYPE] & ~ATTRIBUTE_BIT) != ' ') {
        buffer[length++] = '.';
        copy(FCB_TYPE, TYPE_CHARS);
    }
    buffer[length] = '\0';
    return whole;
}

char* fcb_host_name(char* buffer, Fcb fcb) {
    fcb_host_name_whole(buffer, fcb);
    return buffer;
}

uint32_t fcb_record_number(uint8_t s2, uint8_t ex, uint8_t cr) {
    // The masks keep flag bits out of the sum: s2 0x81, ex 2 and cr 3 give 4096 + 256 + 3 = 4355.
    return uint32_t(s2 & MODULE_BITS) * 4096 + uint32_t(ex & 0x1F) * 128 + uint32_t(cr & 0x7F);
}

uint32_t fcb_record_offset(uint8_t s2, uint8_t ex, uint8_t cr) {
    return fcb_record_number(s2, ex, cr) * RECORD_SIZE;
}

ListedDirectory* fcb_directory(Drives& drives, Fcb fcb, bool any_is_current, bool make_area) {
    uint8_t dr = fcb[FCB_DR];
    bool current = dr == 0 || (any_is_current && dr == DRIVE_ANY);
    // A drive that does not exist: no file call may fall back on the
    // current drive's files (a copy to E: would delete its own source).
    uint8_t drive = current ? drives.current : uint8_t(dr - 1);
    if (drive >= DRIVE_COUNT) return nullptr;
    ListedDirectory* directory = use_drive(drives, drive);
    // The current user's area; a search with '?' as the drive byte starts
    // in user 0 and goes through every area.
    if (directory == nullptr || drives.user == 0 || dr == DRIVE_ANY) return directory;
    return area_directory(drives, drive, drives.user, make_area);
}

uint8_t extent_record_count(Fcb fcb, uint64_t file_size) {
    uint32_t start = fcb_record_number(fcb[FCB_S2], fcb[FCB_EX], 0);
    uint32_t records = disk_file_records(file_size);
    // Compared before subtracting, as the unsigned difference would wrap. With 300 records, extent
    // 0 gets 128, extent 2 starts at 256 and gets 44, and extent 3 gets 0.
    if (records <= start) return 0;
    return uint8_t(records - start > 128 ? 128 : records - start);
}

void sequential_advance(Fcb fcb, uint64_t file_size) {
    fcb[FCB_CR] = uint8_t(fcb[FCB_CR] + 1);
    if (fcb[FCB_CR] < 128) return;
    fcb[FCB_CR] = 0;
    fcb[FCB_EX] = uint8_t(fcb[FCB_EX] + 1);
    if (fcb[FCB_EX] > 31) {
        fcb[FCB_EX] = 0;
        // The carry goes into the module bits: from record 65535, s2 0x8F, ex 31 and cr 127 become
        // 0x90, 0 and 0, which is record 65536 with bit 7 still set.
        fcb[FCB_S2] = uint8_t(fcb[FCB_S2] + 1);
    }
    fcb[FCB_RC] = extent_record_count(fcb, file_size);
}

uint32_t fcb_random_record(Fcb fcb) {
    return uint32_t(fcb[FCB_R0]) | uint32_t(fcb[FCB_R1]) << 8 | uint32_t(fcb[FCB_R2]) << 16;
}

void fcb_set_random_record(Fcb fcb, uint32_t record) {
    fcb[FCB_R0] = uint8_t(record);
    fcb[FCB_R1] = uint8_t(record >> 8);
    fcb[FCB_R2] = uint8_t(record >> 16);
}

uint32_t position_from_random_record(Fcb fcb) {
    uint32_t record = fcb_random_record(fcb) & 0xFFFF;
    fcb[FCB_CR] = uint8_t(record & 0x7F);
    fcb[FCB_EX] = uint8_t((record >> 7) & 0x1F);
    // With r2 masked off, record >> 12 is at most 15 and cannot reach the flag bits kept from s2.
    // Record 5000 becomes module 1, ex 7 and cr 8. rc stays as it was.
    fcb[FCB_S2] = uint8_t((fcb[FCB_S2] & S2_FLAGS) | (record >> 12));
    return record * RECORD_SIZE;
}
