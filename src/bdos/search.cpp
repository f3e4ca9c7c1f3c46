// Functions 17 and 18: the directory search over a drive's listing,
// delivering 32-byte CP/M directory entries at the DMA address, and the
// lookup by name that the other file functions use.
#include "bdos/search.h"

#include <cstring>

#include "bdos/bdos.h"
#include "bdos/disk_map.h"
#include "bdos/drive_directories.h"
#include "bdos/drives.h"
#include "bdos/fcb.h"
#include "bdos/host_objects.h"
#include "console/streams.h"
#include "machine/machine.h"

namespace {

constexpr int DIR_ENTRY_SIZE = 32;
constexpr uint8_t ANY_EXTENT = '?';

// A new search takes the disk afresh and has no entries still to come.
void forget_disk_view(Search& search) {
    search.map_taken = false;
    search.pending.count = 0;
}

// Pattern byte against name byte. Bit 7 is an attribute on both sides; a
// lower-case pattern letter is folded; '?' matches anything.
bool name_bytes_match(Fcb fcb, const uint8_t* name) {
    for (int i = 0; i < FCB_NAME_BYTES; ++i) {
        uint8_t want = fcb[uint16_t(FCB_NAME + i)] & ~ATTRIBUTE_BIT;
        if (want >= 'a' && want <= 'z') want = uint8_t(want - 'a' + 'A');
        if (want == '?') continue;
        if (want != (name[i] & ~ATTRIBUTE_BIT)) return false;
    }
    return true;
}

// Whether a search shows the entry to the FCB: a CP/M file its name bytes match.
bool entry_matches(const DirectoryListing& listing, ListedEntry entry, Fcb fcb) {
    return listing_shows(listing, entry) && name_bytes_match(fcb, entry->second.fcb_name);
}

// Where the entries the FCB's name can match begin, and whether only that one
// can: a name without wildcards that a host name says whole can only be the
// first of the entries equal to it regardless of case, found without a walk.
ListedEntry first_candidate(const DirectoryListing& listing, Fcb fcb, bool* single) {
    char name[HOST_NAME_SIZE];
    *single = fcb_name_is_sound(fcb, false) && fcb_host_name_whole(name, fcb);
    if (!*single) return listing.names.begin();
    return listing.names.lower_bound(make_upper(name));
}

// The file as the search's disk shows it, and whether it is there at all.
// The disk is taken when the search delivers its first entry; a file it does
// not know yet (made since) is taken again with the directory as it is now.
// Its size and marks are the map's while the listing it was drawn from is
// still the directory's; otherwise the file is looked at again, so that one
// removed or changed since shows as it is now.
bool disk_file_of(Search& search, const ListedDirectory& directory, const std::string& name, DiskFile* file) {
    if (!search.map_taken || search.map.directory != directory.path) {
        disk_map_build(directory, &search.map);
        search.map_taken = true;
    }
    bool current = search.map.generation == directory.listing.generation;
    const DiskFile* known = disk_map_find(search.map, name);
    if (known == nullptr && !current) {
        disk_map_build(directory, &search.map);
        current = true;
        known = disk_map_find(search.map, name);
    }
    if (known != nullptr) {
        *file = *known;
    } else {
        *file = DiskFile{};
        file->name = name;
        file->first = search.map.file_blocks;
    }
    if (known != nullptr && current && search.map.settled) return true;
    HostFileFacts facts;
    if (!host_file_facts(directory.handle, name.c_str(), &facts) || !facts.is_regular || facts.guarded)
        return false;
    file->size = facts.size;
    file->read_only = facts.read_only;
    file->records = disk_file_records(facts.size);
    return true;
}

void write_directory_entry(Machine& machine, const uint8_t* name, const DiskFile& file, uint32_t index,
                           uint8_t user) {
    uint8_t record[DIR_ENTRY_SIZE] = {};
    record[0] = user;
    std::memcpy(record + FCB_NAME, name, FCB_NAME_BYTES);
    for (int i = 0; i < 3; ++i) record[FCB_TYPE + i] |= attribute_bit(file.read_only, file.name, i);
    disk_directory_entry(file, index, record);
    for (int i = 0; i < DIR_ENTRY_SIZE; ++i) machine.ram[uint16_t(machine.dma_address + i)] = record[i];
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

// The directory of the enumeration, its listing up to date; null when the
// enumeration is gone or its directory cannot be read.
ListedDirectory* enumeration_directory(Drives& drives, uint32_t ref) {
    Enumeration* enumeration = host_objects_enumeration(drives.host_objects, ref);
    return enumeration == nullptr ? nullptr : listed_directory(drives, enumeration->directory);
}

// Delivers the next entry of a file whose every entry was asked for, unless
// the file has gone meanwhile (a delete removes it at its first entry).
bool deliver_pending(Drives& drives, Search& search) {
    if (search.pending.next >= search.pending.count || search.pending.ref != search.ref) return false;
    ListedDirectory* directory = enumeration_directory(drives, search.pending.ref);
    uint64_t size = 0;
    if (directory == nullptr ||
        !host_regular_file_size(directory->handle, search.pending.file.name.c_str(), &size)) {
        search.pending.count = 0;
        return false;
    }
    write_directory_entry(drives.machine, search.pending.name, search.pending.file, search.pending.next++,
                          search.pending.user);
    if (drives.machine.bdos_trace) err_printf("BDOS: search OK\n");
    return true;
}

// Starts the program's search on the FCB's drive.
uint32_t start_enumeration(Drives& drives, Fcb fcb) {
    ListedDirectory* directory = fcb_directory(drives, fcb, true);
    if (directory == nullptr) return HOST_REF_NOT_FOUND;
    Enumeration enumeration;
    enumeration.directory = directory->path;
    enumeration.every_area = fcb[FCB_DR] == DRIVE_ANY;
    enumeration.drive_directory = directory->path;
    // The entries carry the user number of the area they are in.
    enumeration.area = enumeration.every_area ? 0 : uint8_t(drives.user);
    return host_objects_add_enumeration(drives.host_objects, std::move(enumeration));
}

// Moves an every-area search on to the next user area that has a
// directory; false after the last.
bool next_area(Drives& drives, Enumeration& enumeration) {
    while (enumeration.every_area && enumeration.area + 1 < USER_AREAS) {
        ++enumeration.area;
        std::string path = area_path(enumeration.drive_directory, enumeration.area);
        if (listed_directory(drives, path) == nullptr) continue;
        enumeration.directory = path;
        enumeration.started = false;
        enumeration.generation = 0;
        enumeration.last.clear();
        return true;
    }
    return false;
}

// Puts the enumeration's position where it goes on in the listing as it is now.
void find_place(Enumeration& enumeration, const DirectoryListing& listing, Fcb fcb) {
    if (!enumeration.started) {
        enumeration.position = first_candidate(listing, fcb, &enumeration.single);
    } else {
        enumeration.position = listing.names.upper_bound(enumeration.last);
    }
    enumeration.generation = listing.generation;
}

// The next entry of the program's search, or false when the search is over.
// Of entries whose names differ only in case, the one delivered stands for
// all: removing it during the search does not bring out the next.
bool next_host_entry(Drives& drives, Search& search, Fcb fcb, ListedDirectory** found_in, ListedEntry* found,
                     DiskFile* file, uint8_t* user) {
    if (search.ref == HOST_REF_NONE) search.ref = start_enumeration(drives, fcb);
    Enumeration* enumeration = host_objects_enumeration(drives.host_objects, search.ref);
    for (;;) {
        ListedDirectory* directory = enumeration_directory(drives, search.ref);
        bool more =
            enumeration != nullptr && directory != nullptr && !(enumeration->single && enumeration->started);
        if (more) {
            const DirectoryListing& listing = directory->listing;
            // A listing of another area (or one changed) finds its place afresh.
            if (enumeration->generation != listing.generation || !enumeration->started)
                find_place(*enumeration, listing, fcb);
            while (enumeration->position != listing.names.end()) {
                ListedEntry entry = enumeration->position++;
                if (enumeration->started &&
                    host_names_equal_ignoring_case(entry->first.c_str(), enumeration->last.c_str()))
                    continue;
                if (!entry_matches(listing, entry, fcb)) {
                    if (enumeration->single) break;
                    continue;
                }
                if (!disk_file_of(search, *directory, entry->first, file)) continue;
                enumeration->last = entry->first;
                enumeration->started = true;
                *found_in = directory;
                *found = entry;
                *user = enumeration->area;
                return true;
            }
        }
        if (enumeration == nullptr || !next_area(drives, *enumeration)) break;
    }
    // Found nothing, ended by a warm boot, or delivered all: the search is
    // over, and a further search next starts the listing again.
    host_objects_release(drives.host_objects, search.ref);
    search.ref = HOST_REF_NONE;
    return false;
}

uint16_t search_next_step(Drives& drives, Search& search, uint16_t de) {
    Machine& machine = drives.machine;
    if (machine.bdos_trace)
        err_printf("BDOS: search next %04X -> %04X\n", unsigned(de), unsigned(machine.dma_address));
    Fcb fcb{machine.ram, search.fcb};
    if (deliver_pending(drives, search)) return 0;
    search.pending.count = 0;
    ListedDirectory* directory = nullptr;
    ListedEntry entry;
    DiskFile file;
    uint8_t user = 0;
    if (!next_host_entry(drives, search, fcb, &directory, &entry, &file, &user)) return 0xFF;
    uint32_t count = disk_file_entries(file.records);
    const uint8_t* name = entry->second.fcb_name;
    if (wants_every_entry(fcb)) {
        write_directory_entry(machine, name, file, 0, user);
        search.pending.ref = search.ref;
        search.pending.user = user;
        std::memcpy(search.pending.name, name, FCB_NAME_BYTES);
        search.pending.file = file;
        search.pending.next = 1;
        search.pending.count = count;
    } else {
        write_directory_entry(machine, name, file, entry_for_extent(fcb, count), user);
    }
    if (machine.bdos_trace) err_printf("BDOS: search OK\n");
    return 0;
}

}  // namespace

std::vector<FoundFile> search_files(const ListedDirectory& directory, Fcb fcb) {
    const DirectoryListing& listing = directory.listing;
    std::vector<FoundFile> files;
    bool single = false;
    for (ListedEntry entry = first_candidate(listing, fcb, &single); entry != listing.names.end(); ++entry) {
        if (entry_matches(listing, entry, fcb)) {
            FoundFile file;
            file.name = entry->first;
            bool found = host_file_facts(directory.handle, file.name.c_str(), &file.facts);
            if (found && file.facts.is_regular && !file.facts.guarded) files.push_back(std::move(file));
        }
        if (single) break;
    }
    return files;
}

std::vector<FoundFile> search_files_on_drive(Drives& drives, uint16_t fcb_address, bool any_is_current) {
    uint8_t* ram = drives.machine.ram;
    if (!fcb_name_is_sound(Fcb{ram, fcb_address}, true)) return {};
    ListedDirectory* directory = fcb_directory(drives, Fcb{ram, fcb_address}, any_is_current);
    if (directory == nullptr) return {};
    return search_files(*directory, Fcb{ram, fcb_address});
}

uint8_t attribute_bit(bool read_only, const std::string& name, int type_byte) {
    // A host name beginning with '.' (".PROFILE" has no name, only a type) is hidden.
    bool marked = type_byte == 0 ? read_only : type_byte == 1 ? !name.empty() && name[0] == '.' : false;
    return marked ? ATTRIBUTE_BIT : 0;
}

bool search_names_on_drive(Drives& drives, uint16_t fcb_address, std::vector<FcbName>* names) {
    Fcb fcb{drives.machine.ram, fcb_address};
    names->clear();
    ListedDirectory* directory = fcb_directory(drives, fcb, true);
    if (directory == nullptr) return false;
    const DirectoryListing& listing = directory->listing;
    bool single = false;
    for (ListedEntry entry = first_candidate(listing, fcb, &single); entry != listing.names.end(); ++entry) {
        if (entry_matches(listing, entry, fcb)) {
            FcbName name;
            std::memcpy(name.data(), entry->second.fcb_name, FCB_NAME_BYTES);
            names->push_back(name);
        }
        if (single) break;
    }
    return true;
}

// 17
uint16_t bdos_search_first(Bdos& bdos, uint16_t de) {
    bdos.search.fcb = de;
    bdos.search.started = true;
    Fcb fcb{bdos.machine.ram, de};
    char pattern[HOST_NAME_SIZE];
    if (bdos.machine.bdos_trace)
        err_printf("BDOS: search first %04X %s\n", unsigned(de), fcb_host_name(pattern, fcb));
    // A new search: every earlier enumeration is out of reach now.
    host_objects_end_enumerations(bdos.drives.host_objects);
    bdos.search.ref = HOST_REF_NONE;
    forget_disk_view(bdos.search);
    return search_next_step(bdos.drives, bdos.search, de);
}

// 18
uint16_t bdos_search_next(Bdos& bdos, uint16_t de) {
    if (!bdos.search.started) return 0xFF;
    return search_next_step(bdos.drives, bdos.search, de);
}
