// SUBMIT: the batch tool leaves the lines of a batch in $$$.SUB on drive A,
// one line to a record and the first line in the last record. At each prompt
// the command processor takes the last record as its command line and
// shortens the file by it, so that the batch goes on after every program and
// ends when the file is empty.
#include <cstring>
#include <string>

#include "bdos/bdos.h"
#include "bdos/disk_map.h"
#include "bdos/fcb.h"
#include "ccp/commands.h"
#include "console/ascii.h"
#include "host/current_directory.h"
#include "host/file_length.h"
#include "host/files.h"
#include "console/streams.h"
#include "machine/machine.h"

namespace {

constexpr char SUBMIT_FILE[] = "$$$.SUB";  // found in any case
constexpr uint8_t SUBMIT_LINE_MAX = 127;   // the rest of a record after its length byte
const char SUBMIT_STUCK[] = "$$$.SUB cannot be shortened: batch stopped\n";

enum class Taken { none, line, stuck };

// Takes the last record of $$$.SUB in the current directory into `record`
// and shortens the file by it, removing it when it is empty.
Taken take_last_record(uint8_t (&record)[RECORD_SIZE]) {
    HostFile file;
    if (!host_file_open(SUBMIT_FILE, &file)) return Taken::none;
    uint64_t size = 0;
    host_file_size(file, &size);
    uint64_t records = disk_file_records(size);
    if (records == 0) {
        host_file_close(&file);
        host_file_remove(SUBMIT_FILE);
        return Taken::none;
    }
    uint64_t rest = (records - 1) * RECORD_SIZE;
    std::memset(record, 0, sizeof record);
    bool read = host_file_read_at(file, uint32_t(rest), record, sizeof record) > 0;
    // A batch line is taken only once the file no longer holds it, or the
    // same line would run again at every prompt.
    bool shortened = read && (rest == 0 || host_file_set_length(file, rest));
    host_file_close(&file);
    if (shortened && rest == 0) shortened = host_file_remove(SUBMIT_FILE);
    return shortened ? Taken::line : Taken::stuck;
}

// Runs `work` with drive A's directory as the current directory.
template <typename Work>
auto in_drive_a_directory(Work work) -> decltype(work()) {
    if (current_drive() == 0) return work();
    std::string here;
    host_get_current_directory(&here);
    if (!host_set_current_directory(drives.drive[0].path.c_str())) return decltype(work()){};
    auto result = work();
    host_set_current_directory(here.c_str());
    return result;
}

bool remove_submit_file() {
    return in_drive_a_directory([] { return host_file_remove(SUBMIT_FILE); });
}

}  // namespace

bool read_submit_line() {
    uint8_t record[RECORD_SIZE];
    Taken taken = in_drive_a_directory([&] { return take_last_record(record); });
    if (taken == Taken::stuck) {
        err_printf("%s", SUBMIT_STUCK);
        note_failure(EXIT_BATCH_ENDED);
    }
    if (taken != Taken::line) return false;

    uint8_t count = record[0] > SUBMIT_LINE_MAX ? SUBMIT_LINE_MAX : record[0];
    std::memcpy(&ram[CMD_BUFFER + 2], &record[1], count);
    ram[CMD_BUFFER + 1] = count;
    for (uint8_t i = 0; i < count; ++i) ccp_put(record[1 + i]);  // the echo after the prompt
    // Ctrl-C typed ahead of the line ends the batch; any other key stays for
    // whoever reads the console next.
    if (typed_ahead_check() != 0 && lookahead_key == CTRL_C) {
        lookahead_key = 0;
        remove_submit_file();
        ram[CMD_BUFFER + 1] = 0;
    }
    return true;
}

void cancel_submit() {
    if (remove_submit_file()) note_failure(EXIT_BATCH_ENDED);
}

bool submit_waiting() {
    return in_drive_a_directory([] {
        HostFile file;
        if (!host_file_open(SUBMIT_FILE, &file)) return false;
        uint64_t size = 0;
        host_file_size(file, &size);
        host_file_close(&file);
        return size > 0;
    });
}
