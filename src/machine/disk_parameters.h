// The disk every drive shows to programs: a CP/M 2.2 fixed disk of the
// largest size CP/M 2.2 handles, 8 MB, in 2,048 blocks of 4 KB with a
// directory of 1,024 entries. The disk parameter block describes it, the
// allocation vector has a bit for each of its blocks, and the directory
// entries a search delivers number their blocks on it.
#pragma once
#include <cstdint>

constexpr uint32_t DISK_BLOCK_SIZE = 4096;
constexpr uint8_t DISK_BLOCK_SHIFT = 5;           // BSH: a block is 128 << 5 bytes
constexpr uint8_t DISK_BLOCK_MASK = 31;           // BLM: records per block - 1
constexpr uint8_t DISK_EXTENT_MASK = 1;           // EXM: a directory entry holds two 16 KB extents
constexpr uint16_t DISK_BLOCKS = 2048;            // DSM + 1
constexpr uint16_t DISK_DIR_ENTRIES = 1024;       // DRM + 1
constexpr uint16_t DISK_DIR_BLOCKS = 8;           // the directory: 1,024 entries of 32 bytes
constexpr uint16_t DISK_RECORDS_PER_TRACK = 128;  // SPT; no track is reserved

constexpr uint32_t DISK_RECORDS_PER_BLOCK = DISK_BLOCK_MASK + 1;
constexpr uint32_t DISK_RECORDS_PER_EXTENT = 128;
constexpr uint32_t DISK_RECORDS_PER_ENTRY = DISK_RECORDS_PER_EXTENT * (DISK_EXTENT_MASK + 1);
// More than 256 blocks: the sixteen allocation bytes of an entry hold eight
// 16-bit block numbers.
constexpr uint32_t DISK_BLOCKS_PER_ENTRY = 8;
constexpr uint16_t DISK_ALV_SIZE = DISK_BLOCKS / 8;
// AL0 and AL1: one bit for each directory block, from the top bit of AL0.
constexpr uint16_t DISK_DIR_ALLOCATION = uint16_t(0xFFFF << (16 - DISK_DIR_BLOCKS));

static_assert(DISK_BLOCK_SIZE == 128u << DISK_BLOCK_SHIFT);
static_assert(DISK_RECORDS_PER_ENTRY == DISK_RECORDS_PER_BLOCK * DISK_BLOCKS_PER_ENTRY);
static_assert(uint32_t(DISK_DIR_BLOCKS) * DISK_BLOCK_SIZE == uint32_t(DISK_DIR_ENTRIES) * 32);
// 8 MB: as many bytes as the 65,536 records of the largest file.
static_assert(uint32_t(DISK_BLOCKS) * DISK_BLOCK_SIZE == 65536u * 128u);
