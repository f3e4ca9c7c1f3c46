// The command processor: its prompt loop, the built-in commands and the start
// of a program.
#pragma once
#include <cstdint>

struct CommandEntry {
    const char* name;
    int code;
};
constexpr int COMMAND_COUNT = 17;
extern const CommandEntry command_table[COMMAND_COUNT];

// Command lines skip characters 0x01 to 0x20: blanks and control characters.
inline bool is_blank_or_control(char c) { return c >= 0x01 && c <= 0x20; }

constexpr int FCB_COMPACT = 1;
constexpr int FCB_DRIVE = 2;

// The sign-on and the boot image, then the command processor, started again
// after every warm boot; returns when the process is to end.
void cold_boot();
void warm_boot();
void ccp_loop();
// The command processor's drive and user at 0x0004 take the BDOS's, after a
// drive change or "user" at the prompt.
void note_drive_user();
int find_command(const char* text);
void print_fcb_name(uint16_t address, int flags);
void load_program(const char* rest);
[[noreturn]] void start_program(const char* rest);
