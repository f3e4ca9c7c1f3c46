// The BDOS file functions on a drive that is a disk image: CP/M 2.2's own
// rules on the image's directory. The FCB carries the file's position, as on
// CP/M: open copies the extent's directory entry into it (its block numbers
// in d0 to d15), and a later extent is looked up or made when a transfer
// reaches it.
//
// Every change reaches the image at once: a write puts its record on the disk
// and then its extent's directory entry, so a system that stops at any point
// loses no record a program was told was written, and the image stays clean
// without a close. So the directory, not the FCB, says which blocks hold a
// file: a transfer takes its extent's blocks from the entry, and close
// writes nothing but a lowered record count of the file's last extent. An FCB
// whose bytes 16 to 31 a program changed can reach no other file's blocks,
// and the disk stays sound whatever FCBs it is given.
//
// The FCB and DMA buffer are 36 and 128 bytes of the caller's. Results are
// CP/M 2.2's: 0 to 3 the directory code, 0xFF not found, and for transfers
// 1 end of file or unwritten data (or directory full on a sequential write),
// 2 disk full, 4 an unwritten extent, 5 directory full or nothing written,
// 6 past the end of the largest file.
#pragma once
#include <cstdint>
#include <vector>

#include "bdos/cpm_disk.h"

constexpr uint8_t IMAGE_SEARCH_PATTERN = 15;  // dr to s2 of the FCB

// A search between function 17 and the last function 18.
struct ImageSearch {
    uint8_t pattern[IMAGE_SEARCH_PATTERN] = {};
    uint8_t user = 0;
    bool every_entry = false;  // '?' as the drive byte: every entry, free ones and all users too
    uint32_t next = 0;
    bool active = false;
};

uint8_t image_search_first(CpmDisk& disk, const uint8_t* fcb, uint8_t user, ImageSearch* search,
                           uint8_t* dma);
uint8_t image_search_next(CpmDisk& disk, ImageSearch* search, uint8_t* dma);

uint8_t image_open(CpmDisk& disk, uint8_t* fcb, uint8_t user);                                  // 15
uint8_t image_close(CpmDisk& disk, uint8_t* fcb, uint8_t user);                                 // 16
uint8_t image_delete(CpmDisk& disk, const uint8_t* fcb, uint8_t user);                          // 19
uint8_t image_read_sequential(CpmDisk& disk, uint8_t* fcb, uint8_t user, uint8_t* dma);         // 20
uint8_t image_write_sequential(CpmDisk& disk, uint8_t* fcb, uint8_t user, const uint8_t* dma);  // 21
uint8_t image_make(CpmDisk& disk, uint8_t* fcb, uint8_t user);                                  // 22
uint8_t image_rename(CpmDisk& disk, const uint8_t* fcb, uint8_t user);                          // 23
uint8_t image_set_attributes(CpmDisk& disk, const uint8_t* fcb, uint8_t user);                  // 30
uint8_t image_read_random(CpmDisk& disk, uint8_t* fcb, uint8_t user, uint8_t* dma);             // 33
// 34, and 40 with zero_fill: a block the write takes is cleared first.
uint8_t image_write_random(CpmDisk& disk, uint8_t* fcb, uint8_t user, const uint8_t* dma, bool zero_fill);
// A file of the image as a listing shows it: one for each user area it is in.
struct ImageFile {
    uint8_t user = 0;
    char name[13] = {};  // NAME.TYP
    uint32_t records = 0;
    bool read_only = false, system = false, archive = false;
};
std::vector<ImageFile> image_file_list(CpmDisk& disk);

uint8_t image_file_size(CpmDisk& disk, uint8_t* fcb, uint8_t user);  // 35
// Shortens the file by its last record, as the command processor takes a
// batch line off $$$.SUB: the record count of its last extent goes down, a
// block no record reaches any more is freed, and a later extent left with no
// record loses its entry. 0, or 0xFF when the file is not there, has no
// record, or may not be written.
uint8_t image_cut_last_record(CpmDisk& disk, const uint8_t* fcb, uint8_t user);
void image_set_random_record(uint8_t* fcb);  // 36
