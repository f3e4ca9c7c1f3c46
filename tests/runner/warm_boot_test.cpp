// A warm boot lets go of what the program before it left bound.
#include "bdos/file_fixture.h"
#include "runner/boot.h"

namespace files_test {
namespace {

// A warm boot releases the files and searches a program left bound.
TEST_F(FileTest, WarmBootReleasesWhatAProgramLeftBound) {
    write_host_file(path("LEFT.TXT"), std::string(128, 'x'));
    set_fcb(FCB_AT, "LEFT.TXT");
    ASSERT_EQ(bdos_call(bdos, 15, FCB_AT), 0);
    set_fcb(OTHER_FCB, "*.*");
    ASSERT_EQ(bdos_call(bdos, 17, OTHER_FCB), 0);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 2u);
    prepare_warm_boot(bdos.drives);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
    // The FCBs left in memory reach nothing until a program opens them again.
    EXPECT_EQ(bdos_call(bdos, 20, FCB_AT), 1);
    EXPECT_EQ(bdos_call(bdos, 18, OTHER_FCB), 0xFF);
    EXPECT_EQ(host_objects_count(bdos.drives.host_objects), 0u);
}

}  // namespace
}  // namespace files_test
