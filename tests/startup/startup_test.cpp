// The whole program in the process: the usage text, the command from the
// shell, the banner and sign-on, and where the terminal and keys come from.
#include "startup/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "host/key_map.h"
#include "console/streams.h"
#include "host/key_state.h"
#include "machine/machine.h"
#include "host/terminal.h"
#include "console/screen.h"

namespace {

struct MainRun {
    int status;
    std::string out;
    std::string err;
};

// The program run with these words after its name and these keys typed, by
// `main_function`: with records of its own, or on the caller's.
template <typename Main>
MainRun run_with(const std::vector<std::string>& arguments, const std::string& keys, Main main_function) {
    std::vector<const char*> vector{"cpmhost"};
    for (const auto& argument : arguments) vector.push_back(argument.c_str());
    vector.push_back(nullptr);
    host_script_keys(keys);
    streams_capture_start();
    int status = main_function(int(arguments.size() + 1), vector.data());
    streams_capture_stop();
    return {status, streams_captured_out(), streams_captured_err()};
}

MainRun run_main(const std::vector<std::string>& arguments, const std::string& keys = "") {
    return run_with(arguments, keys,
                    [](int argc, const char* const* argv) { return cpmhost_main(argc, argv); });
}

// The same on a machine and console that the test looks at afterwards.
MainRun run_main_on(Machine& machine, Console& console, const std::vector<std::string>& arguments) {
    return run_with(arguments, "", [&](int argc, const char* const* argv) {
        return cpmhost_main(machine, console, argc, argv);
    });
}

const char USAGE[] =
    "cpmhost, a CP/M 2.2 simulator, version 0.1. Copyright (C) 2026 the cpmhost authors\n"
    "Usage: cpmhost [options] [COMMAND [WORD]...]\n"
    "-?, --help\n"
    "\tprint this help\n"
    "-a, --autoexec FILE\n"
    "\tthe command script run at start (autoexec.cpm)\n"
    "-f, --full-speed\n"
    "\trun the Z80 as fast as the host allows (also CPMHOST_FULL_SPEED)\n"
    "--freq KHZ\n"
    "\tthe emulated clock in kHz, 1 to 100000000 (10000; a COMMAND runs at full speed without it)\n"
    "-d, --drive X=PATH\n"
    "\tdrive X (A to P) is directory PATH, or with PATH = FILE:FORMAT[:ro] a disk image (also CPMHOST_DRIVE_X)\n"
    "-t, --terminal ansi/adm3a/kaypro/vt52/pc/auto\n"
    "\tthe terminal the console acts as (auto; also CPMHOST_TERMINAL)\n"
    "-k, --keys wordstar/vt100/none\n"
    "\twhat cursor, editing and function keys give (wordstar; also CPMHOST_KEYS)\n"
    "--backspace del/bs\n"
    "\twhat the Backspace key gives (del; also CPMHOST_BACKSPACE)\n"
    "--rows N\n"
    "\tthe screen's height, 1 to 200 (24, 25 for pc; also CPMHOST_ROWS)\n"
    "COMMAND and its WORDs, joined by blanks, run as if typed at the first prompt (after the\n"
    "script that -a names; autoexec.cpm is not run then); cpmhost ends when they and any batch\n"
    "they started are done. Exit status: 0 all went well, 1 a program reported failure, 2 bad\n"
    "usage, 3 a command not found or too large, 4 a program stopped, 5 a batch ended by an error.\n"
    "Environment: CPMHOST_TERMINAL, CPMHOST_KEYS, CPMHOST_ROWS and CPMHOST_BACKSPACE as -t, -k,\n"
    "--rows and --backspace; CPMHOST_PRINTER names the file the printer appends to;\n"
    "CPMHOST_FULL_SPEED=1 starts at full speed (Ctrl-^ switches it).\n";

// The help options write the usage text on standard output and end well; a
// bad option or argument writes it on the error stream and ends with 2.
TEST(Startup, UsageTextForHelpAndForBadArguments) {
    const std::vector<std::vector<std::string>> help_cases = {{"--help"}, {"-?"}, {"-?", "stray"}};
    for (const auto& arguments : help_cases) {
        MainRun run = run_main(arguments);
        EXPECT_EQ(run.status, 0) << arguments[0];
        EXPECT_EQ(run.out, USAGE) << arguments[0];
        EXPECT_EQ(run.err, "") << arguments[0];
    }
    // clang-format off
    const std::vector<std::vector<std::string>> bad_cases = {
        {"-a"}, {"--autoexec"}, {"-x"}, {"--helpme"}, {"-t", "wyse"}, {"--keys"}, {"--freq", "-5"},
        {"--freq"}, {"-x", "dir"}, {"--rows"}, {"--rows", "0"}, {"--rows", "201"}, {"--rows=24x"}, {"--backspace", "ctrl-h"}};
    for (const auto& arguments : bad_cases) {
        MainRun run = run_main(arguments);
        EXPECT_EQ(run.status, 2) << arguments[0];
        EXPECT_EQ(run.out, "") << arguments[0];
        EXPECT_EQ(run.err, USAGE) << arguments[0];
    }
    // clang-format on
}

// The words after the options are one command line, run at the first prompt
// without the default script; the run ends when the next line would be read.
TEST(Startup, WordsAfterTheOptionsAreOneCommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        const char* prompt_and_line;  // standard output after the sign-on
        int status;
    };
    const Case cases[] = {
        {{"user", "7"}, "A>user 7\r\n", 0},
        {{"-t", "ansi", "USER", "3"}, "A>USER 3\r\n", 0},
        {{"--", "user", "-5"}, "A>user -5\r\n", 0},  // after "--" every word is the command's
        {{"stray"}, "A>stray\r\n", 3},               // no such program
    };
    for (const Case& c : cases) {
        MainRun run = run_main(c.arguments, "user 9\r");  // keys the run never reads
        EXPECT_EQ(run.status, c.status) << c.prompt_and_line;
        size_t prompt = run.out.find("A>");
        ASSERT_NE(prompt, std::string::npos) << run.out;
        EXPECT_EQ(run.out.substr(prompt), c.prompt_and_line) << c.prompt_and_line;
        EXPECT_EQ(run.err.find("Executing"), std::string::npos) << run.err;
    }
}

