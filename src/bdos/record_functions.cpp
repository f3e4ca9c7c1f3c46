// Functions 20, 21 and 33 to 36: 128-byte records between the DMA buffer and
// an open host file, random positioning and the file size.
#include "bdos/bdos.h"
#include "bdos/fcb.h"
#include "bdos/host_objects.h"
#include "bdos/search.h"
#include "console/ascii.h"
#include "console/console.h"
#include "host/files.h"
#include "host/streams.h"
#include "machine/machine.h"

namespace {

constexpr uint16_t READ_END_OF_FILE = 1;
constexpr uint16_t WRITE_NOTHING_WRITTEN = 5;

void trace_transfer(const char* verb, uint16_t de, Fcb fcb, const OpenFile& file, uint32_t offset) {
    if (!bdos_trace) return;
    err_printf("BDOS: %s file %04X (%lX) -> %04X [%02X %02X %02X]:%lX\n", verb, unsigned(de),
               static_cast<unsigned long>(file.position), unsigned(dma_address), unsigned(fcb[FCB_S2]),
               unsigned(fcb[FCB_EX]), unsigned(fcb[FCB_CR]), static_cast<unsigned long>(offset));
}

uint64_t size_of(const OpenFile& file) {
    uint64_t size = 0;
    host_file_size(file.host, &size);
    return size;
}

// The FCB's open file, positioned at the record's offset, with the transfer's
// trace line; null when the FCB names no open file. Transfers name their
// offset, so positioning costs nothing and no positioning rule between a
// write and a read applies.
OpenFile* position_file(const char* verb, uint16_t de, Fcb fcb, uint32_t offset) {
    OpenFile* file = host_objects_file(fcb_host_ref(fcb));
    if (file == nullptr) return nullptr;
    file->position = offset;
    trace_transfer(verb, de, fcb, *file, offset);
    return file;
}

// After `moved` bytes went through: the host position and the FCB's advance.
uint16_t advance_after(Fcb fcb, OpenFile* file, long moved) {
    file->position += uint32_t(moved);
    return sequential_advance(fcb, size_of(*file));
}

// The DMA buffer may run past 0xFFFF: it wraps, as every emulated address does.
uint16_t read_record(uint16_t de, uint32_t offset) {
    Fcb fcb{de};
    OpenFile* file = position_file("read", de, fcb, offset);
    if (file == nullptr) return READ_END_OF_FILE;
    uint8_t record[RECORD_SIZE];
    long got = host_file_read_at(file->host, file->position, record, RECORD_SIZE);
    if (got <= 0) return READ_END_OF_FILE;
    for (long i = got; i < RECORD_SIZE; ++i) record[i] = CPM_EOF;  // pads a short last record
    for (uint16_t i = 0; i < RECORD_SIZE; ++i) ram[uint16_t(dma_address + i)] = record[i];
    return advance_after(fcb, file, got);
}

uint16_t write_record(uint16_t de, uint32_t offset) {
    Fcb fcb{de};
    OpenFile* file = position_file("write", de, fcb, offset);
    if (file == nullptr) return WRITE_NOTHING_WRITTEN;
    uint8_t record[RECORD_SIZE];
    for (uint16_t i = 0; i < RECORD_SIZE; ++i) record[i] = ram[uint16_t(dma_address + i)];
    if (bdos_trace) {
        for (uint8_t c : record) console_out(c);
        console_out(LF);
    }
    long put = host_file_write_at(file->host, file->position, record, RECORD_SIZE);
    if (put <= 0) return WRITE_NOTHING_WRITTEN;
    return advance_after(fcb, file, put);
}

uint32_t seek_random_record(uint16_t de) {
    Fcb fcb{de};
    if (bdos_trace) err_printf("BDOS: seek file %04X (%04X)\n", unsigned(de), unsigned(fcb_random_record(fcb)));
    return position_from_random_record(fcb);
}

}  // namespace

// 20
uint16_t bdos_read_sequential(uint16_t de) { return read_record(de, fcb_offset(Fcb{de})); }

// 21
uint16_t bdos_write_sequential(uint16_t de) { return write_record(de, fcb_offset(Fcb{de})); }

// 33: a successful read leaves the FCB at the next record, so sequential
// reading goes on from there.
uint16_t bdos_read_random(uint16_t de) { return read_record(de, seek_random_record(de)); }

// 34
uint16_t bdos_write_random(uint16_t de) { return write_record(de, seek_random_record(de)); }

// 35: found by name, so the FCB need not be open; an open FCB keeps its
// binding, so that open, file size, set random record and write work together.
uint16_t bdos_compute_file_size(uint16_t de) {
    Fcb fcb{de};
    if (bdos_trace) err_printf("BDOS: get file size %04X\n", unsigned(de));
    uint32_t binding = fcb_host_ref(fcb);
    set_dma(DIRBUF_ADDR);
    uint16_t found = bdos_search_first(de);
    set_dma(bdos_dma);
    const HostDirEntry* entry = search_delivered_entry();
    uint32_t size = entry != nullptr ? entry->size_low : 0;
    search_end(de);
    fcb_set_host_ref(fcb, binding);
    if (found == 0xFF) return 0xFF;
    uint16_t records = uint16_t(size / RECORD_SIZE);
    fcb[FCB_R0] = uint8_t(records);
    fcb[FCB_R1] = uint8_t(records >> 8);
    return 0;
}

// 36: the host position, not cr, ex and s2, gives the record.
uint16_t bdos_set_random_record(uint16_t de) {
    Fcb fcb{de};
    if (bdos_trace) err_printf("BDOS: get random pos %04X\n", unsigned(de));
    OpenFile* file = host_objects_file(fcb_host_ref(fcb));
    if (file == nullptr) return 0;
    uint16_t record = uint16_t(int32_t(file->position) >> 7);
    fcb[FCB_R0] = uint8_t(record);
    fcb[FCB_R1] = uint8_t(record >> 8);
    return 0;
}
