// Disk images made for a test by cpmtools (mkfs.cpm, cpmcp), mounted as a
// CP/M file system and read back by cpmtools (cpmls, cpmcp, fsck.cpm).
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "bdos/cpm_disk.h"
#include "cpmtools.h"
#include "bdos/disk_format.h"
#include "bdos/fcb.h"
#include "bdos/image_files.h"
#include "bdos/fcb_name.h"

namespace image_test {

namespace fs = std::filesystem;
using namespace cpmtools_test;

// Where two byte strings first differ, for a failure message that does not
// print megabytes.
inline std::string first_difference(const std::string& a, const std::string& b) {
    if (a == b) return "equal";
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at byte " + std::to_string(i) + " (record " + std::to_string(i / 128) + ")";
}
#define EXPECT_SAME_BYTES(a, b) EXPECT_EQ(first_difference((a), (b)), "equal")

// n bytes in which every record differs from every other.
inline std::string pattern_bytes(size_t n, unsigned step = 1) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = char((i / 128 * 7 + i * step + i / 32768) & 0xFF);
    return bytes;
}

// A fresh FCB for a name as the command processor parses it.
struct TestFcb {
    uint8_t bytes[FCB_SIZE] = {};
    explicit TestFcb(const char* name) {
        uint8_t parsed[16] = {};
        parse_fcb_name(parsed, name);
        std::memcpy(bytes, parsed, 12);
    }
    uint8_t& operator[](int i) { return bytes[i]; }
    operator uint8_t*() { return bytes; }
    void set_random(uint32_t record) {
        bytes[FCB_R0] = uint8_t(record);
        bytes[FCB_R1] = uint8_t(record >> 8);
        bytes[FCB_R2] = uint8_t(record >> 16);
    }
    uint32_t random() const { return bytes[FCB_R0] | bytes[FCB_R1] << 8 | bytes[FCB_R2] << 16; }
};

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cpmhost_image_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        cpm_disk_unmount(&disk_);
        fs::remove_all(root_);
    }

    std::string path(const std::string& name) const { return root_ + "/" + name; }

    // An empty image of the format, made by mkfs.cpm.
    std::string make_image(const std::string& format, const std::string& name = "disk.img") {
        std::string image = path(name);
        Shell made = shell("mkfs.cpm -f " + format + " " + image);
        EXPECT_EQ(made.status, 0) << made.output;
        return image;
    }

    // Puts host bytes on the image as user:NAME with cpmcp.
    void put(const std::string& format, const std::string& image, const std::string& cpm_name,
             const std::string& bytes) {
        std::string source = path("put.tmp");
        write_file(source, bytes);
        Shell copied = shell("cpmcp -f " + format + " " + image + " " + source + " " + cpm_name);
        ASSERT_EQ(copied.status, 0) << copied.output;
    }

    // The bytes cpmcp gets out of the image for user:NAME.
    std::string get(const std::string& format, const std::string& image, const std::string& cpm_name) {
        std::string target = path("get.tmp");
        fs::remove(target);
        Shell copied = shell("cpmcp -f " + format + " " + image + " " + cpm_name + " " + target);
        EXPECT_EQ(copied.status, 0) << copied.output;
        return read_file(target);
    }

    // fsck.cpm's verdict, its output when it found anything wrong.
    void expect_clean(const std::string& format, const std::string& image) {
        EXPECT_EQ(fsck_problems(format, image), "");
    }

    void mount(const std::string& format, const std::string& image, bool read_only = false) {
        DiskFormat f;
        std::string error;
        ASSERT_TRUE(disk_format_find(format, DISKDEFS_PATH, &f, &error)) << error;
        ASSERT_TRUE(cpm_disk_mount(image, f, read_only, &disk_, &error)) << error;
    }

    // Writes the bytes (a whole number of records) as a new file, sequentially.
    void write_new(const char* name, const std::string& bytes, uint8_t user = 0) {
        TestFcb fcb(name);
        ASSERT_LE(image_make(disk_, fcb, user), 3);
        for (size_t at = 0; at < bytes.size(); at += CPM_RECORD) {
            uint8_t record[CPM_RECORD];
            std::memcpy(record, bytes.data() + at, CPM_RECORD);
            ASSERT_EQ(image_write_sequential(disk_, fcb, user, record), 0) << "record " << at / CPM_RECORD;
        }
        ASSERT_LE(image_close(disk_, fcb, user), 3);
    }

    // Every record of the file, read sequentially from its open.
    std::string read_all(const char* name, uint8_t user = 0) {
        TestFcb fcb(name);
        std::string bytes;
        if (image_open(disk_, fcb, user) > 3) return "(not found)";
        uint8_t record[CPM_RECORD];
        while (image_read_sequential(disk_, fcb, user, record) == 0) {
            bytes.append(reinterpret_cast<char*>(record), CPM_RECORD);
        }
        return bytes;
    }

    std::string root_;
    CpmDisk disk_;
};

}  // namespace image_test
