// The CP/M commands of the command processor, served through the BDOS as a
// program would: "dir", "type", "user", and CP/M 2.2's "era", "ren", "save".
#include <cstring>
#include <vector>

#include "bdos/drive_directories.h"
#include "bdos/search.h"
#include "bdos/bdos.h"
#include "bdos/fcb.h"
#include "bdos/fcb_name.h"
#include "bdos/image_functions.h"
#include "ccp/ccp.h"
#include "ccp/commands.h"
#include "console/ascii.h"
#include "console/console.h"
#include "host/directory.h"
#include "host/files.h"
#include "console/streams.h"
#include "machine/machine.h"

namespace {

constexpr uint8_t SEARCH_FAILED = 0xFF;
constexpr int DIR_LINE_END_COLUMN = 59;  // four entries to a line
constexpr int NAME_AND_TYPE = 11;
constexpr int MAX_SAVE_PAGES = 255;

constexpr char NO_FILE[] = "NO FILE";
constexpr char FILE_EXISTS[] = "FILE EXISTS";
constexpr char NO_SPACE[] = "NO SPACE";
constexpr char FILE_READ_ONLY[] = "FILE R/O";
constexpr char NOT_ERASED[] = "NOT ERASED";
constexpr char ERASE_ALL_QUESTION[] = "ALL (Y/N)?";
const uint8_t TEMPORARY_TYPE[] = {'$', '$', '$'};  // where "save" writes before the file takes its name

uint8_t* default_fcb(Machine& machine) { return &machine.ram[DEFAULT_FCB]; }

const char* skip_blanks(const char* text) {
    while (is_blank_or_control(*text)) ++text;
    return text;
}

// CP/M's answer to a command it cannot make sense of: the word and '?'.
void command_error(Bdos& bdos, const char* word) {
    for (; *word != '\0'; ++word) ccp_put(bdos, uint8_t(*word >= 'a' && *word <= 'z' ? *word - 32 : *word));
    ccp_put(bdos, '?');
    console_new_line(bdos, 0);
    cancel_submit(bdos.drives);
}

// A file a search found: its name and type bytes, and whether it is read-only.
struct SearchedFile {
    uint8_t name[NAME_AND_TYPE];
    bool read_only;
};

// Every file a search for the FCB finds. The search is run to its end, so
// that the BDOS keeps no enumeration for it.
std::vector<SearchedFile> matching_files(Bdos& bdos, uint16_t fcb) {
    std::vector<SearchedFile> files;
    for (uint16_t r = bdos_call(bdos, 17, fcb); r != SEARCH_FAILED; r = bdos_call(bdos, 18, fcb)) {
        const uint8_t* entry = &bdos.machine.ram[uint16_t(DEFAULT_DMA + 32 * (r & 3))];
        SearchedFile file{};
        for (int i = 0; i < NAME_AND_TYPE; ++i) file.name[i] = uint8_t(entry[1 + i] & ~ATTRIBUTE_BIT);
        file.read_only = (entry[FCB_TYPE] & ATTRIBUTE_BIT) != 0;  // t1's bit 7, as in an FCB
        files.push_back(file);
    }
    return files;
}

bool any_read_only(const std::vector<SearchedFile>& files) {
    for (const SearchedFile& file : files) {
        if (file.read_only) return true;
    }
    return false;
}

// Names the file of the default FCB that the command was refused, on a line of its own.
void report_file(Bdos& bdos, const char* what) {
    console_start_line(bdos);
    ccp_print(bdos, what);
    ccp_print(bdos, ": ");
    print_fcb_name(bdos, DEFAULT_FCB, FCB_COMPACT);
}

// Whether the FCB's name is a host entry that is no file CP/M can read: a
// FIFO, a device or a socket, which the BDOS never opens (reading one could
// block for ever).
bool names_special_file(Drives& drives, uint16_t fcb_address) {
    Fcb fcb{drives.machine.ram, fcb_address};
    char name[HOST_NAME_SIZE];
    fcb_host_name(name, fcb);
    ListedDirectory* directory = fcb_directory(drives, fcb, false);
    if (directory == nullptr) return false;
    ListedEntry entry = listing_resolve(directory->listing, name);
    return entry != directory->listing.names.end() && entry->second.kind == HostEntryKind::other;
}

// Whether the drive a command names can be selected; when it cannot, the
// selection has told the user why, once, and the command does nothing.
bool drive_selectable(Bdos& bdos, uint8_t drive_byte) {
    if (drive_byte == 0) return true;
    uint8_t remembered = bdos.drives.current;
    if (bdos_call(bdos, 14, uint16_t(drive_byte - 1)) != 0) return false;
    bdos_call(bdos, 14, remembered);
    return true;
}

int wildcard_count(const uint8_t* fcb) {
    int count = 0;
    for (int i = 1; i <= NAME_AND_TYPE; ++i) count += fcb[i] == '?';
    return count;
}

}  // namespace

