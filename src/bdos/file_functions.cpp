// Functions 15, 16, 19, 22, 23 and 30: open, close, delete, make, rename and
// set file attributes, on host files of the FCB's drive directory.
#include <cstring>
#include <string>
#include <vector>

#include "bdos/bdos.h"
#include "bdos/disk_map.h"
#include "bdos/drive_directories.h"
#include "bdos/fcb.h"
#include "bdos/host_objects.h"
#include "bdos/search.h"
#include "host/files.h"
#include "console/streams.h"
#include "machine/machine.h"

char* make_upper(char* text) {
    for (char* p = text; *p != '\0'; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
    }
    return text;
}

namespace {

constexpr uint16_t FILE_DONE = 0;
constexpr uint16_t FILE_REFUSED = 0xFF;

// The host name of an FCB that names one file, not a pattern: false when the
// FCB's name has no host form that a search could show again.
bool single_host_name(Fcb fcb, char* name) {
    return fcb_name_is_sound(fcb, false) && fcb_host_name_whole(name, fcb) && is_cpm_host_name(name);
}

using DirectoryFileCall = bool (*)(ListedDirectory&, const std::string&, HostFile*);

// A host file by name, opened or created on the FCB's drive, and kept for
// the FCB's address and name; false when the host refused.
OpenFile* bind_host_file(Drives& drives, Fcb fcb, const std::string& name, DirectoryFileCall host_call) {
    // A file made in a user area that has no directory yet makes it.
    ListedDirectory* directory = fcb_directory(drives, fcb, false, host_call == directory_create_file);
    OpenFile file;
    file.fcb_address = fcb.address;
    file.key = fcb_file_key(drives, fcb);
    bool done = directory != nullptr && host_call(*directory, name, &file.host);
    if (!done) return nullptr;
    host_objects_add_file(drives.host_objects, file);
    return host_objects_file_of(drives.host_objects, fcb.address, file.key);
}

// An FCB opened or made again lets go of the file it was bound to, and so
// does memory where an FCB lay that is filled afresh for a new open: programs
// open a file only to see whether it is there, again and again, and on CP/M
// that costs nothing, so it must not use up the host's descriptors. A copy of
// the FCB still bound to that file opens it again by name.
void release_binding(Drives& drives, Fcb fcb) {
    host_objects_release_files_of(drives.host_objects, fcb.address);
}

void trace_named_call(const Machine& machine, const char* call, uint16_t de, Fcb fcb) {
    if (!machine.bdos_trace) return;
    char name[HOST_NAME_SIZE];
    err_printf("BDOS: %s %04X: %s\n", call, unsigned(de), fcb_host_name(name, fcb));
}

// Binds the FCB to the existing file its name and drive name: the first that
// a search would show ('?' matches as in search), by its exact host name, so
// that of names that differ only in case the one that answers to the CP/M
// name is opened. False when there is none or the host refused.
OpenFile* bind_by_name(Drives& drives, uint16_t de, FoundFile* found = nullptr) {
    std::vector<FoundFile> files = search_files_on_drive(drives, de, false);
    if (files.empty()) return nullptr;
    if (found != nullptr) *found = files[0];
    return bind_host_file(drives, Fcb{drives.machine.ram, de}, files[0].name, directory_open_file);
}

// Whether the file has the directory entry that holds the FCB's extent. Open
// looks in module 0, as CP/M 2.2's does, so a program that opens extent after
// extent to add up a file's size stops at the first one past its end.
bool has_extent_entry(Fcb fcb, uint64_t size) {
    return disk_entry_of_extent(fcb[FCB_EX]) < disk_file_entries(disk_file_records(size));
}

// Close records the FCB's extent in the directory as CP/M's does when the
// FCB is marked changed (s2's bit 7 clear): a record count the program
// lowered in the file's last extent shortens the file. So the batch file of
// SUBMIT shrinks line by line under a command processor or a line feeder
// that takes its last record, lowers rc and closes. Only a file opened (open
// sets bit 7, so the program cleared it itself) and not written is cut: a
// make's FCB never takes records away from what was written.
void record_lowered_count(Fcb fcb, OpenFile& file) {
    if ((fcb[FCB_S2] & S2_OPENED) != 0 || !file.opened || file.written) return;
    uint64_t size = host_file_current_size(file.host);
    uint32_t start = fcb_record_number(fcb[FCB_S2], fcb[FCB_EX], 0);
    uint32_t records = disk_file_records(size);
    bool last_extent = records > start && records - start <= DISK_RECORDS_PER_EXTENT;
    if (last_extent && fcb[FCB_RC] < records - start) {
        host_file_shorten(file.host, uint64_t(start + fcb[FCB_RC]) * RECORD_SIZE);
    }
}

}  // namespace

