// Functions 17 and 18: the directory search over the current drive's host
// directory, delivering 32-byte CP/M directory entries at the DMA address.
#include "bdos/bdos.h"
#include "bdos/disk_map.h"
#include "bdos/fcb.h"
#include "bdos/fcb_name.h"
#include "bdos/host_objects.h"
#include "bdos/search.h"
#include "host/current_directory.h"
#include "host/files.h"
#include "host/guarded_file.h"
#include "console/streams.h"
#include "machine/machine.h"

#include <cstring>


uint16_t search_fcb = 0;
bool search_started = false;

namespace {

// The program's search is one for the whole BDOS, as on CP/M: function 18
// goes on from the last function 17 whatever DE holds. Its enumeration is
// kept here, not in the FCB, so a search writes nothing into the FCB beyond
// the directory entry it delivers at the DMA address: bytes 16 to 31 keep
// what the program put there, and the second default FCB at 006Ch, which they
// overlap for the FCB at 005Ch, keeps its name.
uint32_t search_ref = HOST_REF_NONE;

constexpr int DIR_ENTRY_SIZE = 32;
constexpr uint8_t ANY_EXTENT = '?';

// The disk the search's directory shows, taken when the search delivers its
// first entry, so that the entries of one search number their blocks alike.
DiskMap search_map;
bool search_map_taken = false;

// The directory entries of a file still to come, when the search asks for
// every extent: the file's name bytes, and which of its entries is next.
struct PendingEntries {
    uint32_t ref = HOST_REF_NONE;  // the enumeration they belong to
    uint8_t parsed[16] = {};
    HostDirEntry host;
    DiskFile file;
    uint32_t next = 0;
    uint32_t count = 0;
};
PendingEntries pending;

// A new search takes the disk afresh and has no entries still to come.
void forget_disk_view() {
    search_map_taken = false;
    pending.count = 0;
}

// Pattern byte against name byte. Bit 7 is an attribute on both sides; a
// lower-case pattern letter is folded; '?' matches anything.
bool name_bytes_match(Fcb fcb, const uint8_t* parsed) {
    for (int i = 0; i < FCB_NAME_BYTES; ++i) {
        uint8_t want = fcb[uint16_t(FCB_NAME + i)] & ~ATTRIBUTE_BIT;
        if (want >= 'a' && want <= 'z') want = uint8_t(want - 'a' + 'A');
        if (want == '?') continue;
        if (want != (parsed[FCB_NAME + i] & ~ATTRIBUTE_BIT)) return false;
    }
    return true;
}

// The file as the search's disk shows it; a file the map does not know yet
// (made since) is taken again with the directory as it is now.
DiskFile disk_file_of(const std::string& directory, const HostDirEntry& entry) {
    if (!search_map_taken || search_map.directory != directory) {
        disk_map_build(directory.c_str(), &search_map);
        search_map_taken = true;
    }
    const DiskFile* file = disk_map_find(search_map, entry.name);
    if (file == nullptr) {
        disk_map_build(directory.c_str(), &search_map);
        file = disk_map_find(search_map, entry.name);
    }
    if (file != nullptr) return *file;
    DiskFile unknown;
    unknown.name = entry.name;
    unknown.records = disk_file_records(entry.size);
    unknown.first = search_map.file_blocks;
    return unknown;
}

void write_directory_entry(const uint8_t* parsed, const HostDirEntry& entry, const DiskFile& file,
                           uint32_t index) {
    uint8_t record[DIR_ENTRY_SIZE] = {};
    std::memcpy(record + FCB_NAME, parsed + FCB_NAME, FCB_NAME_BYTES);
    for (int i = 0; i < 3; ++i) record[FCB_TYPE + i] |= attribute_bit(entry, i);
    disk_directory_entry(file, index, record);
    for (int i = 0; i < DIR_ENTRY_SIZE; ++i) ram[uint16_t(dma_address + i)] = record[i];
}

// The current directory's entries for the FCB's pattern, as CP/M sees them:
// of entries whose names differ only in case, only the first in sorted order
// answers to the CP/M name, so the others are left out. That is decided when
// the listing is taken, so that removing the first during a search does not
// bring out the next.
bool list_for_cpm(Fcb fcb, std::string* directory, std::vector<HostDirEntry>* entries) {
    char pattern[HOST_NAME_SIZE];
    if (!host_get_current_directory(directory)) directory->assign(1, '.');
    if (!host_list_directory(directory->c_str(), fcb_host_name(pattern, fcb), entries)) return false;
    host_drop_guarded(directory->c_str(), entries);  // the command script is not the programs' to see
    // The listing is sorted case-insensitively, so case variants lie together.
    std::vector<HostDirEntry> answering;
    for (HostDirEntry& entry : *entries) {
        if (!answering.empty() && host_names_equal_ignoring_case(answering.back().name.c_str(), entry.name.c_str()))
            continue;
        answering.push_back(std::move(entry));
    }
    *entries = std::move(answering);
    return true;
}

// A regular file whose 8.3 name the FCB's name bytes match; `parsed` gets the
// name in FCB form, upper case.
bool cpm_file_matches(Fcb fcb, const HostDirEntry& entry, uint8_t* parsed) {
    if (!entry.is_regular || entry.is_directory) return false;
    if (!is_cpm_host_name(entry.name.c_str())) return false;
    char upper[HOST_NAME_SIZE];
    std::memcpy(upper, entry.name.c_str(), entry.name.size() + 1);
    parse_fcb_name(parsed, make_upper(upper));
    return name_bytes_match(fcb, parsed);
}

// Which of the file's entries the FCB asks for. With '?' in the extent byte
// (or the drive byte) every entry, as a status tool asks. Otherwise the one
// that holds the FCB's extent under the extent mask, in module 0, since
// CP/M 2.2 clears the module byte for this search; when the file has no such
// extent, its last entry, so that open, delete and file size, which search
// on the FCB as the program left it, still find the file.
bool wants_every_entry(Fcb fcb) { return fcb[FCB_EX] == ANY_EXTENT || fcb[FCB_DR] == DRIVE_ANY; }

uint32_t entry_for_extent(Fcb fcb, uint32_t count) {
    uint32_t index = disk_entry_of_extent(fcb[FCB_EX]);
    return index < count ? index : count - 1;
}

// Delivers the next entry of a file whose every entry was asked for, unless
// the file has gone meanwhile (a delete removes it at its first entry).
bool deliver_pending() {
    if (pending.next >= pending.count || pending.ref != search_ref) return false;
    Enumeration* enumeration = host_objects_enumeration(pending.ref);
    HostDirEntry now = pending.host;
    if (enumeration == nullptr || !host_describe_entry(enumeration->directory.c_str(), &now) || !now.is_regular) {
        pending.count = 0;
        return false;
    }
    write_directory_entry(pending.parsed, pending.host, pending.file, pending.next++);
    if (bdos_trace) err_printf("BDOS: search OK\n");
    return true;
}

// Starts the host enumeration for the FCB on its drive; the reference, or
// HOST_REF_NOT_FOUND when not one entry matches the pattern.
uint32_t start_enumeration(Fcb fcb) {
    uint8_t remembered = fcb_select_drive(fcb, true);
    Enumeration enumeration;
    bool listed = remembered != DRIVE_NOT_SELECTED && list_for_cpm(fcb, &enumeration.directory, &enumeration.entries);
    fcb_restore_drive(remembered);
    if (!listed || enumeration.entries.empty()) return HOST_REF_NOT_FOUND;
    return host_objects_add_enumeration(std::move(enumeration));
}

// The next entry of the program's search, or false when the search is over.
// The entry is looked at again as it is delivered, so that a file removed
// or changed since the enumeration started shows as it is now.
bool next_host_entry(Fcb fcb, HostDirEntry* entry) {
    if (search_ref == HOST_REF_NONE) search_ref = start_enumeration(fcb);
    Enumeration* enumeration = host_objects_enumeration(search_ref);
    if (enumeration == nullptr || enumeration->next >= enumeration->entries.size()) {
        // Found nothing, ended by a warm boot, or delivered all: the search is
        // over, and a further search next starts the listing again.
        host_objects_release(search_ref);
        search_ref = HOST_REF_NONE;
        return false;
    }
    *entry = enumeration->entries[enumeration->next++];
    if (!host_describe_entry(enumeration->directory.c_str(), entry)) entry->is_regular = false;
    return true;
}

uint16_t search_next_step(uint16_t de) {
    if (bdos_trace) err_printf("BDOS: search next %04X -> %04X\n", unsigned(de), unsigned(dma_address));
    Fcb fcb{search_fcb};
    if (deliver_pending()) return 0;
    pending.count = 0;
    HostDirEntry entry;
    while (next_host_entry(fcb, &entry)) {
        uint8_t parsed[16];
        if (!cpm_file_matches(fcb, entry, parsed)) continue;
        Enumeration* enumeration = host_objects_enumeration(search_ref);
        DiskFile file = disk_file_of(enumeration != nullptr ? enumeration->directory : ".", entry);
        uint32_t count = disk_file_entries(file.records);
        if (wants_every_entry(fcb)) {
            write_directory_entry(parsed, entry, file, 0);
            pending.ref = search_ref;
            std::memcpy(pending.parsed, parsed, sizeof pending.parsed);
            pending.host = entry;
            pending.file = file;
            pending.next = 1;
            pending.count = count;
        } else {
            write_directory_entry(parsed, entry, file, entry_for_extent(fcb, count));
        }
        if (bdos_trace) err_printf("BDOS: search OK\n");
        return 0;
    }
    return 0xFF;
}

}  // namespace

