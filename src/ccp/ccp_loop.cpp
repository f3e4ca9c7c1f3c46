// The command processor: the prompt, one command line from the script or the
// keyboard, then a built-in command, a drive change, or a program.
#include <cstring>
#include <span>
#include <string>

#include "bdos/bdos.h"
#include "bdos/fcb_name.h"
#include "ccp/ccp.h"
#include "ccp/commands.h"
#include "console/console.h"
#include "console/streams.h"
#include "host/text_file.h"
#include "machine/machine.h"

namespace {

// In the order "help" lists them. The host commands name host paths.
constexpr Command COMMANDS[] = {
    {"dir", command_dir},           {"era", command_era},     {"ren", command_ren},
    {"type", command_type},         {"save", command_save},   {"user", command_user},
    {"help", command_help},         {"reset", command_reset}, {"xdir", command_xdir, true},
    {"xtype", command_xtype, true}, {"cd", command_cd, true}, {"tpa", command_tpa},
    {"bflg", command_bflg},         {"exit", command_exit},   {"freq", command_freq},
    {"term", command_term},         {"keys", command_keys},
};

}  // namespace

const std::span<const Command> command_table{COMMANDS};

namespace {

constexpr char HOST_COMMAND_IN_BATCH[] = "%s: no host command runs from $$$.SUB; batch stopped\n";
constexpr size_t SCRIPT_LINE_MAX = 125;  // what one script read may take
constexpr char SCRIPT_LINE_CUT[] = "Script line longer than %zu characters: %zu more left out\n";

char* command_text(Machine& machine) { return reinterpret_cast<char*>(&machine.ram[CMD_BUFFER + 2]); }

const char* skip_blanks(const char* text) {
    while (is_blank_or_control(*text)) ++text;
    return text;
}

void close_script(CommandProcessor& ccp) {
    text_file_close(ccp.script);
    ccp.script = nullptr;
    ccp.autoexec_path = nullptr;
}

void open_script(Drives& drives, CommandProcessor& ccp) {
    if (ccp.autoexec_path == nullptr || ccp.autoexec_path == ccp.script_path.c_str()) return;
    if (ccp.script != nullptr) {  // a full restart abandoned the script: from the top again
        text_file_close(ccp.script);
        ccp.script = nullptr;
    }
    if (ccp.autoexec_path[0] == '\0') return;
    TextFileError error = TextFileError::none;
    ccp.script = text_file_open(ccp.autoexec_path, &error);
    if (ccp.script == nullptr) {
        // A missing script is no error: the keyboard gives the commands.
        if (error == TextFileError::directory) err_printf("%s: %s\n", ccp.autoexec_path, FILE_NOT_FOUND);
        if (error == TextFileError::not_regular)
            err_printf("%s: %s\n", ccp.autoexec_path, NOT_A_REGULAR_FILE);
        if (error == TextFileError::would_block) err_printf("%s: %s\n", ccp.autoexec_path, FILE_WOULD_WAIT);
        return;
    }
    ccp.script_path = ccp.autoexec_path;
    ccp.autoexec_path = ccp.script_path.c_str();
    err_printf("Executing %c:%s\n", 'A' + drives.current, ccp.autoexec_path);
}

void take_shell_command(CommandProcessor& ccp, Bdos& bdos) {
    ccp.shell_command_taken = true;
    size_t count = ccp.shell_command.size();
    std::memcpy(command_text(bdos.machine), ccp.shell_command.data(), count);
    bdos.machine.ram[CMD_BUFFER + 1] = uint8_t(count);
    ccp_echo_line(bdos, ccp.shell_command.data(), count);
}

// A run with a command of its own ends when the next line would be typed.
bool shell_run_over(Drives& drives, const CommandProcessor& ccp) {
    return ccp.shell_command_given && ccp.shell_command_taken && ccp.script == nullptr &&
           !submit_waiting(drives);
}

// Returns the number of characters dropped from a line that was too long.
size_t read_script_line(CommandProcessor& ccp, Bdos& bdos) {
    char line[SCRIPT_LINE_MAX + 1];
    text_file_read_line(ccp.script, line, sizeof line);
    size_t count = std::strcspn(line, "\r\n");
    std::memcpy(command_text(bdos.machine), line, count);
    bdos.machine.ram[CMD_BUFFER + 1] = uint8_t(count);
    ccp_echo_line(bdos, line, count);
    // The rest of a long line is no command of its own.
    bool cut = std::strlen(line) == SCRIPT_LINE_MAX && line[SCRIPT_LINE_MAX - 1] != '\n';
    size_t dropped = cut ? text_file_skip_line(ccp.script) : 0;
    if (text_file_at_end(ccp.script)) close_script(ccp);
    return dropped;
}

void write_prompt(Bdos& bdos) {
    uint8_t drive_user = bdos.machine.ram[DRIVE_USER_ADDR];
    uint8_t user = drive_user >> 4;
    ccp_put(bdos, uint8_t('A' + (drive_user & 0x0F)));
    if (drive_user > 0x9F) ccp_put(bdos, uint8_t('0' + user / 10));
    if (drive_user > 0x0F) ccp_put(bdos, uint8_t('0' + user % 10));
    ccp_put(bdos, '>');
}

// A word that is no built-in command: a drive change or a program name.
void run_word(Bdos& bdos, const char* word) {
    Drives& drives = bdos.drives;
    uint8_t* fcb = &bdos.machine.ram[DEFAULT_FCB];
    int n = parse_fcb_name(fcb, word);
    bool name_blank = fcb[1] == ' ';
    bool type_blank = fcb[9] == ' ';
    if (name_blank && type_blank) {
        bdos_call(bdos, 14, uint16_t(fcb[0] - 1));  // no drive gives 0xFFFF: nothing changes
        note_drive_user(drives);
        return;
    }
    if (fcb_name_is_ambiguous(fcb) || !type_blank) {
        print_fcb_name(bdos, DEFAULT_FCB, FCB_DRIVE | FCB_COMPACT);
        ccp_put(bdos, '?');
        console_new_line(bdos, 0);
        note_failure(bdos.machine, EXIT_NOT_LOADED);
        cancel_submit(drives);
        return;
    }
    std::memcpy(&fcb[9], "COM", 3);
    load_program(bdos, word + n);
}

}  // namespace

