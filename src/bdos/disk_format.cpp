/*
 * Turns a named diskdefs definition into a checked DiskFormat and works out the CP/M disk
 * parameters from it. A lookup parses the text of the definitions file first and the built-in text
 * second, both through the same parser. The parser collects the keys, fills in a skew table where
 * none was listed and hands out the format only once format_problem has nothing to object to. The
 * parameter and size calculations at the end make no checks of their own, so they need a format
 * that has passed.
 */
#include "bdos/disk_format.h"

#include <cstdlib>
#include <sstream>

#include "host/text_file.h"

const char* const DISKDEFS_PATH = "/etc/cpmtools/diskdefs";

namespace {

// The formats every cpmhost knows, whether cpmtools is installed or not:
// the 8" single-sided single-density standard and an 8 MB hard disk.
const char* const BUILT_IN_DISKDEFS =
    "diskdef ibm-3740\n"
    "  seclen 128\n  tracks 77\n  sectrk 26\n  blocksize 1024\n  maxdir 64\n  skew 6\n  boottrk 2\n  os 2.2\n"
    "end\n"
    "diskdef 8megAltairSIMH\n"
    "  seclen 128\n  tracks 2048\n  sectrk 32\n  blocksize 4096\n  maxdir 1024\n  skew 0\n  boottrk 6\n  os 2.2\n"
    "end\n";

constexpr uint32_t RECORD = 128;
constexpr uint32_t DIRECTORY_ENTRY = 32;
constexpr uint32_t MAX_DIRECTORY_BLOCKS = 16;  // the bits of al0 and al1

// One leading digit is enough for success, and reading stops at the first character that is not a
// digit: "12,13" gives 12.
bool parse_number(const std::string& word, uint64_t* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    *value = std::strtoull(word.c_str(), &end, 10);
    return end != word.c_str();
}

// The skew of cpmtools' "skew n": each next logical sector lies n physical
// sectors on, or on the first free one after that.
std::vector<uint32_t> skew_table(uint32_t sectors, uint32_t skew) {
    // For 26 sectors and skew 6 this gives 0, 6, 12, 18, 24, 4, 10, 16, 22, 2, 8, 14, 20; the next
    // step lands on 0, which is taken, so it goes on from 1. Skew 0 always moves to the next free
    // sector and yields plain order. The search for a free sector ends because each round starts
    // with at least one left.
    std::vector<uint32_t> table;
    std::vector<bool> used(sectors, false);
    uint32_t position = 0;
    for (uint32_t i = 0; i < sectors; ++i) {
        while (used[position]) position = (position + 1) % sectors;
        table.push_back(position);
        used[position] = true;
        position = (position + skew) % sectors;
    }
    return table;
}

bool is_power_of_two(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

// Why CP/M 2.2 cannot use the format, or empty when it can.
std::string format_problem(const DiskFormat& f) {
    // The order of the checks matters: the later ones divide by the block size and subtract the
    // boot tracks, so zero and out-of-range values must be turned away first.
    if (f.sector_size == 0 || f.sector_size % RECORD != 0 || f.sector_size > 4096)
        return "its sector size is not a multiple of 128 up to 4096";
    if (f.sectors_per_track == 0 || f.tracks == 0) return "it has no sectors";
    if (f.tracks <= f.boot_tracks) return "its boot tracks fill the disk";
    if (!is_power_of_two(f.block_size) || f.block_size < 1024 || f.block_size > 16384)
        return "its block size is not 1K to 16K";
    // With 1K blocks the limit is 16 * 1024 / 32 = 512 entries.
    if (f.directory_entries == 0 ||
        f.directory_entries * DIRECTORY_ENTRY > MAX_DIRECTORY_BLOCKS * f.block_size)
        return "its directory does not fit in 16 blocks";
    if (f.offset != 0) return "it starts at an offset in the image file";
    // The records per track must fit the 16-bit spt.
    if (uint64_t(f.sectors_per_track) * f.sector_size / RECORD > 0xFFFF) return "its tracks are too long";
    if (f.skew.size() != f.sectors_per_track) return "its skew table does not have a sector per entry";
    // With the length already right, no sector out of range and none repeated, every sector of the
    // track occurs exactly once.
    std::vector<bool> seen(f.sectors_per_track, false);
    for (uint32_t s : f.skew) {
        if (s >= f.sectors_per_track || seen[s])
            return "its skew table is not a order of the track's sectors";
        seen[s] = true;
    }
    uint64_t data_bytes = uint64_t(f.tracks - f.boot_tracks) * f.sectors_per_track * f.sector_size;
    uint64_t blocks = data_bytes / f.block_size;
    uint64_t directory_blocks =
        (uint64_t(f.directory_entries) * DIRECTORY_ENTRY + f.block_size - 1) / f.block_size;
    // At least one block must be left for files.
    if (blocks <= directory_blocks) return "its directory fills the disk";
    // 65536 still fits, since dsm holds the count less one.
    if (blocks > 65536) return "it has more blocks than CP/M 2.2 counts";
    // Above 256 blocks an entry holds only eight block numbers, which at 1K each map 8K, half of a
    // 16K extent, and exm could not express that.
    if (blocks > 256 && f.block_size == 1024) return "1K blocks on a disk of more than 256 blocks";
    return "";
}

}  // namespace

bool disk_format_parse(const std::string& text, const std::string& name, DiskFormat* format,
                       std::string* error) {
    std::istringstream lines(text);
    std::string line;
    bool inside = false, found = false;
    DiskFormat f;
    // Kept aside until the definition ends, because the table also needs sectrk, which may come
    // after skew.
    int64_t skew = -1;
    while (std::getline(lines, line)) {
        size_t comment = line.find('#');
        if (comment != std::string::npos) line.erase(comment);
        std::istringstream words(line);
        std::string key, value;
        if (!(words >> key)) continue;
        words >> value;
        if (!inside) {
            if (key == "diskdef" && value == name) {
                inside = true;
                f = DiskFormat{};
                f.name = name;
            }
            // Lines outside the wanted definition are passed over, so keys of other formats have
            // no effect.
            continue;
        }
        if (key == "end") {
            // Only "end" completes a definition; text that breaks off before it counts as not
            // found. The first complete definition of the name wins.
            found = true;
            break;
        }
        uint64_t n = 0;
        bool numeric = parse_number(value, &n);
        if (key == "seclen" && numeric) f.sector_size = uint32_t(n);
        else if (key == "tracks" && numeric) f.tracks = uint32_t(n);
        else if (key == "sectrk" && numeric) f.sectors_per_track = uint32_t(n);
        else if (key == "blocksize" && numeric) f.block_size = uint32_t(n);
        else if (key == "maxdir" && numeric) f.directory_entries = uint32_t(n);
        else if (key == "boottrk" && numeric) f.boot_tracks = uint32_t(n);
        else if (key == "skew" && numeric) skew = int64_t(n);
        else if (key == "offset" && numeric) f.offset = n;
        else if (key == "skewtab") {
            std::string list = value;
            // The list may contain blanks, so its words are joined before it is split at the
            // commas: "0,6, 12" becomes "0,6,12".
            std::string rest;
            while (words >> rest) list += rest;
            std::istringstream items(list);
            std::string item;
            while (std::getline(items, item, ',')) {
                uint64_t s = 0;
                if (parse_number(item, &s)) f.skew.push_back(uint32_t(s));
            }
        }
    }
    if (!found) {
        *error = "unknown format " + name;
        return false;
    }
    // A listed skewtab takes precedence over skew, and with neither the sectors are in plain
    // order. A format without sectors is left for format_problem to report.
    if (f.skew.empty() && f.sectors_per_track != 0) {
        f.skew = skew_table(f.sectors_per_track, skew < 0 ? 0 : uint32_t(skew));
    }
    std::string problem = format_problem(f);
    if (!problem.empty()) {
        *error = "format " + name + ": " + problem;
        return false;
    }
    *format = f;
    return true;
}

bool disk_format_find(const std::string& name, const char* diskdefs_path, DiskFormat* format,
                      std::string* error) {
    std::string text;
    if (diskdefs_path != nullptr) {
        if (TextFile* file = text_file_open(diskdefs_path)) {
            for (int c = text_file_get(file); c >= 0; c = text_file_get(file)) text += char(c);
            text_file_close(file);
        }
    }
    // The file comes first, so a usable definition there replaces a built-in one of the same name,
    // while an unusable one falls back to it. In that last case *error still holds the file's
    // message although the result is true.
    if (disk_format_parse(text, name, format, error)) return true;
    std::string defined_error = *error;
    if (disk_format_parse(BUILT_IN_DISKDEFS, name, format, error)) return true;
    // A definition the file has but CP/M 2.2 cannot use says more than
    // "unknown".
    if (text.find("diskdef " + name) != std::string::npos) *error = defined_error;
    return false;
}

// For ibm-3740 this gives spt 26, bsh 3, blm 7, exm 0, dsm 242, drm 63, al0 0xC0, al1 0 and off 2.
DiskParameters disk_format_parameters(const DiskFormat& f) {
    DiskParameters p;
    p.spt = uint16_t(f.sectors_per_track * f.sector_size / RECORD);
    uint32_t records_per_block = f.block_size / RECORD;
    while ((RECORD << p.bsh) < f.block_size) ++p.bsh;
    p.blm = uint8_t(records_per_block - 1);
    uint64_t data_bytes = uint64_t(f.tracks - f.boot_tracks) * f.sectors_per_track * f.sector_size;
    // A remainder too small for a whole block is dropped.
    uint32_t blocks = uint32_t(data_bytes / f.block_size);
    p.dsm = uint16_t(blocks - 1);
    // An entry maps 16 bytes of block numbers: sixteen 8-bit ones on a disk
    // of up to 256 blocks, eight 16-bit ones above.
    p.exm = uint8_t(blocks <= 256 ? f.block_size / 1024 - 1 : f.block_size / 2048 - 1);
    p.drm = uint16_t(f.directory_entries - 1);
    uint32_t directory_blocks = (f.directory_entries * DIRECTORY_ENTRY + f.block_size - 1) / f.block_size;
    // Sets one bit per directory block from the top: 2 blocks give 0xC000, 8 give 0xFF00. The
    // format check keeps the count between 1 and 16, so the shift stays within 0 to 15.
    uint16_t bits = uint16_t(0xFFFF << (16 - directory_blocks));
    p.al0 = uint8_t(bits >> 8);
    p.al1 = uint8_t(bits);
    p.cks = 0;
    p.off = uint16_t(f.boot_tracks);
    return p;
}

uint64_t disk_format_minimum_bytes(const DiskFormat& f) {
    uint64_t track_bytes = uint64_t(f.sectors_per_track) * f.sector_size;
    // The directory's sectors may lie anywhere on the tracks it starts on.
    uint64_t directory_bytes = uint64_t(f.directory_entries) * DIRECTORY_ENTRY;
    // Rounds up to whole tracks: for ibm-3740, 2048 directory bytes take one track of 3328, and
    // with two boot tracks the minimum is 9984 bytes.
    uint64_t directory_tracks = (directory_bytes + track_bytes - 1) / track_bytes;
    return (f.boot_tracks + directory_tracks) * track_bytes;
}
