// File functions on a drive whose directory cannot be entered: each is
// refused, and none of them touches the current drive's files instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bdos/file_fixture.h"

namespace files_test {
namespace {

constexpr uint16_t FCB_AT = 0x0200;

TEST_F(FileTest, ADriveWhoseDirectoryIsGoneRefusesEveryFileCall) {
    write_host_file(path("X.TXT"), "drive A's own file");
    fs::remove(drive_dir(2));
    struct Case {
        uint8_t function;
        const char* name;
        const char* new_name;  // for rename
    };
    const Case cases[] = {
        {15, "C:X.TXT", nullptr}, {17, "C:*.*", nullptr},  {19, "C:X.TXT", nullptr},
        {22, "C:NEW.TXT", nullptr}, {23, "C:X.TXT", "Y.TXT"}, {30, "C:X.TXT", nullptr},
    };
    streams_capture_start();
    for (const Case& c : cases) {
        set_fcb(FCB_AT, c.name);
        if (c.new_name != nullptr) set_fcb(FCB_AT + 16, c.new_name);
        if (c.function == 30) ram[FCB_AT + 9] |= 0x80;  // read-only
        EXPECT_EQ(bdos_call(c.function, FCB_AT) & 0xFF, 0xFF) << int(c.function);
        EXPECT_EQ(current_drive(), 0) << int(c.function);
    }
    streams_capture_stop();
    EXPECT_EQ(read_host_file(path("X.TXT")), "drive A's own file");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(drive_dir(0))) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"X.TXT"});
    EXPECT_TRUE((fs::status(path("X.TXT")).permissions() & fs::perms::owner_write) != fs::perms::none);
    std::string here;
    host_get_current_directory(&here);
    EXPECT_EQ(here, drive_dir(0));
}

}  // namespace
}  // namespace files_test
