// The host commands break off at Ctrl-] as a program does: between the
// entries of a listing and the blocks of a file, however long the whole is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ccp/ccp.h"
#include "ccp/commands.h"
#include "console/console.h"
#include "console/streams.h"
#include "host/terminal.h"
#include "machine/machine.h"

namespace {

namespace fs = std::filesystem;

TEST(HostCommands, CtrlRightBracketBreaksOffXtypeAndXdir) {
    char pattern[] = "/tmp/cpmhost_host_commands_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string root = pattern;
    {
        std::ofstream text(root + "/long.txt", std::ios::binary);
        for (int line = 0; line < 100000; ++line) text << "line " << line << "\n";
    }
    fs::create_directory(root + "/many");
    for (int i = 0; i < 200; ++i) std::ofstream(root + "/many/file" + std::to_string(i));
    struct Case {
        CommandHandler command;
        std::string path;
        const char* last;  // what the whole output ends with
    };
    const Case cases[] = {
        {command_xtype, root + "/long.txt", "line 99999"},
        {command_xdir, root + "/many", "file99"},  // sorted: file99 after file199
    };
    CommandProcessor ccp;
    Machine machine;
    Console console{machine};
    Bdos bdos{machine, console};
    for (const Case& c : cases) {
        host_script_terminal_keys("\x1d");
        CommandArgument argument{c.path.c_str(), c.path.c_str(), c.path.c_str()};
        streams_capture_start();
        EXPECT_THROW(c.command(ccp, bdos, argument), RestartPoint) << c.path;
        streams_capture_stop();
        std::string out = streams_captured_out();
        EXPECT_EQ(out.find(c.last), std::string::npos) << c.path;
        EXPECT_LT(out.size(), 3u * 4096) << c.path;
    }
    host_script_keys("");
    fs::remove_all(root);
}

}  // namespace
