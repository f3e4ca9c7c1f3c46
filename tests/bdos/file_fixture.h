// A fresh temporary directory for each file-function test: drive A: (and,
// for drive tests, B: to D:) on directories of their own, every BDOS file
// table emptied, the DMA address at 0x0080.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bdos/bdos.h"
#include "bdos/bdos_records.h"
#include "bdos/fcb.h"
#include "bdos/fcb_name.h"
#include "bdos/host_objects.h"
#include "bdos/search.h"
#include "host/current_directory.h"
#include "console/streams.h"
#include "machine/machine.h"

namespace files_test {

namespace fs = std::filesystem;

constexpr uint16_t FCB_AT = 0x005C;
constexpr uint16_t OTHER_FCB = 0x0200;

inline std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_host_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// n bytes whose value tells their offset apart record by record.
inline std::string pattern_bytes(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = char((i / 128 * 7 + i) & 0xFF);
    return bytes;
}

inline void make_read_only(const std::string& path) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Puts a parsed name into the FCB at `at` (wrapping at 0x10000) and clears
// bytes 12 to 35, as a program preparing a new FCB does.
inline void set_fcb(uint8_t* ram, uint16_t at, const char* text) {
    uint8_t parsed[16];
    parse_fcb_name(parsed, text);
    for (uint16_t i = 0; i < FCB_SIZE; ++i) ram[uint16_t(at + i)] = i < 12 ? parsed[i] : 0;
}

class FileTest : public ::testing::Test, protected BdosRecords {
protected:
    void set_fcb(uint16_t at, const char* text) { files_test::set_fcb(ram, at, text); }

    // Bytes 16 to 19 of the FCB at `at`, the first of its block numbers, as one
    // little-endian number: the program's own business.
    uint32_t fcb_d0_to_d3(uint16_t at) {
        uint32_t value = 0;
        for (uint16_t i = 0; i < 4; ++i) value |= uint32_t(ram[uint16_t(at + FCB_D0 + i)]) << (8 * i);
        return value;
    }
    void set_fcb_d0_to_d3(uint16_t at, uint32_t value) {
        for (uint16_t i = 0; i < 4; ++i) ram[uint16_t(at + FCB_D0 + i)] = uint8_t(value >> (8 * i));
    }

    // The first `count` bytes at the default DMA address, where a read puts its record.
    std::string dma_bytes(size_t count) {
        return std::string(reinterpret_cast<char*>(&ram[DEFAULT_DMA]), count);
    }

    std::string fcb_name_bytes(uint16_t at) {
        std::string bytes;
        for (uint16_t i = 1; i <= 11; ++i) bytes += char(ram[uint16_t(at + i)]);
        return bytes;
    }

    void SetUp() override {
        host_get_current_directory(&saved_cwd_);
        char pattern[] = "/tmp/cpmhost_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // E: to P: exist only when mapped.
        for (int drive = 0; drive < STANDARD_DRIVES; ++drive) {
            fs::create_directory(drive_dir(drive));
            bdos.drives.drive[drive].path = drive_dir(drive);
        }
        ASSERT_TRUE(host_set_current_directory(bdos.drives.drive[0].path.c_str()));
    }
    void TearDown() override {
        streams_capture_stop();
        host_objects_release_all(bdos.drives.host_objects);  // before the directories go
        host_set_current_directory(saved_cwd_.c_str());
        fs::remove_all(root_);
    }

    std::string drive_dir(int drive) const { return root_ + "/" + char('a' + drive); }
    std::string path(const std::string& name, int drive = 0) const { return drive_dir(drive) + "/" + name; }

    std::string saved_cwd_;
    std::string root_;
};

}  // namespace files_test