void command_dir(CommandProcessor&, Bdos& bdos, const CommandArgument& argument) {
    Drives& drives = bdos.drives;
    uint8_t* fcb = default_fcb(bdos.machine);
    parse_fcb_name(fcb, argument.text);
    if (fcb[1] == ' ' && fcb[9] == ' ') std::memset(&fcb[1], '?', NAME_AND_TYPE);
    uint8_t drive = fcb[0];
    if (!drive_selectable(bdos, drive)) return;

    // The names come from the drive's listing alone: a directory of many
    // files lists as fast as the host lists it, without a look at each file.
    std::vector<FcbName> names;
    if (!image_search_names(drives, DEFAULT_FCB, &names)) search_names_on_drive(drives, DEFAULT_FCB, &names);
    for (const FcbName& name : names) {
        if (bdos.console.column == 0) {
            ccp_put(bdos, uint8_t(drive != 0 ? '@' + drive : 'A' + drives.current));
        }
        ccp_put(bdos, ':');
        ccp_put(bdos, ' ');
        std::memcpy(&bdos.machine.ram[DEFAULT_DMA + 1], name.data(), name.size());
        print_fcb_name(bdos, DEFAULT_DMA, 0);
        ccp_put(bdos, ' ');
        if (bdos.console.column > DIR_LINE_END_COLUMN) console_new_line(bdos, 0);
    }
}

void command_type(CommandProcessor&, Bdos& bdos, const CommandArgument& argument) {
    Machine& machine = bdos.machine;
    uint8_t* ram = machine.ram;
    parse_fcb_name(default_fcb(machine), argument.text);
    if (fcb_name_is_ambiguous(default_fcb(machine)) != 0 || !drive_selectable(bdos, ram[DEFAULT_FCB])) return;
    if ((open_default_fcb(bdos) & 0xFF) > 3) {
        if (names_special_file(bdos.drives, DEFAULT_FCB)) ccp_print(bdos, NOT_A_REGULAR_FILE);
        return;
    }
    bdos_call(bdos, 26, DEFAULT_DMA);
    // The first 0x1A ends the text: what follows it in the file is no text,
    // often the stale rest of an editor's last buffer.
    bool at_end = false;
    while (!at_end && bdos_call(bdos, 20, DEFAULT_FCB) == 0) {
        for (uint16_t i = 0; i < RECORD_SIZE && !at_end; ++i) {
            uint8_t c = ram[DEFAULT_DMA + i];
            at_end = c == CPM_EOF;
            if (!at_end) ccp_put(bdos, c);
        }
    }
    bdos_call(bdos, 16, DEFAULT_FCB);
}

void command_user(CommandProcessor&, Bdos& bdos, const CommandArgument& argument) {
    int32_t user = 0;
    parse_decimal(argument.text, &user);
    err_printf("User: %d\n", user);
    if (uint32_t(user) <= 15) bdos_call(bdos, 32, uint16_t(user));
    note_drive_user(bdos.drives);
}

// ERA afn: erases through the BDOS; all files of a drive only after a "Y".
void command_era(CommandProcessor& ccp, Bdos& bdos, const CommandArgument& argument) {
    uint8_t* fcb = default_fcb(bdos.machine);
    parse_fcb_name(fcb, argument.text);
    if (fcb[1] == ' ' && fcb[9] == ' ') {  // no name at all matches no file
        ccp_print(bdos, NO_FILE);
        return;
    }
    if (!drive_selectable(bdos, fcb[0])) return;
    if (wildcard_count(fcb) == NAME_AND_TYPE) {
        // The answer comes the way commands come: from the script while it runs.
        ccp_print(bdos, ERASE_ALL_QUESTION);
        int count = read_command_line(ccp, bdos);
        uint8_t answer = bdos.machine.ram[CMD_BUFFER + 2];
        if (count != 1 || (answer != 'Y' && answer != 'y')) return;
    }
    // Each file is erased by its own name, so that one refused file (a
    // read-only one) does not keep the others, and each refusal is named.
    std::vector<SearchedFile> files = matching_files(bdos, DEFAULT_FCB);
    if (files.empty()) {
        ccp_print(bdos, NO_FILE);
        return;
    }
    uint8_t drive = fcb[0];
    for (const SearchedFile& file : files) {
        std::memset(fcb, 0, 16);
        fcb[0] = drive;
        std::memcpy(&fcb[1], file.name, NAME_AND_TYPE);
        if ((bdos_call(bdos, 19, DEFAULT_FCB) & 0xFF) == SEARCH_FAILED) {
            report_file(bdos, file.read_only ? FILE_READ_ONLY : NOT_ERASED);
        }
    }
}

