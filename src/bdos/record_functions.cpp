// Functions 20, 21, 33 to 36 and 40: 128-byte records between the DMA buffer
// and an open host file, random positioning and the file size.
#include <cstring>
#include <vector>

#include "bdos/bdos.h"
#include "bdos/disk_map.h"
#include "bdos/fcb.h"
#include "bdos/host_objects.h"
#include "bdos/search.h"
#include "host/files.h"
#include "console/ascii.h"
#include "console/streams.h"
#include "machine/machine.h"

namespace {

constexpr uint16_t TRANSFER_DONE = 0;
constexpr uint16_t READ_END_OF_FILE = 1;
constexpr uint16_t WRITE_NO_SPACE = 2;  // no data block: the disk is full
constexpr uint16_t WRITE_NOTHING_WRITTEN = 5;
constexpr uint16_t RANDOM_PAST_LAST_RECORD = 6;  // r2 names a record from 65536 on

void trace_transfer(const Machine& machine, const char* verb, uint16_t de, Fcb fcb, const OpenFile& file,
                    uint32_t offset) {
    if (!machine.bdos_trace) return;
    err_printf("BDOS: %s file %04X (%lX) -> %04X [%02X %02X %02X]:%lX\n", verb, unsigned(de),
               static_cast<unsigned long>(file.position), unsigned(machine.dma_address),
               unsigned(fcb[FCB_S2]), unsigned(fcb[FCB_EX]), unsigned(fcb[FCB_CR]),
               static_cast<unsigned long>(offset));
}

// The FCB's open file, positioned at the record's offset, with the transfer's
// trace line; null when the FCB names no open file. Transfers name their
// offset, so positioning costs nothing and no positioning rule between a
// write and a read applies.
OpenFile* position_file(Drives& drives, const char* verb, uint16_t de, Fcb fcb, uint32_t offset) {
    OpenFile* file = fcb_open_file(drives, de);
    if (file == nullptr) return nullptr;
    file->position = offset;
    trace_transfer(drives.machine, verb, de, fcb, *file, offset);
    return file;
}

// After `moved` bytes went through: the host position and the FCB's advance.
// The file's size counts only for the record count of the next extent, so
// the host is asked for it only when the advance leaves this one (another
// FCB or process may have made the file longer since).
uint16_t advance_after(Fcb fcb, OpenFile* file, long moved) {
    file->position += uint32_t(moved);
    bool leaves_extent = uint32_t(fcb[FCB_CR] + 1) >= DISK_RECORDS_PER_EXTENT;
    sequential_advance(fcb, leaves_extent ? host_file_current_size(file->host) : 0);
    return TRANSFER_DONE;
}

// The DMA buffer may run past 0xFFFF: it wraps, as every emulated address does.
uint16_t read_record(Drives& drives, uint16_t de) {
    Machine& machine = drives.machine;
    uint8_t* ram = machine.ram;
    Fcb fcb{ram, de};
    // Record 65536 and beyond: the largest file ends before it.
    if (fcb_record(fcb) >= RECORD_LIMIT) return READ_END_OF_FILE;
    OpenFile* file = position_file(drives, "read", de, fcb, fcb_offset(fcb));
    if (file == nullptr) return READ_END_OF_FILE;
    uint8_t record[RECORD_SIZE];
    long got = host_file_read_at(file->host, file->position, record, RECORD_SIZE);
    if (got <= 0) return READ_END_OF_FILE;
    for (long i = got; i < RECORD_SIZE; ++i) record[i] = CPM_EOF;  // pads a short last record
    if (machine.dma_address <= 0x10000 - RECORD_SIZE) {
        std::memcpy(&ram[machine.dma_address], record, RECORD_SIZE);
    } else {
        for (uint16_t i = 0; i < RECORD_SIZE; ++i) ram[uint16_t(machine.dma_address + i)] = record[i];
    }
    return advance_after(fcb, file, got);
}

// A record is written whole or not at all. Writing past the end of the host
// file leaves a gap that the host reads as zeros.
uint16_t write_record(Drives& drives, uint16_t de) {
    uint8_t* ram = drives.machine.ram;
    Fcb fcb{ram, de};
    // Record 65536 and beyond: the largest file has no room there.
    if (fcb_record(fcb) >= RECORD_LIMIT) return WRITE_NO_SPACE;
    OpenFile* file = position_file(drives, "write", de, fcb, fcb_offset(fcb));
    if (file == nullptr) return WRITE_NOTHING_WRITTEN;
    uint8_t record[RECORD_SIZE];
    for (uint16_t i = 0; i < RECORD_SIZE; ++i) record[i] = ram[uint16_t(drives.machine.dma_address + i)];
    // The trace line names the record; its bytes are the file's, not the
    // console's, and stay out of the screen and of a log.
    switch (host_file_write_whole(file->host, file->position, record, RECORD_SIZE)) {
    case HostWrite::done: {
        // The extent's record count takes in the record written, as CP/M's
        // does: a program reads its file back up to rc.
        uint8_t written = uint8_t((fcb[FCB_CR] & 0x7F) + 1);
        if (fcb[FCB_RC] < written) fcb[FCB_RC] = written;
        file->written = true;
        return advance_after(fcb, file, RECORD_SIZE);
    }
    case HostWrite::no_space: return WRITE_NO_SPACE;
    case HostWrite::refused: break;
    }
    return WRITE_NOTHING_WRITTEN;
}

// Points the FCB at its random record; false when r2 names a record past the
// largest file, which is then left as it was.
bool seek_random_record(Machine& machine, uint16_t de) {
    Fcb fcb{machine.ram, de};
    uint32_t record = fcb_random_record(fcb);
    if (machine.bdos_trace) err_printf("BDOS: seek file %04X (%04X)\n", unsigned(de), unsigned(record));
    if (record >= RECORD_LIMIT) return false;
    position_from_random_record(fcb);
    return true;
}

}  // namespace

