// The execution loop of a program in memory.
#pragma once

struct Bdos;

// Runs the program at 0x0100 until a restart point ends it: a warm boot
// (BDOS function 0, BIOS WBOOT, an illegal call) or a full restart (the break).
[[noreturn]] void run_program(Bdos& bdos);
