#include "startup/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "host/key_map.h"
#include "console/streams.h"
#include "host/terminal.h"
#include "console/screen.h"

namespace {

struct MainRun {
    int status;
    std::string out;
    std::string err;
};

MainRun run_main(const std::vector<std::string>& arguments, const std::string& keys = "") {
    help_requested = 0;
    autoexec_option = "autoexec.cpm";
    terminal_option = 0;
    keys_option = 0;
    std::vector<const char*> vector{"cpmhost"};
    for (const auto& argument : arguments) vector.push_back(argument.c_str());
    vector.push_back(nullptr);
    host_script_keys(keys);
    streams_capture_start();
    int status = cpmhost_main(int(arguments.size() + 1), vector.data());
    streams_capture_stop();
    return {status, streams_captured_out(), streams_captured_err()};
}

const char USAGE[] =
    "cpmhost, a CP/M 2.2 simulator, version 0.1. Copyright (C) 2026 the cpmhost authors\n"
    "Usage: cpmhost [options]\n"
    "-?, --help\n"
    "\tprint this help\n"
    "-a, --autoexec FILE\n"
    "\tset autoexec file\n"
    "-t ansi/adm3a/kaypro/vt52/pc, --terminal ansi/adm3a/kaypro/vt52/pc\n"
    "\tthe terminal the console acts as (ansi; also CPMHOST_TERMINAL)\n"
    "-k wordstar/vt100/none, --keys wordstar/vt100/none\n"
    "\twhat cursor, editing and function keys give (wordstar; also CPMHOST_KEYS)\n"
    "Environment: CPMHOST_TERMINAL and CPMHOST_KEYS as -t and -k; CPMHOST_PRINTER names the file\n"
    "the printer appends to; CPMHOST_FULL_SPEED=1 starts at full speed (Ctrl-^ switches it).\n";

TEST(Startup, UsageTextForHelpAndForBadArguments) {
    const std::vector<std::vector<std::string>> usage_cases = {
        {"--help"}, {"-?"}, {"stray"}, {"-a"}, {"--autoexec"}, {"-x"}, {"--help", "x"},
        {"-t", "wyse"}, {"--keys"}};
    for (const auto& arguments : usage_cases) {
        MainRun run = run_main(arguments);
        EXPECT_EQ(run.status, 0) << arguments[0];
        EXPECT_EQ(run.out, USAGE) << arguments[0];
        EXPECT_EQ(run.err, "") << arguments[0];  // no message names the wrong argument
    }
}

TEST(Startup, BannerOnTheErrorStreamThenSignOnThenEndOfInput) {
    MainRun run = run_main({"-a", "/nonexistent/script.cpm"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.rfind("cpmhost, a CP/M 2.2 simulator, version 0.1\n", 0), 0u) << run.err;
    EXPECT_EQ(run.out.rfind("\n\f\n64k CP/M vers 2.2\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("1979"), std::string::npos);
    EXPECT_NE(run.out.find("cpmhost: CP/M 2.2 on a simulated Z80, drives on host directories"), std::string::npos);
}

TEST(Startup, TerminalAndKeysFromTheEnvironmentThenTheOptions) {
    struct Case {
        const char* terminal_variable;
        const char* keys_variable;
        std::vector<std::string> arguments;
        const char* terminal;
        const char* keys;
        bool reported;
    };
    const Case cases[] = {
        {nullptr, nullptr, {}, "ansi", "wordstar", false},
        {"kaypro", "VT100", {}, "kaypro", "vt100", false},
        {"kaypro", nullptr, {"-t", "vt52", "--keys=none"}, "vt52", "none", false},
        {nullptr, nullptr, {"--terminal", "pc", "-k", "vt100"}, "pc", "vt100", false},
        {"wyse", "arrows", {}, "ansi", "wordstar", true},  // unknown names are reported and left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        auto set = [](const char* name, const char* value) {
            if (value) {
                setenv(name, value, 1);
            } else {
                unsetenv(name);
            }
        };
        set("CPMHOST_TERMINAL", c.terminal_variable);
        set("CPMHOST_KEYS", c.keys_variable);
        MainRun run = run_main(c.arguments);  // the keyboard input is empty: the run ends at once
        EXPECT_STREQ(terminal_name(console_terminal()), c.terminal);
        EXPECT_STREQ(key_map_name(host_key_map()), c.keys);
        EXPECT_EQ(run.err.find("is not known") != std::string::npos, c.reported) << run.err;
    }
    unsetenv("CPMHOST_TERMINAL");
    unsetenv("CPMHOST_KEYS");
    console_set_terminal(0);
    host_set_key_map(0);
}

}  // namespace
