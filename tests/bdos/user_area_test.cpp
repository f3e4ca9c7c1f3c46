// User areas through the BDOS: function 32 keeps five bits of the number;
// users 1 to 15 work in the drive's subdirectory of that number, users 16 to
// 31 have no area and every file call there is refused.
#include "bdos/file_fixture.h"

namespace files_test {
namespace {

TEST_F(FileTest, TheUserNumberChoosesTheAreaAFileCallWorksIn) {
    // clang-format off
    const struct {
        uint16_t e;          // function 32's E
        uint8_t user;        // what function 32 with 0xFF then reports
        const char* host;    // where make puts the file, or null when refused
    } cases[] = {
        {0x00, 0, "NEW.DAT"},
        {0x01, 1, "1/NEW.DAT"},
        {0x21, 1, "1/NEW.DAT"},    // five bits kept: 0x21 is user 1
        {0x0F, 15, "15/NEW.DAT"},
        {0x10, 16, nullptr},
        {0x3F, 31, nullptr},       // 0x3F keeps 0x1F
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.e);
        EXPECT_EQ(bdos_call(bdos, 32, c.e), 0);
        EXPECT_EQ(bdos_call(bdos, 32, 0xFF), c.user);
        set_fcb(FCB_AT, "NEW.DAT");
        uint16_t made = bdos_call(bdos, 22, FCB_AT) & 0xFF;
        if (c.host == nullptr) {
            EXPECT_EQ(made, 0xFF);
            EXPECT_EQ(bdos_call(bdos, 17, FCB_AT) & 0xFF, 0xFF) << "no area to search";
            continue;
        }
        EXPECT_EQ(made, 0);
        EXPECT_EQ(bdos_call(bdos, 16, FCB_AT) & 0xFF, 0);
        EXPECT_TRUE(fs::exists(path(c.host))) << c.host;
        set_fcb(FCB_AT, "NEW.DAT");
        EXPECT_EQ(bdos_call(bdos, 15, FCB_AT) & 0xFF, 0);
        EXPECT_EQ(bdos_call(bdos, 16, FCB_AT) & 0xFF, 0);
        EXPECT_EQ(bdos_call(bdos, 19, FCB_AT) & 0xFF, 0);
        EXPECT_FALSE(fs::exists(path(c.host))) << c.host;
    }
}

TEST_F(FileTest, AnAreaWithoutADirectoryHasNoFilesAndStaysUnmade) {
    write_host_file(path("ZERO.TXT"), "zero");
    bdos_call(bdos, 32, 7);
    set_fcb(FCB_AT, "ZERO.TXT");
    EXPECT_EQ(bdos_call(bdos, 15, FCB_AT) & 0xFF, 0xFF);
    EXPECT_EQ(bdos_call(bdos, 17, FCB_AT) & 0xFF, 0xFF);
    EXPECT_EQ(bdos_call(bdos, 19, FCB_AT) & 0xFF, 0xFF);
    EXPECT_FALSE(fs::exists(path("7"))) << "only a file written there makes the area";
    EXPECT_TRUE(fs::exists(path("ZERO.TXT")));
}

}  // namespace
}  // namespace files_test
