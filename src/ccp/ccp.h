// The command processor: its prompt loop, the built-in commands and the start
// of a program.
#pragma once
#include <cstdint>
#include <string>

#include "bdos/bdos.h"
#include "host/text_file.h"

// Command lines skip characters 0x01 to 0x20: blanks and control characters.
inline bool is_blank_or_control(char c) { return c >= 0x01 && c <= 0x20; }

constexpr int FCB_COMPACT = 1;
constexpr int FCB_DRIVE = 2;

// Where the command line of the current pass came from.
enum class LineSource { keyboard, script, batch, shell };

// The command processor's state that outlives its activations. The start-up
// owns it and passes it to the boot loops, the prompt loop and the commands.
struct CommandProcessor {
    // The command script outlives the activations, so that after a program
    // started from the script the script goes on with its next line. While it
    // is open, autoexec_path points at script_path; the start-up sets
    // autoexec_path again at every full restart, and a value other than
    // script_path therefore means "start the script from its first line".
    const char* autoexec_path = nullptr;  // the script still to run, or null
    TextFile* script = nullptr;
    std::string script_path;
    // The command given on cpmhost's own command line: it runs once, after the
    // script, and when it and any batch it started are done the run is over.
    std::string shell_command;
    bool shell_command_given = false;
    bool shell_command_taken = false;
    LineSource line_source = LineSource::keyboard;

    // Closes the script and forgets everything.
    void reset() {
        text_file_close(script);
        *this = CommandProcessor{};
    }
};

// The sign-on and the boot image, then the command processor, started again
// after every warm boot, until "exit" or the end of the keyboard input throws
// ProcessExit.
[[noreturn]] void cold_boot(CommandProcessor& ccp, Bdos& bdos);
[[noreturn]] void warm_boot(CommandProcessor& ccp, Bdos& bdos);
// One activation of the command processor, after a warm boot (write_vectors:
// the vectors written again) or after a jump to its entry in memory. Returns
// how the next one starts: true after a warm boot, false after such a jump.
bool ccp_activation(CommandProcessor& ccp, Bdos& bdos, bool write_vectors);
[[noreturn]] void ccp_loop(CommandProcessor& ccp, Bdos& bdos);

LineSource command_line_source(const CommandProcessor& ccp);

// The longest command line: what the line editor may take, and what the
// command given to cpmhost may hold.
constexpr uint8_t COMMAND_LINE_MAX = 127;
// The command line given to cpmhost itself: it runs once, after the command
// script, as if typed at the prompt; when it and any batch it started have
// ended and the next line would be typed, the process ends.
void ccp_set_shell_command(CommandProcessor& ccp, bool given, const std::string& line);
// After a full restart: true when the command script starts again from its
// first line (the restart was typed), false when it goes on with its next
// line (the script, a batch or the command asked for the restart).
bool ccp_restart_rewinds_script(const CommandProcessor& ccp);
// The command processor's drive and user at 0x0004 take the BDOS's, after a
// drive change or "user" at the prompt.
void note_drive_user(Drives& drives);
// The position in command_table of the command word that `text` starts with, or -1.
int find_command(const char* text);
void print_fcb_name(Bdos& bdos, uint16_t address, int flags);
void load_program(Bdos& bdos, const char* rest);
// Opens the file the default FCB names for reading from its start: open
// leaves the current record as the FCB had it, so it is set to 0 first, as
// CP/M's command processor does. The open's result.
uint16_t open_default_fcb(Bdos& bdos);
[[noreturn]] void start_program(Bdos& bdos, const char* rest);
