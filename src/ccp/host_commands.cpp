// Host commands: they work on host paths and bypass the BDOS.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bdos/bdos.h"
#include "bdos/drive_directories.h"
#include "bdos/drives.h"
#include "bdos/image_drives.h"
#include "bdos/image_files.h"
#include "ccp/commands.h"
#include "console/console.h"
#include "host/directory.h"
#include "console/streams.h"
#include "host/text_file.h"
#include "machine/machine.h"

namespace {

// Ctrl-] breaks off a host command as it breaks off a program: the key is
// looked for after every entry of a listing and every block of a file.
constexpr int BREAK_CHECK_BYTES = 4096;
void check_for_break(Console& console) { console_status(console); }

// A host path as typed, without the blanks or control characters that may
// trail a script line: a path never ends in them, as on Windows.
std::string host_path(const CommandArgument& argument) {
    std::string path = argument.as_typed;
    while (!path.empty() && uint8_t(path.back()) <= 0x20) path.pop_back();
    return path;
}

void console_text(Console& console, const std::string& text) {
    for (char c : text) console_out(console, uint8_t(c));
}

// CR and LF, as the command processor ends every line it writes: on an
// ADM-3A, a Kaypro or a VT52 a line feed alone keeps the column.
void console_line_end(Console& console) {
    console_out(console, '\r');
    console_out(console, '\n');
}

// The whole listing goes to the console, so that it reads as one text in a log too.
void print_entry(Console& console, const HostDirEntry& entry) {
    // DOS date: day bits 0-4, month 5-8, year since 1980 9-15;
    // DOS time: seconds / 2 bits 0-4, minutes 5-10, hours 11-15.
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%2d.%2d.%d %02d:%02d:%02d ", entry.dos_date & 0x1F,
                  (entry.dos_date >> 5) & 0x0F, (entry.dos_date >> 9) + 1980, entry.dos_time >> 11,
                  (entry.dos_time >> 5) & 0x3F, (entry.dos_time & 0x1F) * 2);
    console_text(console, stamp);
    console_out(console, entry.archive ? 'A' : '-');
    console_out(console, entry.is_directory ? 'D' : '-');
    console_out(console, entry.system ? 'S' : '-');
    console_out(console, entry.hidden ? 'H' : '-');
    console_out(console, entry.read_only ? 'R' : '-');
    char size[32];
    std::snprintf(size, sizeof size, " %10llu ", static_cast<unsigned long long>(entry.size));
    console_text(console, size);
    // The host keeps no separate short names, so every name goes to the console.
    console_text(console, entry.name);
    console_line_end(console);
}

constexpr char IMAGE_HAS_NO_DIRECTORY[] = "Drive %c: is the disk image %s; it has no directory to change";

// An image's files with their user areas, attributes and sizes, and the space left.
void list_image(Console& console, CpmDisk& disk) {
    console_text(console, "List of disk image " + disk.path + " (" + disk.format.name + ")");
    console_line_end(console);
    for (const ImageFile& file : image_file_list(disk)) {
        char line[64];
        std::snprintf(line, sizeof line, "%2u %c%c%c %10lu ", unsigned(file.user), file.read_only ? 'R' : '-',
                      file.system ? 'S' : '-', file.archive ? 'A' : '-',
                      static_cast<unsigned long>(file.records) * CPM_RECORD);
        console_text(console, std::string(line) + file.name);
        console_line_end(console);
        check_for_break(console);
    }
    char free_space[32];
    std::snprintf(free_space, sizeof free_space, "%uK free",
                  unsigned(cpm_free_block_count(disk) * disk.format.block_size / 1024));
    console_text(console, free_space);
    console_line_end(console);
}

// The directory relative host paths are taken from: the current drive's.
HostDirectory current_drive_directory(Drives& drives) {
    ListedDirectory* directory = drive_directory(drives, drives.current);
    return directory != nullptr ? directory->handle : host_process_directory();
}

}  // namespace

// The current drive shows another directory from now on, given by its whole
// path with every link resolved; no directory of the process changes.
void command_cd(CommandProcessor&, Bdos& bdos, const CommandArgument& argument) {
    Console& console = bdos.console;
    Drives& drives = bdos.drives;
    std::string path = host_path(argument);
    // An image drive has no host directory to move.
    if (image_disk(drives, drives.current) != nullptr) {
        char note[512];
        std::snprintf(note, sizeof note, IMAGE_HAS_NO_DIRECTORY, 'A' + drives.current,
                      drives.drive[drives.current].mapping.image.c_str());
        out_line(note);
        console_line_end(console);
        return;
    }
    std::string& drive_path = drives.drive[drives.current].path;
    if (!path.empty()) {
        std::string real;
        HostDirectory probe;
        if (!host_directory_real_path(drive_path, path, &real) ||
            !host_directory_open(host_process_directory(), real.c_str(), &probe)) {
            out_line("Path not found!\n");
            return;
        }
        host_directory_close(&probe);
        drive_path = real;
        return;
    }
    out_line(drive_path.c_str());
    console_line_end(console);
}

void command_xdir(CommandProcessor&, Bdos& bdos, const CommandArgument& argument) {
    Console& console = bdos.console;
    Drives& drives = bdos.drives;
    std::string path = host_path(argument);
    if (CpmDisk* disk = image_disk(drives, drives.current); path.empty() && disk != nullptr) {
        list_image(console, *disk);
        return;
    }
    console_text(console, "List of directory " + (path.empty() ? drives.drive[drives.current].path : path));
    console_line_end(console);
    std::vector<HostDirEntry> entries;
    HostDirectory directory;
    bool opened =
        host_directory_open(current_drive_directory(drives), path.empty() ? "." : path.c_str(), &directory);
    bool listed = opened && host_list_directory(directory, "*", &entries);
    if (opened) host_directory_close(&directory);
    if (!listed) {
        out_line("Error opening selected directory!\n");
        return;
    }
    for (const HostDirEntry& entry : entries) {
        print_entry(console, entry);
        check_for_break(console);
    }
}

void command_xtype(CommandProcessor&, Bdos& bdos, const CommandArgument& argument) {
    Console& console = bdos.console;
    std::string path = host_path(argument);
    if (path.empty()) {
        out_line("Wrong command syntax!\n");
        return;
    }
    TextFileError error = TextFileError::none;
    // Closed also when a break restarts the system in the middle of the text.
    std::unique_ptr<TextFile, void (*)(TextFile*)> file(
        text_file_open_in(current_drive_directory(bdos.drives), path.c_str(), &error), text_file_close);
    if (file == nullptr) {
        std::string message = error == TextFileError::not_regular   ? NOT_A_REGULAR_FILE
                              : error == TextFileError::would_block ? FILE_WOULD_WAIT
                                                                    : FILE_NOT_FOUND;
        out_line((message + "\n").c_str());
        return;
    }
    // A line of the host file ends on the console as the command processor's
    // own lines do, with CR LF, whatever the host file's line ends.
    int count = 0;
    for (int c = text_file_get(file.get()); c >= 0; c = text_file_get(file.get())) {
        if (c == '\n') {
            console_line_end(console);
        } else {
            console_out(console, uint8_t(c));
        }
        if (++count % BREAK_CHECK_BYTES == 0) check_for_break(console);
    }
}