void ccp_put(Bdos& bdos, uint8_t c) { bdos_call(bdos, 2, c); }

void ccp_set_shell_command(CommandProcessor& ccp, bool given, const std::string& line) {
    ccp.shell_command = line;
    ccp.shell_command_given = given;
    ccp.shell_command_taken = false;
}

LineSource command_line_source(const CommandProcessor& ccp) { return ccp.line_source; }

bool ccp_restart_rewinds_script(const CommandProcessor& ccp) {
    return ccp.line_source == LineSource::keyboard;
}

void ccp_echo_line(Bdos& bdos, const char* line, size_t count) {
    for (size_t i = 0; i < count; ++i) ccp_put(bdos, uint8_t(line[i]));
}

void ccp_print(Bdos& bdos, const char* text) {
    while (*text != '\0') ccp_put(bdos, uint8_t(*text++));
}

int read_command_line(CommandProcessor& ccp, Bdos& bdos) {
    uint8_t* ram = bdos.machine.ram;
    ram[CMD_BUFFER] = COMMAND_LINE_MAX;
    ram[CMD_BUFFER + 1] = 0;
    size_t dropped = 0;
    if (read_submit_line(bdos)) {
        // A batch of SUBMIT goes before the script, the command and the keyboard;
        // a program wrote its lines.
        ccp.line_source = LineSource::batch;
    } else if (ccp.script != nullptr) {
        ccp.line_source = LineSource::script;
        ram[CMD_BUFFER + 2] = 0;
        dropped = read_script_line(ccp, bdos);
    } else if (ccp.shell_command_given && !ccp.shell_command_taken) {
        ccp.line_source = LineSource::shell;
        take_shell_command(ccp, bdos);
    } else {
        ccp.line_source = LineSource::keyboard;
        bdos_call(bdos, 10, CMD_BUFFER);
    }
    console_new_line(bdos, 0);
    if (dropped > 0) err_printf(SCRIPT_LINE_CUT, SCRIPT_LINE_MAX, dropped);
    int count = ram[CMD_BUFFER + 1];
    ram[uint16_t(CMD_BUFFER + 2 + count)] = 0;
    return count;
}

