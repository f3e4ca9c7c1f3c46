// File functions on a drive whose directory cannot be entered: each is
// refused, and none of them touches the current drive's files instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bdos/file_fixture.h"

namespace files_test {
namespace {

constexpr uint16_t FCB_AT = 0x0200;

// Every file call through an FCB of the given drive letter gives 0xFF, the
// current drive stays A: and drive A's one file X.TXT (in drive_a) is untouched.
void expect_every_file_call_refused(Bdos& bdos, char drive, const std::string& drive_a) {
    uint8_t* ram = bdos.machine.ram;
    struct Case {
        uint8_t function;
        const char* name;
        const char* new_name;  // for rename
    };
    const Case cases[] = {
        {15, "X.TXT", nullptr}, {17, "*.*", nullptr},   {19, "X.TXT", nullptr}, {22, "NEW.TXT", nullptr},
        {23, "X.TXT", "Y.TXT"}, {30, "X.TXT", nullptr}, {35, "X.TXT", nullptr},
    };
    streams_capture_start();
    for (const Case& c : cases) {
        set_fcb(ram, FCB_AT, c.name);
        ram[FCB_AT] = uint8_t(drive - 'A' + 1);
        if (c.new_name != nullptr) set_fcb(ram, FCB_AT + 16, c.new_name);
        if (c.function == 30) ram[FCB_AT + 9] |= 0x80;  // read-only
        EXPECT_EQ(bdos_call(bdos, c.function, FCB_AT) & 0xFF, 0xFF) << drive << ": " << int(c.function);
        EXPECT_EQ(bdos.drives.current, 0) << int(c.function);
    }
    streams_capture_stop();
    EXPECT_EQ(read_host_file(drive_a + "/X.TXT"), "drive A's own file");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(drive_a)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"X.TXT"});
    EXPECT_TRUE((fs::status(drive_a + "/X.TXT").permissions() & fs::perms::owner_write) != fs::perms::none);
    std::string here;
    host_get_current_directory(&here);
    EXPECT_EQ(here, drive_a);
}

TEST_F(FileTest, ADriveWhoseDirectoryIsGoneRefusesEveryFileCall) {
    write_host_file(path("X.TXT"), "drive A's own file");
    fs::remove(drive_dir(2));
    expect_every_file_call_refused(bdos, 'C', drive_dir(0));
}

// A copier told to copy to E: must not delete and remake the source files
// on the current drive: the drives above D: do not exist.
TEST_F(FileTest, DrivesAboveDRefuseEveryFileCall) {
    write_host_file(path("X.TXT"), "drive A's own file");
    for (char drive : {'E', 'P'}) expect_every_file_call_refused(bdos, drive, drive_dir(0));
}

}  // namespace
}  // namespace files_test