// A command from the shell runs at full speed unless --freq sets a clock;
// a session without one keeps the paced default.
TEST(Startup, ACommandRunsAtFullSpeedUnlessAClockIsGiven) {
    struct Case {
        std::vector<std::string> arguments;
        bool full_speed;
        int32_t freq;
    };
    const Case cases[] = {
        {{"user"}, true, 10000},
        {{"--freq", "2000", "user"}, false, 2000},
        {{"-f", "--freq", "2000", "user"}, true, 2000},
        {{"-a", "/nonexistent/script.cpm"}, false, 10000},
        {{"--full-speed", "-a", "/nonexistent/script.cpm"}, true, 10000},
    };
    for (const Case& c : cases) {
        host_full_speed_reset();
        unsetenv("CPMHOST_FULL_SPEED");
        Machine machine;
        Console console{machine};
        MainRun run = run_main_on(machine, console, c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments[0] << run.err;
        EXPECT_EQ(host_full_speed_on(), c.full_speed) << c.arguments[0];
        EXPECT_EQ(machine.freq_khz, c.freq) << c.arguments[0];
    }
    host_full_speed_reset();
}

TEST(Startup, BannerOnTheErrorStreamThenSignOnThenEndOfInput) {
    MainRun run = run_main({"-a", "/nonexistent/script.cpm"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.rfind("cpmhost, a CP/M 2.2 simulator, version 0.1\n", 0), 0u) << run.err;
    EXPECT_EQ(run.out.rfind("\n\f\n64k CP/M vers 2.2\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("1979"), std::string::npos);
    EXPECT_NE(run.out.find("cpmhost: CP/M 2.2 on a simulated Z80, drives on host directories"),
              std::string::npos);
}

TEST(Startup, TerminalAndKeysFromTheEnvironmentThenTheOptions) {
    struct Case {
        const char* terminal_variable;
        const char* keys_variable;
        const char* rows_variable;
        std::vector<std::string> arguments;
        const char* terminal;
        const char* keys;
        int rows;
        bool reported;
    };
    // clang-format off
    const Case cases[] = {
        {nullptr, nullptr, nullptr, {}, "auto", "wordstar", 24, false},
        {"kaypro", "VT100", "30", {}, "kaypro", "vt100", 30, false},
        {"kaypro", nullptr, "30", {"-t", "vt52", "--keys=none", "--rows", "25"}, "vt52", "none", 25, false},
        {nullptr, nullptr, nullptr, {"--terminal", "pc", "-k", "vt100"}, "pc", "vt100", 25, false},
        {nullptr, nullptr, nullptr, {"--terminal", "pc", "--rows=24", "--backspace=bs"}, "pc", "wordstar", 24, false},
        // Unknown names and heights are reported and left out.
        {"wyse", "arrows", "0", {}, "auto", "wordstar", 24, true},
        {nullptr, nullptr, "24x", {}, "auto", "wordstar", 24, true},
    };
    // clang-format on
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
        set("CPMHOST_ROWS", c.rows_variable);
        set("CPMHOST_BACKSPACE", c.rows == 30 ? "BS" : nullptr);
        Machine machine;
        Console console{machine};
        MainRun run =
            run_main_on(machine, console, c.arguments);  // the keyboard input is empty: the run ends at once
        EXPECT_STREQ(terminal_name(console_terminal(console)), c.terminal);
        EXPECT_STREQ(key_map_name(host_key_map()), c.keys);
        EXPECT_EQ(console.screen.wanted_rows, c.rows);
        bool bs_wanted = c.rows == 30 || std::find(c.arguments.begin(), c.arguments.end(),
                                                   "--backspace=bs") != c.arguments.end();
        EXPECT_EQ(host_erase_key(), bs_wanted ? 0x08 : 0x7F);
        bool reported = run.err.find("is not known") != std::string::npos ||
                        run.err.find("is not a height") != std::string::npos;
        EXPECT_EQ(reported, c.reported) << run.err;
    }
    unsetenv("CPMHOST_TERMINAL");
    unsetenv("CPMHOST_KEYS");
    unsetenv("CPMHOST_ROWS");
    unsetenv("CPMHOST_BACKSPACE");
    console_set_backspace(0);
    host_set_key_map(0);
}

}  // namespace