int find_command(const char* text) {
    for (int position = 0; position < int(command_table.size()); ++position) {
        const char* name = command_table[position].name;
        size_t n = std::strlen(name);
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            same = c == name[i];
        }
        if (same && static_cast<int8_t>(text[n]) <= 0x20) return position;
    }
    return -1;
}

void print_fcb_name(Bdos& bdos, uint16_t address, int flags) {
    uint8_t* ram = bdos.machine.ram;
    bool compact = (flags & FCB_COMPACT) != 0;
    uint8_t drive = ram[address];
    if ((flags & FCB_DRIVE) != 0 && drive != 0) {
        ccp_put(bdos, uint8_t('@' + drive));
        ccp_put(bdos, ':');
        if (!compact) ccp_put(bdos, ' ');
    }
    for (int i = 0; i < 11; ++i) {
        uint8_t c = ram[uint16_t(address + 1 + i)];
        if (c == ' ' && compact) {
            if (i >= 8) return;
            i = 7;  // the rest of the name is blank: on to the type
            continue;
        }
        if (i == 8) ccp_put(bdos, compact ? '.' : ' ');
        ccp_put(bdos, c & 0x7F);
    }
}

namespace {

// At every warm boot the command processor takes its drive and user from
// 0x0004, as CP/M's does: a program that selected another drive or user (the
// BDOS's own) leaves the prompt where it was, and one that wrote 0x0004 chooses
// the drive the prompt comes back to, directory and all. A drive that cannot
// be selected leaves the BDOS's.
void take_drive_user(Bdos& bdos) {
    Drives& drives = bdos.drives;
    uint8_t drive_user = bdos.machine.ram[DRIVE_USER_ADDR];
    bdos_call(bdos, 32, uint16_t(drive_user >> 4));
    if (uint8_t(drive_user & 0x0F) != drives.current) bdos_call(bdos, 14, uint16_t(drive_user & 0x0F));
    note_drive_user(drives);
}

}  // namespace

void note_drive_user(Drives& drives) {
    drives.machine.ram[DRIVE_USER_ADDR] = uint8_t(drives.user << 4 | drives.current);
}

void ccp_loop(CommandProcessor& ccp, Bdos& bdos) {
    Machine& machine = bdos.machine;
    Drives& drives = bdos.drives;
    console_restart(bdos.console);  // a program's terminal state ends with it
    take_drive_user(bdos);
    // As CP/M's command processor does at every warm boot: a drive a program
    // write-protected is writable again.
    reset_drive_vectors(drives);
    if (machine.trace_setting > 1) machine.trace_setting = 0;
    open_script(drives, ccp);

    for (;;) {
        console_start_line(bdos);  // after a program's last output too, whatever wrote it
        if (shell_run_over(drives, ccp)) throw ProcessExit{};
        write_prompt(bdos);
        read_command_line(ccp, bdos);

        char* line = command_text(machine);
        char* start = const_cast<char*>(skip_blanks(line));
        if (*start != '\0') {
            // Host paths keep the case they were typed in.
            std::string as_typed(start);
            make_upper(start);
            bdos_call(bdos, 26, DEFAULT_DMA);  // every command starts with the default buffer

            int position = find_command(start);
            if (position >= 0) {
                const Command& command = command_table[position];
                const char* after_word = start + std::strlen(command.name);
                size_t offset = size_t(skip_blanks(after_word) - start);
                CommandArgument argument{start + offset, as_typed.c_str() + offset, after_word};
                if (ccp.line_source == LineSource::batch && command.host) {
                    // A batch line is a program's writing, and a program reaches
                    // no host path: it could otherwise take a drive anywhere.
                    err_printf(HOST_COMMAND_IN_BATCH, command.name);
                    cancel_submit(drives);
                } else {
                    command.handler(ccp, bdos, argument);
                }
            } else {
                run_word(bdos, start);
            }
        }
    }
}