// 20
uint16_t bdos_read_sequential(Bdos& bdos, uint16_t de) { return read_record(bdos.drives, de); }

// 21
uint16_t bdos_write_sequential(Bdos& bdos, uint16_t de) { return write_record(bdos.drives, de); }

// A random transfer leaves the FCB at its record, not past it, as CP/M 2.2's
// does: the next sequential transfer reads or rewrites the same record, and
// set random record (36) gives it back. A program appends to a text file so:
// a random read of the last record, then sequential writes from it.
uint16_t random_transfer(Drives& drives, uint16_t de, uint16_t (*transfer)(Drives&, uint16_t de)) {
    if (!seek_random_record(drives.machine, de)) return RANDOM_PAST_LAST_RECORD;
    uint16_t result = transfer(drives, de);
    Fcb fcb{drives.machine.ram, de};
    position_from_random_record(fcb);
    OpenFile* file = host_objects_file_of(drives.host_objects, de, fcb_file_key(drives, fcb));
    if (file != nullptr) {
        file->position = fcb_offset(fcb);
        // rc is that of the record's extent, as CP/M's opens the extent.
        fcb[FCB_RC] = extent_record_count(fcb, file->host.size);
    }
    return result;
}

// 33
uint16_t bdos_read_random(Bdos& bdos, uint16_t de) { return random_transfer(bdos.drives, de, read_record); }

// 34
uint16_t bdos_write_random(Bdos& bdos, uint16_t de) { return random_transfer(bdos.drives, de, write_record); }

// 40: the bytes between the old end of the file and the record read as
// zeros, which the host guarantees for every write past the end; so this is
// function 34.
uint16_t bdos_write_random_zero_fill(Bdos& bdos, uint16_t de) { return bdos_write_random(bdos, de); }

// 35: found by name, so the FCB need not be open, and without touching the
// FCB's binding or the program's search. A partly filled last record counts;
// a host file of 8 MB or more has the largest size a CP/M file can have.
uint16_t bdos_compute_file_size(Bdos& bdos, uint16_t de) {
    Fcb fcb{bdos.machine.ram, de};
    if (bdos.machine.bdos_trace) err_printf("BDOS: get file size %04X\n", unsigned(de));
    std::vector<FoundFile> files = search_files_on_drive(bdos.drives, de, true);
    if (files.empty()) return 0xFF;
    fcb_set_random_record(fcb, disk_file_records(files[0].facts.size));
    return 0;
}

// 36: the record that cr, ex and s2 address, as on CP/M: after sequential
// transfers the next record, after a random one its own record, and on any
// FCB, open or not. An appending program reads to the end, takes this and
// rewrites the last record from it.
uint16_t bdos_set_random_record(Bdos& bdos, uint16_t de) {
    Fcb fcb{bdos.machine.ram, de};
    if (bdos.machine.bdos_trace) err_printf("BDOS: get random pos %04X\n", unsigned(de));
    fcb_set_random_record(fcb, fcb_record(fcb));
    return 0;
}