// REN NEW=OLD, through BDOS function 23: the new name must be free, the old
// file must exist and be writable.
void command_ren(CommandProcessor&, Bdos& bdos, const CommandArgument& argument) {
    uint8_t new_fcb[16];
    uint8_t* fcb = default_fcb(bdos.machine);
    int n = parse_fcb_name(fcb, argument.text);
    std::memcpy(new_fcb, fcb, sizeof new_fcb);
    const char* rest = skip_blanks(argument.text + n);
    if (fcb_name_is_ambiguous(new_fcb) != 0 || *rest != '=') {
        command_error(bdos, "ren");
        return;
    }
    parse_fcb_name(fcb, rest + 1);
    uint8_t old_drive = fcb[0];
    uint8_t new_drive = new_fcb[0];
    if (fcb_name_is_ambiguous(fcb) != 0 || (old_drive != 0 && new_drive != 0 && old_drive != new_drive)) {
        command_error(bdos, "ren");
        return;
    }
    uint8_t drive = new_drive != 0 ? new_drive : old_drive;
    uint8_t old_fcb[16];
    std::memcpy(old_fcb, fcb, sizeof old_fcb);
    old_fcb[0] = drive;
    new_fcb[0] = drive;
    if (!drive_selectable(bdos, drive)) return;

    std::memcpy(fcb, new_fcb, sizeof new_fcb);
    if (!matching_files(bdos, DEFAULT_FCB).empty()) {
        ccp_print(bdos, FILE_EXISTS);
        return;
    }
    std::memcpy(fcb, old_fcb, sizeof old_fcb);
    std::vector<SearchedFile> files = matching_files(bdos, DEFAULT_FCB);
    if (files.empty()) {
        ccp_print(bdos, NO_FILE);
        return;
    }
    if (any_read_only(files)) {
        ccp_print(bdos, FILE_READ_ONLY);
        return;
    }
    // Function 23 takes the old name in bytes 0 to 15 and the new one in 16 to 31.
    std::memcpy(fcb, old_fcb, sizeof old_fcb);
    std::memcpy(fcb + 16, new_fcb, sizeof new_fcb);
    if ((bdos_call(bdos, 23, DEFAULT_FCB) & 0xFF) == SEARCH_FAILED)
        command_error(bdos, "ren");  // the host refused
}

// SAVE n ufn: writes n pages (256 bytes each) from 0x0100 into the file.
void command_save(CommandProcessor&, Bdos& bdos, const CommandArgument& argument) {
    int32_t pages = 0;
    int consumed = parse_decimal(argument.text, &pages);
    const char* after = argument.text + consumed;
    bool digits = consumed > 0 && after[-1] >= '0' && after[-1] <= '9';
    if (!digits || pages < 0 || pages > MAX_SAVE_PAGES || !(is_blank_or_control(*after) || *after == '\0')) {
        command_error(bdos, "save");
        return;
    }
    uint8_t* fcb = default_fcb(bdos.machine);
    parse_fcb_name(fcb, after);
    if (fcb_name_is_ambiguous(fcb) != 0) {
        command_error(bdos, "save");
        return;
    }
    if (!drive_selectable(bdos, fcb[0])) return;
    // A read-only file is neither replaced nor reported as a full disk.
    if (any_read_only(matching_files(bdos, DEFAULT_FCB))) {
        ccp_print(bdos, FILE_READ_ONLY);
        return;
    }
    // The memory goes into NAME.$$$ first and takes the file's name only once
    // it is whole, so a full disk never costs the file it was to replace.
    uint8_t target[NAME_AND_TYPE + 1];
    std::memcpy(target, fcb, sizeof target);
    bool temporary_itself = std::memcmp(&fcb[9], TEMPORARY_TYPE, 3) == 0;
    std::memcpy(&fcb[9], TEMPORARY_TYPE, 3);
    std::memset(&fcb[12], 0, FCB_SIZE - 12);
    if ((bdos_call(bdos, 22, DEFAULT_FCB) & 0xFF) == SEARCH_FAILED) {
        ccp_print(bdos, NO_SPACE);
        return;
    }
    bool written = true;
    for (int record = 0; record < 2 * pages && written; ++record) {
        bdos_call(bdos, 26, uint16_t(TPA_START + record * RECORD_SIZE));
        written = bdos_call(bdos, 21, DEFAULT_FCB) == 0;
    }
    // Marked as an opened file, so that closing our own new file raises no warning.
    fcb[FCB_S2] |= 0x80;
    bdos_call(bdos, 16, DEFAULT_FCB);
    bdos_call(bdos, 26, DEFAULT_DMA);
    uint8_t temporary[NAME_AND_TYPE + 1];
    std::memcpy(temporary, fcb, sizeof temporary);
    if (written && !temporary_itself) {
        std::memset(fcb, 0, FCB_SIZE);
        std::memcpy(fcb, target, sizeof target);
        bdos_call(bdos, 19, DEFAULT_FCB);  // the old file, when there is one
        // Function 23 takes the old name in bytes 0 to 15 and the new one in 16 to 31.
        std::memset(fcb, 0, FCB_SIZE);
        std::memcpy(fcb, temporary, sizeof temporary);
        std::memcpy(fcb + 16, target, sizeof target);
        written = (bdos_call(bdos, 23, DEFAULT_FCB) & 0xFF) != SEARCH_FAILED;
    }
    if (!written) {
        // What a full disk stopped is no copy of memory: it is removed.
        std::memset(fcb, 0, FCB_SIZE);
        std::memcpy(fcb, temporary, sizeof temporary);
        bdos_call(bdos, 19, DEFAULT_FCB);
        ccp_print(bdos, NO_SPACE);
    }
    std::memset(fcb, 0, FCB_SIZE);
    std::memcpy(fcb, target, sizeof target);
}
