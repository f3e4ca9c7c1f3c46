// A host directory's names kept between calls, checked against the
// directory's change stamp before each use.
#include "bdos/directory_listing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bdos/bdos.h"
#include "bdos/fcb.h"
#include "host/files.h"
#include "host/guarded_file.h"

bool NameOrder::operator()(const std::string& a, const std::string& b) const {
    return host_compare_names(a, b) < 0;
}

namespace {

// Generations count across all listings, so that a listing opened afresh for
// a path never takes a number a search or a disk map of an earlier one holds.
uint64_t generations = 0;
void next_generation(DirectoryListing& listing) { listing.generation = ++generations; }

constexpr int NAME_CHARS = 8;

uint8_t upper_case(char c) { return uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

ListedName listed_name(const std::string& name, HostEntryKind kind) {
    ListedName listed;
    listed.kind = kind;
    listed.cpm_form = is_cpm_host_name(name.c_str());
    if (listed.cpm_form) {
        // An 8.3 name: the name and the type, each padded with blanks.
        std::memset(listed.fcb_name, ' ', FCB_NAME_BYTES);
        size_t dot = name.find('.');
        size_t base = dot == std::string::npos ? name.size() : dot;
        for (size_t i = 0; i < base; ++i) listed.fcb_name[i] = upper_case(name[i]);
        for (size_t i = base + 1; i < name.size(); ++i)
            listed.fcb_name[NAME_CHARS + i - base - 1] = upper_case(name[i]);
    }
    return listed;
}

// The first eight bytes of the name folded to upper case, the first byte the
// highest: ordered as host_compare_names orders names (no name holds a NUL, so
// a shorter name's padding orders it first, as that order does).
uint64_t folded_prefix(const std::string& name) {
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i) prefix = prefix << 8 | (i < name.size() ? upper_case(name[i]) : 0);
    return prefix;
}

// Whether the stamp can still be the same after a change made now: the file
// system's clock may not have moved on since the last change.
bool within_time_step(const HostDirectoryStamp& stamp, int64_t now) {
    int64_t last_change = stamp.modified_ns > stamp.changed_ns ? stamp.modified_ns : stamp.changed_ns;
    return now - last_change <= host_directory_time_step_ns(stamp);
}

bool read_names(DirectoryListing& listing, const HostDirectory& directory) {
    // The clock before the stamp, and the stamp before the names: a change
    // made while they are read shows in the next stamp.
    int64_t now = host_wall_clock_ns();
    listing.names.clear();
    next_generation(listing);
    std::vector<HostNamedEntry> entries;
    listing.built =
        host_directory_stamp(directory, &listing.stamp) && host_directory_entries(directory, &entries);
    if (!listing.built) return false;
    listing.settled = !within_time_step(listing.stamp, now);
    // Sorted first, so that the map takes each name at its end. The first
    // eight bytes, folded, decide most comparisons as one number.
    struct Sortable {
        uint64_t prefix;
        HostNamedEntry* entry;
    };
    std::vector<Sortable> order;
    order.reserve(entries.size());
    // The command script is not the programs' to see, by its own name.
    HostGuardView guard = host_guard_view(directory);
    for (HostNamedEntry& entry : entries) {
        if (!host_guard_covers_name(guard, entry.name.c_str()))
            order.push_back({folded_prefix(entry.name), &entry});
    }
    std::sort(order.begin(), order.end(), [](const Sortable& a, const Sortable& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return host_compare_names(a.entry->name, b.entry->name) < 0;
    });
    for (const Sortable& sorted : order) {
        ListedName listed = listed_name(sorted.entry->name, sorted.entry->kind);
        listing.names.emplace_hint(listing.names.end(), std::move(sorted.entry->name), listed);
    }
    return true;
}

// After a change of our own the names are right, but another process may have
// changed the directory within the same step of the clock: the stamp cannot
// tell, so the names are read again once the step has passed.
void restamp(DirectoryListing& listing, const HostDirectory& directory) {
    next_generation(listing);
    if (!host_directory_stamp(directory, &listing.stamp)) listing.built = false;
    listing.settled = false;
}

}  // namespace

bool listing_refresh(DirectoryListing& listing, const HostDirectory& directory) {
    int64_t now = host_wall_clock_ns();
    HostDirectoryStamp stamp;
    if (listing.built && host_directory_stamp(directory, &stamp) && stamp == listing.stamp &&
        (listing.settled || within_time_step(stamp, now))) {
        return true;
    }
    return read_names(listing, directory);
}

void listing_forget(DirectoryListing& listing) {
    listing.names.clear();
    listing.built = false;
    next_generation(listing);
}

void listing_note_added(DirectoryListing& listing, const HostDirectory& directory, const std::string& name) {
    HostEntryKind kind = HostEntryKind::other;
    if (host_entry_kind(directory, name.c_str(), &kind))
        listing.names.insert_or_assign(name, listed_name(name, kind));
    restamp(listing, directory);
}

void listing_note_removed(DirectoryListing& listing, const HostDirectory& directory,
                          const std::string& name) {
    listing.names.erase(name);
    restamp(listing, directory);
}

ListedEntry listing_resolve(const DirectoryListing& listing, const std::string& name) {
    ListedEntry exact = listing.names.find(name);
    if (exact != listing.names.end()) return exact;
    // Of names equal regardless of case, the one in upper case orders first,
    // so the first of them lies where that one would.
    std::string upper = name;
    make_upper(upper.data());
    ListedEntry first = listing.names.lower_bound(upper);
    if (first != listing.names.end() && host_names_equal_ignoring_case(first->first.c_str(), name.c_str()))
        return first;
    return listing.names.end();
}

bool listing_shows(const DirectoryListing& listing, ListedEntry entry) {
    if (entry->second.kind != HostEntryKind::regular || !entry->second.cpm_form) return false;
    if (entry == listing.names.begin()) return true;
    return !host_names_equal_ignoring_case(std::prev(entry)->first.c_str(), entry->first.c_str());
}
