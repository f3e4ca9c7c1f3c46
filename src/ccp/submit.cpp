// SUBMIT: the batch tool leaves the lines of a batch in $$$.SUB on drive A,
// one line to a record and the first line in the last record. At each prompt
// the command processor takes the last record as its command line and
// shortens the file by it, so that the batch goes on after every program and
// ends when the file is empty.
#include <cstring>
#include <string>

#include "bdos/bdos.h"
#include "bdos/disk_map.h"
#include "bdos/drive_directories.h"
#include "bdos/fcb.h"
#include "bdos/image_drives.h"
#include "bdos/image_files.h"
#include "ccp/ccp.h"
#include "ccp/commands.h"
#include "console/ascii.h"
#include "host/file_length.h"
#include "host/files.h"
#include "console/streams.h"
#include "machine/machine.h"

namespace {

constexpr char SUBMIT_FILE[] = "$$$.SUB";  // found in any case
constexpr uint8_t SUBMIT_LINE_MAX = 127;   // the rest of a record after its length byte
constexpr char SUBMIT_STUCK[] = "$$$.SUB cannot be shortened: batch stopped\n";

enum class Taken { none, line, stuck };

// The host name $$$.SUB has on drive A (in whatever case), and the drive's directory.
ListedDirectory* submit_file(Drives& drives, std::string* name) {
    ListedDirectory* directory = drive_directory(drives, 0);
    if (directory == nullptr) return nullptr;
    ListedEntry entry = listing_resolve(directory->listing, SUBMIT_FILE);
    if (entry == directory->listing.names.end()) return nullptr;
    *name = entry->first;
    return directory;
}

// $$$.SUB on drive A, opened; null when there is none.
ListedDirectory* open_submit_file(Drives& drives, std::string* name, HostFile* file) {
    ListedDirectory* directory = submit_file(drives, name);
    return directory != nullptr && directory_open_file(*directory, *name, file) ? directory : nullptr;
}

// On a drive A: that is a disk image, $$$.SUB is the file of that name in
// user 0 of the image.
struct ImageSubmit {
    CpmDisk* disk;  // drive A:'s image
    uint8_t fcb[FCB_SIZE] = {0, '$', '$', '$', ' ', ' ', ' ', ' ', ' ', 'S', 'U', 'B'};

    uint32_t records() {
        if (image_file_size(*disk, fcb, 0) != 0) return 0;
        return uint32_t(fcb[FCB_R0] | fcb[FCB_R1] << 8 | fcb[FCB_R2] << 16);
    }
    bool remove() { return image_delete(*disk, fcb, 0) == 0; }
};

Taken take_last_image_record(ImageSubmit& submit, uint8_t (&record)[RECORD_SIZE]) {
    uint32_t records = submit.records();
    if (records == 0) {
        submit.remove();
        return Taken::none;
    }
    uint32_t last = records - 1;
    submit.fcb[FCB_R0] = uint8_t(last);
    submit.fcb[FCB_R1] = uint8_t(last >> 8);
    submit.fcb[FCB_R2] = uint8_t(last >> 16);
    std::memset(record, 0, sizeof record);
    bool read = image_read_random(*submit.disk, submit.fcb, 0, record) == 0;
    bool shortened =
        read && (records == 1 ? submit.remove() : image_cut_last_record(*submit.disk, submit.fcb, 0) == 0);
    return shortened ? Taken::line : Taken::stuck;
}

// Takes the last record of $$$.SUB on drive A into `record` and shortens the
// file by it, removing it when it is empty.
Taken take_last_record(Drives& drives, uint8_t (&record)[RECORD_SIZE]) {
    ImageSubmit image{image_disk(drives, 0)};
    if (image.disk != nullptr) return take_last_image_record(image, record);
    std::string name;
    HostFile file;
    ListedDirectory* directory = open_submit_file(drives, &name, &file);
    if (directory == nullptr) return Taken::none;
    uint64_t records = disk_file_records(file.size);
    if (records == 0) {
        host_file_close(&file);
        directory_remove_file(*directory, name);
        return Taken::none;
    }
    uint64_t rest = (records - 1) * RECORD_SIZE;
    std::memset(record, 0, sizeof record);
    bool read = host_file_read_at(file, uint32_t(rest), record, sizeof record) > 0;
    // A batch line is taken only once the file no longer holds it, or the
    // same line would run again at every prompt.
    bool shortened = read && (rest == 0 || host_file_set_length(file, rest));
    host_file_close(&file);
    if (shortened && rest == 0) shortened = directory_remove_file(*directory, name);
    return shortened ? Taken::line : Taken::stuck;
}

bool remove_submit_file(Drives& drives) {
    ImageSubmit image{image_disk(drives, 0)};
    if (image.disk != nullptr) return image.remove();
    std::string name;
    ListedDirectory* directory = submit_file(drives, &name);
    return directory != nullptr && directory_remove_file(*directory, name);
}

}  // namespace

bool read_submit_line(Bdos& bdos) {
    uint8_t* ram = bdos.machine.ram;
    Drives& drives = bdos.drives;
    uint8_t record[RECORD_SIZE];
    Taken taken = take_last_record(drives, record);
    if (taken == Taken::stuck) {
        err_printf("%s", SUBMIT_STUCK);
        note_failure(bdos.machine, EXIT_BATCH_ENDED);
    }
    if (taken != Taken::line) return false;

    uint8_t count = record[0] > SUBMIT_LINE_MAX ? SUBMIT_LINE_MAX : record[0];
    std::memcpy(&ram[CMD_BUFFER + 2], &record[1], count);
    ram[CMD_BUFFER + 1] = count;
    ccp_echo_line(bdos, reinterpret_cast<const char*>(&record[1]), count);
    // Ctrl-C typed ahead of the line ends the batch; any other key stays for
    // whoever reads the console next.
    if (typed_ahead_check(bdos) != 0 && bdos.lookahead_key == CTRL_C) {
        bdos.lookahead_key = 0;
        remove_submit_file(drives);
        ram[CMD_BUFFER + 1] = 0;
    }
    return true;
}

void cancel_submit(Drives& drives) {
    if (remove_submit_file(drives)) note_failure(drives.machine, EXIT_BATCH_ENDED);
}

bool submit_waiting(Drives& drives) {
    ImageSubmit image{image_disk(drives, 0)};
    if (image.disk != nullptr) return image.records() > 0;
    std::string name;
    HostFile file;
    if (open_submit_file(drives, &name, &file) == nullptr) return false;
    host_file_close(&file);
    return file.size > 0;
}
