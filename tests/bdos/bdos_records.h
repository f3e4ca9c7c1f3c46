// What a test of the BDOS, or of a layer above it, works on: a fresh machine,
// its console and the BDOS that serves them, with the machine's memory and
// registers by their short names.
#pragma once
#include <cstdint>

#include "bdos/bdos.h"
#include "console/console.h"
#include "machine/machine.h"

struct BdosRecords {
    Machine machine;
    Console console{machine};
    Bdos bdos{machine, console};
    uint8_t* ram = machine.ram;
    CpuState& cpu = machine.cpu;
};
