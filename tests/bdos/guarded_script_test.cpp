// The command script in use is out of the programs' reach: no search shows
// it, and open, make, delete, rename and set attributes refuse it, by its
// name in any case and through any link to it.
#include <unistd.h>

#include "bdos/file_fixture.h"
#include "host/guarded_file.h"

namespace files_test {
namespace {

const std::string SCRIPT = "dir\n";

class GuardedScriptTest : public FileTest {
protected:
    void TearDown() override {
        host_guard_file(nullptr);
        FileTest::TearDown();
    }
    // Every BDOS file function on the name: what each returns.
    std::vector<uint16_t> try_everything(const char* name) {
        std::vector<uint16_t> results;
        set_fcb(FCB_AT, name);
        ram[FCB_AT + FCB_EX] = '?';  // every entry, as a status tool searches
        results.push_back(bdos_call(bdos, 17, FCB_AT));
        set_fcb(FCB_AT, name);
        results.push_back(bdos_call(bdos, 15, FCB_AT));
        set_fcb(FCB_AT, name);
        ram[FCB_AT + FCB_TYPE] |= 0x80;
        results.push_back(bdos_call(bdos, 30, FCB_AT));
        set_fcb(FCB_AT, name);
        set_fcb(FCB_AT + 16, "NEWNAME.TXT");
        results.push_back(bdos_call(bdos, 23, FCB_AT));
        set_fcb(FCB_AT, "OTHER.TXT");
        set_fcb(FCB_AT + 16, name);
        results.push_back(bdos_call(bdos, 23, FCB_AT));
        set_fcb(FCB_AT, name);
        results.push_back(bdos_call(bdos, 19, FCB_AT));
        set_fcb(FCB_AT, name);
        results.push_back(bdos_call(bdos, 22, FCB_AT));
        return results;
    }
};

const std::vector<uint16_t> ALL_REFUSED(7, 0xFF);

TEST_F(GuardedScriptTest, TheScriptByAnyNameOrLinkIsOutOfReach) {
    struct Case {
        const char* name;
        std::string guard;     // the script's path, from drive A:
        std::string on_drive;  // the entry on drive A: that leads to it
        bool hard_link;
    };
    fs::create_directory(root_ + "/scripts");
    const Case cases[] = {
        {"its own name, in another case", "autoexec.cpm", "autoexec.cpm", false},
        {"a symbolic link", "../scripts/run.cpm", "RUN.CPM", false},
        {"a hard link", root_ + "/scripts/run.cpm", "RUN.CPM", true},
    };
    for (const Case& c : cases) {
        std::string script = c.guard[0] == '/' ? c.guard : path(c.guard);
        write_host_file(script, SCRIPT);
        if (c.on_drive != c.guard) {
            if (c.hard_link) {
                ASSERT_EQ(link(script.c_str(), path(c.on_drive).c_str()), 0);
            } else {
                fs::create_symlink(c.guard, path(c.on_drive));
            }
        }
        write_host_file(path("OTHER.TXT"), "other");
        host_guard_file(c.guard.c_str());
        std::string upper = c.on_drive;
        make_upper(upper.data());
        EXPECT_EQ(try_everything(upper.c_str()), ALL_REFUSED) << c.name;
        EXPECT_EQ(read_host_file(script), SCRIPT) << c.name;
        EXPECT_TRUE(fs::exists(path("OTHER.TXT"))) << c.name;
        EXPECT_FALSE(fs::exists(path("NEWNAME.TXT"))) << c.name;
        EXPECT_EQ(fs::status(script).permissions() & fs::perms::owner_write, fs::perms::owner_write)
            << c.name;
        fs::remove(path(c.on_drive));
        fs::remove(script);
        fs::remove(path("OTHER.TXT"));
    }
}

// Before the script exists, its name cannot be made either; every other
// file works as before.
TEST_F(GuardedScriptTest, TheNameIsGuardedBeforeTheScriptExists) {
    host_guard_file("autoexec.cpm");
    set_fcb(FCB_AT, "AUTOEXEC.CPM");
    EXPECT_EQ(bdos_call(bdos, 22, FCB_AT), 0xFF);
    set_fcb(FCB_AT, "AUTOEXEC.TXT");
    EXPECT_EQ(bdos_call(bdos, 22, FCB_AT), 0);
    EXPECT_EQ(bdos_call(bdos, 21, FCB_AT), 0);
    set_fcb(FCB_AT, "AUTOEXEC.TXT");
    set_fcb(FCB_AT + 16, "AUTOEXEC.CPM");
    EXPECT_EQ(bdos_call(bdos, 23, FCB_AT), 0xFF);
    EXPECT_FALSE(fs::exists(path("autoexec.cpm")));
    EXPECT_FALSE(fs::exists(path("AUTOEXEC.CPM")));
    // On another directory the same name is an ordinary file.
    set_fcb(FCB_AT, "B:AUTOEXEC.CPM");
    EXPECT_EQ(bdos_call(bdos, 22, FCB_AT), 0);
    EXPECT_TRUE(fs::exists(path("AUTOEXEC.CPM", 1)));
}

}  // namespace
}  // namespace files_test
