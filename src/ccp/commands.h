// The command processor's own interfaces between its files: the command
// line buffer, the built-in commands and their console output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// The argument of a built-in command: the rest of the line after the command
// word and its blanks, upper-cased, and the same text as it was typed, which
// the host commands use for host paths (host file names keep their case);
// and the upper-cased rest right after the command word, blanks included,
// which is what a program's command tail holds.
struct CommandArgument {
    const char* text;
    const char* as_typed;
    const char* tail;
};

struct CommandProcessor;
struct Bdos;
struct Drives;
using CommandHandler = void (*)(CommandProcessor& ccp, Bdos& bdos, const CommandArgument& argument);

// A built-in command: its word and what runs it. A host command names host
// paths, so no batch line runs it.
struct Command {
    const char* name;
    CommandHandler handler;
    bool host = false;
};
extern const std::span<const Command> command_table;

// Takes one command line from the script or the keyboard into CMD_BUFFER
// (count at 0xFC01, characters from 0xFC02, a NUL after them) and starts a
// new console line. Returns the count.
int read_command_line(CommandProcessor& ccp, Bdos& bdos);

// Why a host text file (the command script, "xtype") is not shown.
constexpr const char FILE_NOT_FOUND[] = "File not found!";
constexpr const char NOT_A_REGULAR_FILE[] = "Not a regular file!";
constexpr const char FILE_WOULD_WAIT[] = "File cannot be read without waiting!";

// SUBMIT: the next line of the batch in drive A's $$$.SUB, taken into
// CMD_BUFFER (count and characters) and echoed; false when there is none.
bool read_submit_line(Bdos& bdos);
// An error in a command line ends the batch: $$$.SUB is removed.
void cancel_submit(Drives& drives);
// True when $$$.SUB holds a line for the next prompt.
bool submit_waiting(Drives& drives);

// Console output through BDOS function 2.
void ccp_put(Bdos& bdos, uint8_t c);
void ccp_print(Bdos& bdos, const char* text);
// The echo after the prompt of a line the keyboard did not type (from the
// script, a batch or cpmhost's own command line): on the console, as a typed
// line is, so that a log of standard output shows it.
void ccp_echo_line(Bdos& bdos, const char* line, size_t count);

// CP/M commands.
void command_dir(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
void command_type(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
void command_user(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
void command_era(CommandProcessor& ccp, Bdos& bdos, const CommandArgument& argument);
void command_ren(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
void command_save(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
// Host commands.
void command_cd(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
void command_xdir(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
void command_xtype(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
// Controls of the simulator.
void command_help(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
void command_reset(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
void command_tpa(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
void command_bflg(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
void command_exit(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
void command_freq(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
void command_term(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
void command_keys(CommandProcessor&, Bdos& bdos, const CommandArgument& argument);
