// Functions 17 and 18: the directory search over the current drive's host
// directory, delivering 32-byte CP/M directory entries at the DMA address.
#include "bdos/search.h"

#include <cstring>

#include "bdos/bdos.h"
#include "bdos/fcb.h"
#include "bdos/host_objects.h"
#include "ccp/fcb_name.h"
#include "host/current_directory.h"
#include "host/files.h"
#include "host/streams.h"
#include "machine/machine.h"

uint16_t search_fcb = 0;
bool search_started = false;

namespace {

constexpr int DIR_ENTRY_SIZE = 32;
constexpr uint8_t DIR_FILLER = 0x5A;  // the allocation bytes of an entry: no blocks to show
constexpr uint8_t ATTRIBUTE_BIT = 0x80;
constexpr uint8_t MARK_READ_ONLY = 9;
constexpr uint8_t MARK_HIDDEN = 10;
constexpr uint8_t MARK_ARCHIVE = 11;

HostDirEntry delivered;
bool have_delivered = false;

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

void write_directory_entry(const uint8_t* parsed, const HostDirEntry& entry) {
    uint8_t record[DIR_ENTRY_SIZE];
    std::memset(record, 0, 16);
    std::memset(record + 16, DIR_FILLER, 16);
    std::memcpy(record + FCB_NAME, parsed + FCB_NAME, FCB_NAME_BYTES);
    if (entry.read_only) record[MARK_READ_ONLY] |= ATTRIBUTE_BIT;
    if (entry.hidden) record[MARK_HIDDEN] |= ATTRIBUTE_BIT;
    if (entry.archive) record[MARK_ARCHIVE] |= ATTRIBUTE_BIT;
    for (int i = 0; i < DIR_ENTRY_SIZE; ++i) ram[uint16_t(dma_address + i)] = record[i];
}

// The current directory's entries for the FCB's pattern, as CP/M sees them:
// of entries whose names differ only in case, only the first in sorted order
// answers to the CP/M name, so the others are left out. That is decided when
// the listing is taken, so that removing the first during a search does not
// bring out the next.
bool list_for_cpm(Fcb fcb, std::string* directory, std::vector<HostDirEntry>* entries) {
    char pattern[HOST_NAME_SIZE];
    char here[PATH_SIZE];
    *directory = host_get_current_directory(here, sizeof here) ? here : ".";
    if (!host_list_directory(directory->c_str(), fcb_host_name(pattern, fcb), entries)) return false;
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

// Starts the host enumeration for the FCB on its drive; the reference, or
// HOST_REF_NOT_FOUND when not one entry matches the pattern.
uint32_t start_enumeration(Fcb fcb) {
    uint8_t remembered = fcb_select_drive(fcb, true);
    Enumeration enumeration;
    bool listed = list_for_cpm(fcb, &enumeration.directory, &enumeration.entries);
    fcb_restore_drive(remembered);
    if (!listed || enumeration.entries.empty()) return HOST_REF_NOT_FOUND;
    return host_objects_add_enumeration(std::move(enumeration));
}

// The next entry of the FCB's search, or false when the search is over.
// The entry is looked at again as it is delivered, so that a file removed
// or changed since the enumeration started shows as it is now.
bool next_host_entry(Fcb fcb, HostDirEntry* entry) {
    uint32_t ref = fcb_host_ref(fcb);
    if (ref == HOST_REF_NONE) {
        ref = start_enumeration(fcb);
        fcb_set_host_ref(fcb, ref);
        if (ref == HOST_REF_NOT_FOUND) return false;
    }
    Enumeration* enumeration = host_objects_enumeration(ref);
    if (enumeration == nullptr) {
        // Left over from a search that found nothing, or garbage: the search is
        // over. A file opened through this FCB since keeps its binding, so that
        // a stray search next cannot cut the FCB off from its open file.
        if (host_objects_file(ref) == nullptr) fcb_set_host_ref(fcb, HOST_REF_NONE);
        return false;
    }
    if (enumeration->next >= enumeration->entries.size()) {
        host_objects_release(ref);
        fcb_set_host_ref(fcb, HOST_REF_NONE);
        return false;
    }
    *entry = enumeration->entries[enumeration->next++];
    if (!host_describe_entry(enumeration->directory.c_str(), entry)) entry->is_regular = false;
    return true;
}

uint16_t search_next_step(uint16_t de) {
    if (bdos_trace) err_printf("BDOS: search next %04X -> %04X\n", unsigned(de), unsigned(dma_address));
    Fcb fcb{search_fcb};
    have_delivered = false;
    HostDirEntry entry;
    while (next_host_entry(fcb, &entry)) {
        uint8_t parsed[16];
        if (!cpm_file_matches(fcb, entry, parsed)) continue;
        write_directory_entry(parsed, entry);
        delivered = entry;
        have_delivered = true;
        if (bdos_trace) err_printf("BDOS: search OK\n");
        return 0;
    }
    return 0xFF;
}

}  // namespace

const HostDirEntry* search_delivered_entry() { return have_delivered ? &delivered : nullptr; }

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

void search_end(uint16_t fcb_address) {
    Fcb fcb{fcb_address};
    uint32_t ref = fcb_host_ref(fcb);
    if (host_objects_enumeration(ref) != nullptr) host_objects_release(ref);
}

void search_reset() {
    search_fcb = 0;
    search_started = false;
    have_delivered = false;
    host_objects_end_enumerations();
}

// 17
uint16_t bdos_search_first(uint16_t de) {
    search_fcb = de;
    search_started = true;
    Fcb fcb{de};
    char pattern[HOST_NAME_SIZE];
    if (bdos_trace) err_printf("BDOS: search first %04X %s\n", unsigned(de), fcb_host_name(pattern, fcb));
    // Only the FCB at search_fcb can be searched on, and its bytes 16 to 19
    // start again from nothing: every earlier enumeration is out of reach now.
    host_objects_end_enumerations();
    fcb_set_host_ref(fcb, HOST_REF_NONE);
    return search_next_step(de);
}

// 18
uint16_t bdos_search_next(uint16_t de) {
    if (!search_started) return 0xFF;
    return search_next_step(de);
}
