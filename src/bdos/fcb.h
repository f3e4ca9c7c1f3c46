// The CP/M 2.2 file control block in emulated memory, and the record
// arithmetic the file functions share.
#pragma once
#include <array>
#include <cstdint>

#include "machine/machine.h"

struct Drives;

// Field offsets of the 36-byte FCB.
constexpr uint16_t FCB_DR = 0;    // 0 current drive, 1 to 16 A: to P:
constexpr uint16_t FCB_NAME = 1;  // f1 to f8, space-padded
constexpr uint16_t FCB_TYPE = 9;  // t1 to t3; bit 7 of each is an attribute
constexpr uint16_t FCB_EX = 12;   // extent, low 5 bits
constexpr uint16_t FCB_S1 = 13;
constexpr uint16_t FCB_S2 = 14;     // module: bits 0 to 5 extend the record number
constexpr uint16_t FCB_RC = 15;     // record count of the current extent
constexpr uint16_t FCB_D0 = 16;     // d0 to d15: block numbers on a disk; the program's business here
constexpr uint16_t FCB_CR = 32;     // current record within the extent
constexpr uint16_t FCB_R0 = 33;     // random record, low byte
constexpr uint16_t FCB_R1 = 34;     // random record, high byte
constexpr uint16_t FCB_R2 = 35;     // random record overflow: records from 65536 on
constexpr int FCB_NAME_BYTES = 11;  // f1 to t3
constexpr int FCB_SIZE = 36;
constexpr uint8_t ATTRIBUTE_BIT = 0x80;  // bit 7 of a name or type byte: an attribute, not a letter

constexpr uint8_t S2_OPENED = 0x80;  // set by open
constexpr uint16_t RECORD_SIZE = 128;
// A CP/M 2.2 file holds records 0 to 65535: 8 MB.
constexpr uint32_t RECORD_LIMIT = 65536;
constexpr uint8_t DRIVE_ANY = '?';  // the current drive, for search first

// An FCB in a machine's memory, addressed by its first byte. The program owns
// the memory, so the FCB may sit anywhere: every field access wraps at 0x10000.
struct Fcb {
    uint8_t* ram;
    uint16_t address;
    uint8_t& operator[](uint16_t offset) const { return ram[uint16_t(address + offset)]; }
};

// The file an FCB names: its drive (the current one for 0) and its 11 name
// bytes with bit 7 cleared and in upper case, as open finds them.
struct FileKey {
    uint8_t drive = 0;
    std::array<uint8_t, FCB_NAME_BYTES> name{};
    bool operator==(const FileKey&) const = default;
    auto operator<=>(const FileKey&) const = default;
};
FileKey fcb_file_key(Drives& drives, Fcb fcb);

// The host name of the FCB's file (at most 12 characters and a NUL); bit 7 of
// every name byte is cleared first. Returns the buffer.
char* fcb_host_name(char* buffer, Fcb fcb);
// The same, and false when a NUL among the copied bytes would cut the name
// short: such a name must reach no host file.
bool fcb_host_name_whole(char* buffer, Fcb fcb);
constexpr int HOST_NAME_SIZE = 13;

// A host name of CP/M's 8.3 form: at most 8 name characters, at most one
// '.', then 1 to 3 type characters, only characters a CP/M name may hold.
// The host keeps no short names, so only such names are shown to a CP/M
// program, and only such names are made by one.
bool is_cpm_host_name(const char* name);

// True when the FCB's name bytes (bit 7 cleared) say what a host name can say
// without change: in the name and in the type, no character after a blank
// and only characters a CP/M name may hold, and with wildcards also '?'.
// "A B     TXT" is not sound: its host form "A.TXT" would name another file.
bool fcb_name_is_sound(Fcb fcb, bool wildcards);

// The record the FCB addresses; RECORD_LIMIT and above lie past the largest file.
uint32_t fcb_record_number(uint8_t s2, uint8_t ex, uint8_t cr);
uint32_t fcb_record_offset(uint8_t s2, uint8_t ex, uint8_t cr);
inline uint32_t fcb_record(Fcb fcb) { return fcb_record_number(fcb[FCB_S2], fcb[FCB_EX], fcb[FCB_CR]); }
inline uint32_t fcb_offset(Fcb fcb) { return fcb_record_offset(fcb[FCB_S2], fcb[FCB_EX], fcb[FCB_CR]); }

// The directory of the FCB's drive in the current user's area, its listing
// up to date: the current drive for a drive byte of 0 (and of '?' with
// any_is_current, which takes user 0's). Null when the drive does not exist,
// its directory cannot be opened, or the area has no directory (made first
// with make_area): the call is then refused, or it would work in another
// drive's directory. No drive is selected for it: the current drive stays as
// it is.
struct ListedDirectory;
ListedDirectory* fcb_directory(Drives& drives, Fcb fcb, bool any_is_current, bool make_area = false);

// Records of a host file of `file_size` bytes from the start of the FCB's
// current extent, at most 128. A partly filled last record counts: it is a
// record a read delivers.
uint8_t extent_record_count(Fcb fcb, uint64_t file_size);

// After a transferred record: cr + 1, with the extent and module change, and
// the new extent's record count from file_size. After record 65535 the FCB
// addresses record 65536, where sequential transfers stop.
void sequential_advance(Fcb fcb, uint64_t file_size);

// Points cr, ex and s2 at the random record r0 + 256 * r1 (r2 must be 0);
// returns its offset.
uint32_t position_from_random_record(Fcb fcb);
// r0, r1 and r2 as one number: 0 to 0xFFFFFF.
uint32_t fcb_random_record(Fcb fcb);
void fcb_set_random_record(Fcb fcb, uint32_t record);
