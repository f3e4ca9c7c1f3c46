// The names of one host directory as the BDOS sees them, kept from call to
// call: read once, changed in place by the BDOS's own changes, and read again
// only when the directory shows a change this process did not make. A drive's
// directory has one; so may any other directory a drive shows.
//
// Names are ordered as the host listing orders them (case-insensitively, then
// byte by byte), so names that differ only in case lie side by side, and a
// name is found in logarithmic time.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "host/directory_handle.h"

struct NameOrder {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct ListedName {
    HostEntryKind kind = HostEntryKind::other;
    bool cpm_form = false;      // an 8.3 name a CP/M program can name
    uint8_t fcb_name[11] = {};  // with cpm_form: the name in FCB form, upper case
};

using ListedNames = std::map<std::string, ListedName, NameOrder>;
using ListedEntry = ListedNames::const_iterator;

struct DirectoryListing {
    ListedNames names;
    bool built = false;
    // The directory as it was when the names were last known to be complete.
    HostDirectoryStamp stamp;
    // Whether a change within the same step of the file system's clock could
    // still hide behind that stamp; until then the names are read again once
    // the step has passed.
    bool settled = false;
    // Changes with every change of the names, so that a search in progress
    // knows when to find its place again; never the same for two listings.
    uint64_t generation = 0;
};

// Brings the listing up to date with the directory before it is used: costs
// one question to the host when nothing has changed. False when the directory
// cannot be read (the listing is then empty).
bool listing_refresh(DirectoryListing& listing, const HostDirectory& directory);
// Forgets everything, so that the next refresh reads the directory.
void listing_forget(DirectoryListing& listing);

// The BDOS's own changes, made through the same handle, told to the listing.
void listing_note_added(DirectoryListing& listing, const HostDirectory& directory, const std::string& name);
void listing_note_removed(DirectoryListing& listing, const HostDirectory& directory, const std::string& name);

// The entry a name stands for, as a Windows file system resolves names: the
// entry of exactly that name, else the first in order of those whose names
// equal it regardless of case; names.end() when there is none.
ListedEntry listing_resolve(const DirectoryListing& listing, const std::string& name);

// Whether a CP/M search shows the entry: a regular file with an 8.3 name,
// and the first of the entries whose names differ from it only in case (the
// one its CP/M name resolves to).
bool listing_shows(const DirectoryListing& listing, ListedEntry entry);