uint8_t attribute_bit(const HostDirEntry& entry, int type_byte) {
    bool marked = type_byte == 0 ? entry.read_only : type_byte == 1 ? entry.hidden : entry.archive;
    return marked ? ATTRIBUTE_BIT : 0;
}

std::vector<HostDirEntry> search_matching_files(uint16_t fcb_address) {
    Fcb fcb{fcb_address};
    std::string directory;
    std::vector<HostDirEntry> entries;
    std::vector<HostDirEntry> files;
    if (!list_for_cpm(fcb, &directory, &entries)) return files;
    for (const HostDirEntry& entry : entries) {
        uint8_t parsed[16];
        if (cpm_file_matches(fcb, entry, parsed)) files.push_back(entry);
    }
    return files;
}

std::vector<HostDirEntry> search_files_on_drive(uint16_t fcb_address, bool any_is_current) {
    if (!fcb_name_is_sound(Fcb{fcb_address}, true)) return {};
    uint8_t remembered = fcb_select_drive(Fcb{fcb_address}, any_is_current);
    if (remembered == DRIVE_NOT_SELECTED) return {};
    std::vector<HostDirEntry> files = search_matching_files(fcb_address);
    fcb_restore_drive(remembered);
    return files;
}

void search_reset() {
    search_fcb = 0;
    search_started = false;
    search_ref = HOST_REF_NONE;
    forget_disk_view();
    host_objects_end_enumerations();
}

// 17
uint16_t bdos_search_first(uint16_t de) {
    search_fcb = de;
    search_started = true;
    Fcb fcb{de};
    char pattern[HOST_NAME_SIZE];
    if (bdos_trace) err_printf("BDOS: search first %04X %s\n", unsigned(de), fcb_host_name(pattern, fcb));
    // A new search: every earlier enumeration is out of reach now.
    host_objects_end_enumerations();
    search_ref = HOST_REF_NONE;
    forget_disk_view();
    return search_next_step(de);
}

// 18
uint16_t bdos_search_next(uint16_t de) {
    if (!search_started) return 0xFF;
    return search_next_step(de);
}