// The file the FCB names, whatever its bytes 16 to 31 hold: the one opened
// or made through it (or through a copy of it), or after a close, or after
// its memory was used for another file, the file of its name opened again.
// An FCB naming a file that no open or make reached since the warm boot
// reaches nothing.
OpenFile* fcb_open_file(Drives& drives, uint16_t de) {
    FileKey key = fcb_file_key(drives, Fcb{drives.machine.ram, de});
    if (OpenFile* file = host_objects_file_of(drives.host_objects, de, key)) return file;
    if (!host_objects_was_opened(drives.host_objects, key)) return nullptr;
    return bind_by_name(drives, de);
}

// 15
uint16_t bdos_open_file(Bdos& bdos, uint16_t de) {
    Fcb fcb{bdos.machine.ram, de};
    release_binding(bdos.drives, fcb);
    FoundFile entry;
    OpenFile* file = bind_by_name(bdos.drives, de, &entry);
    if (file == nullptr) return FILE_REFUSED;
    file->opened = true;
    char name[HOST_NAME_SIZE];
    if (bdos.machine.bdos_trace) {
        fcb_host_name(name, fcb);
        err_printf("BDOS: open file %04X: %s [%02X %02X %02X]\n", unsigned(de), name, unsigned(fcb[FCB_S2]),
                   unsigned(fcb[FCB_EX]), unsigned(fcb[FCB_CR]));
    }
    uint64_t size = file->host.size;
    if (!has_extent_entry(fcb, size)) {
        release_binding(bdos.drives, fcb);
        return FILE_REFUSED;
    }
    // As CP/M's open copies the directory entry, the FCB gets the file's
    // attributes: a copier sees a read-only destination by t1's bit 7.
    for (uint16_t i = 0; i < 3; ++i) {
        uint16_t at = uint16_t(FCB_TYPE + i);
        fcb[at] = uint8_t((fcb[at] & ~ATTRIBUTE_BIT) | attribute_bit(entry.facts.read_only, entry.name, i));
    }
    fcb[FCB_S2] = S2_OPENED;
    fcb[FCB_CR] = 0;
    fcb[FCB_RC] = extent_record_count(fcb, size);
    return 0;
}

// 16
uint16_t bdos_close_file(Bdos& bdos, uint16_t de) {
    Machine& machine = bdos.machine;
    Drives& drives = bdos.drives;
    Fcb fcb{machine.ram, de};
    if (machine.bdos_trace) err_printf("BDOS: close file %04X\n", unsigned(de));
    // A close of a file that no open or make prepared: the program may be
    // reading or writing files it never opened. An ordinary make, write and
    // close is no such case, whatever its s2 says.
    FileKey key = fcb_file_key(drives, fcb);
    OpenFile* file = host_objects_file_of(drives.host_objects, de, key);
    if (file == nullptr && !host_objects_was_opened(drives.host_objects, key) &&
        diagnostics_visible(machine)) {
        err_printf("BDOS: Possible read-write request!\n");
    }
    // The host file is closed, but the FCB stays usable, as on CP/M: a
    // program that closes a file to record it and writes on loses nothing.
    if (file != nullptr && file->fcb_address == de) record_lowered_count(fcb, *file);
    host_objects_release_file_of(drives.host_objects, de, key);
    // As on CP/M, a close fails when the directory has no file of the FCB's
    // name: it was deleted or renamed meanwhile, or never there.
    return search_files_on_drive(drives, de, false).empty() ? FILE_REFUSED : FILE_DONE;
}

// 19
uint16_t bdos_delete_file(Bdos& bdos, uint16_t de) {
    Fcb fcb{bdos.machine.ram, de};
    trace_named_call(bdos.machine, "delete file", de, fcb);
    if (!fcb_name_is_sound(fcb, true)) return FILE_REFUSED;
    ListedDirectory* directory = fcb_directory(bdos.drives, fcb, true);
    bool refused = directory == nullptr;
    std::vector<FoundFile> files;
    if (!refused) files = search_files(*directory, fcb);
    // A read-only file among the matches refuses the whole delete before any
    // file goes, so a refused delete leaves every file as it was.
    for (const FoundFile& file : files) refused = refused || file.facts.read_only;
    // Every match goes that can: the result tells whether any file went, as
    // on CP/M, not whether one of them stayed.
    bool removed = false;
    for (size_t i = 0; i < files.size() && !refused; ++i) {
        // CP/M has no open-file state, so a delete never waits for a close: an
        // FCB still bound to the file goes on reading and writing it until closed.
        if (directory_remove_file(*directory, files[i].name)) removed = true;
    }
    return removed ? FILE_DONE : FILE_REFUSED;
}

// 22
uint16_t bdos_make_file(Bdos& bdos, uint16_t de) {
    Drives& drives = bdos.drives;
    Fcb fcb{bdos.machine.ram, de};
    trace_named_call(bdos.machine, "make file", de, fcb);
    release_binding(bdos.drives, fcb);
    char name[HOST_NAME_SIZE];
    if (!single_host_name(fcb, name)) return FILE_REFUSED;
    // Make clears the module byte, as CP/M's does: compilers make their
    // output through FCBs whose s2 still holds a byte of their own image.
    fcb[FCB_S2] = 0;
    // Making a later extent of a file adds to it, as on CP/M, where make only
    // adds a directory entry: the extents before it stay. Making extent 0
    // starts the file afresh.
    bool later_extent = (fcb[FCB_EX] & 0x1F) != 0;
    std::vector<FoundFile> files;
    if (later_extent) files = search_files_on_drive(drives, de, false);
    bool made = (files.empty() ? bind_host_file(drives, fcb, name, directory_create_file)
                               : bind_host_file(drives, fcb, files[0].name, directory_open_file)) != nullptr;
    set_dma(drives.machine, drives.dma);
    return made ? FILE_DONE : FILE_REFUSED;
}

// 23: bytes 0 to 11 name the file ('?' matches as in search), bytes 17 to 27
// the new name. Nothing is ever replaced or emptied: a new name that any entry
// answers to, a '?' in it, a read-only file or a host refusal leave every file
// as it was. Each matching file would get the one new name, so a pattern that
// matches more than one file is refused too. An FCB bound to the file keeps
// reading and writing it under its new name.
uint16_t bdos_rename_file(Bdos& bdos, uint16_t de) {
    uint8_t* ram = bdos.machine.ram;
    Fcb fcb{ram, de};
    Fcb new_fcb{ram, uint16_t(de + 16)};  // the new name in FCB form: bytes 17 to 27
    char new_name[HOST_NAME_SIZE];
    bool named = single_host_name(new_fcb, new_name);
    if (bdos.machine.bdos_trace) {
        char old_name[HOST_NAME_SIZE];
        err_printf("BDOS: rename file %04X: %s -> %s\n", unsigned(de), fcb_host_name(old_name, fcb),
                   fcb_host_name(new_name, new_fcb));
    }
    if (!named || !fcb_name_is_sound(fcb, true)) return FILE_REFUSED;
    ListedDirectory* directory = fcb_directory(bdos.drives, fcb, true);
    if (directory == nullptr) return FILE_REFUSED;
    std::vector<FoundFile> files = search_files(*directory, fcb);
    // Any entry the new name resolves to, whatever its case or kind, keeps it taken.
    bool taken = listing_resolve(directory->listing, new_name) != directory->listing.names.end();
    bool renamed = files.size() == 1 && !files[0].facts.read_only && !taken &&
                   directory_rename_file(*directory, files[0].name, new_name);
    return renamed ? FILE_DONE : FILE_REFUSED;
}

// 30: t1's bit 7 makes every matching file read-only or writable again; the
// other attribute bits have no host meaning and are accepted as they are.
uint16_t bdos_set_file_attributes(Bdos& bdos, uint16_t de) {
    Fcb fcb{bdos.machine.ram, de};
    trace_named_call(bdos.machine, "set attributes", de, fcb);
    if (!fcb_name_is_sound(fcb, true)) return FILE_REFUSED;
    bool read_only = (fcb[FCB_TYPE] & ATTRIBUTE_BIT) != 0;
    ListedDirectory* directory = fcb_directory(bdos.drives, fcb, true);
    std::vector<FoundFile> files;
    if (directory != nullptr) files = search_files(*directory, fcb);
    bool done = !files.empty();
    for (const FoundFile& file : files) {
        if (!host_file_set_read_only(directory->handle, file.name.c_str(), read_only)) done = false;
    }
    return done ? FILE_DONE : FILE_REFUSED;
}
