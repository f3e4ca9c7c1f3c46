// The program's own options: what each form stores in the settings, where the
// command's words begin, and which command lines are refused (main then shows
// the usage text).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "host/key_map.h"
#include "options/option_arguments.h"
#include "startup/startup.h"

namespace {

// Looks an option up by its long name with the dashes, such as "--terminal". The result refers
// into the caller's vector, so that vector must outlive it.
const Option& option_named(const std::vector<Option>& options, const std::string& long_name) {
    // An option may have no long name; the null test has to come first, since comparing a
    // std::string with a null pointer is undefined.
    for (const Option& option : options)
        if (option.long_name != nullptr && long_name == option.long_name) return option;
    // ADD_FAILURE marks the test as failed but does not leave the function, so a reference must
    // still be returned. The first option stands in, which needs a vector that is not empty.
    ADD_FAILURE() << "no option " << long_name;
    return options.front();
}

// Each case compares all of these settings as one string, so an option that also changed a setting
// of another would fail here. The frequency cases sit on both sides of the limits: 1 and 100000000
// are stored, 0 and 100000001 are refused and leave 0.
TEST(ProgramOptions, EachFormStoresItsSetting) {
    struct Case {
        std::vector<std::string> arguments;
        // Counted as in argv, with the program's name at 0: no arguments give 1, and "-a s.cpm m80
        // =x/l" gives 3, the place of m80. A "--" is passed over, so "-- -a x" gives 2.
        int words_at;        // -1: refused
        std::string stored;  // the settings after the parse
    };
    // clang-format off
    const Case cases[] = {
        {{}, 1, "help=0 script=- fast=0 freq=0 auto wordstar"},
        {{"--help"}, 2, "help=1 script=- fast=0 freq=0 auto wordstar"},
        {{"-?"}, 2, "help=1 script=- fast=0 freq=0 auto wordstar"},
        {{"--help", "x"}, 2, "help=1 script=- fast=0 freq=0 auto wordstar"},  // x is the command
        {{"-?x"}, -1, "help=0 script=- fast=0 freq=0 auto wordstar"},
        {{"--helpme"}, -1, "help=0 script=- fast=0 freq=0 auto wordstar"},
        {{"-afile"}, -1, "help=0 script=- fast=0 freq=0 auto wordstar"},
        {{"--autoexec=s.cpm"}, 2, "help=0 script=s.cpm fast=0 freq=0 auto wordstar"},
        {{"--autoexec", "s.cpm"}, 3, "help=0 script=s.cpm fast=0 freq=0 auto wordstar"},
        {{"-a", "s.cpm", "m80", "=x/l"}, 3, "help=0 script=s.cpm fast=0 freq=0 auto wordstar"},
        {{"-a", ""}, 3, "help=0 script= fast=0 freq=0 auto wordstar"},
        {{"-a", "one", "-a", "two"}, 5, "help=0 script=two fast=0 freq=0 auto wordstar"},  // the last one wins
        {{"-a"}, -1, "help=0 script=- fast=0 freq=0 auto wordstar"},
        {{"--autoexec"}, -1, "help=0 script=- fast=0 freq=0 auto wordstar"},
        {{"pip", "-a", "x"}, 1, "help=0 script=- fast=0 freq=0 auto wordstar"},  // the command's own words
        {{"--", "-a", "x"}, 2, "help=0 script=- fast=0 freq=0 auto wordstar"},
        {{"-f"}, 2, "help=0 script=- fast=1 freq=0 auto wordstar"},
        {{"--full-speed", "--freq", "2000"}, 4, "help=0 script=- fast=1 freq=2000 auto wordstar"},
        {{"--freq=1"}, 2, "help=0 script=- fast=0 freq=1 auto wordstar"},
        {{"--freq", "100000000"}, 3, "help=0 script=- fast=0 freq=100000000 auto wordstar"},
        {{"--freq", "0"}, -1, "help=0 script=- fast=0 freq=0 auto wordstar"},
        {{"--freq", "100000001"}, -1, "help=0 script=- fast=0 freq=0 auto wordstar"},
        {{"--freq", "fast"}, -1, "help=0 script=- fast=0 freq=0 auto wordstar"},
        {{"--freq", "20k"}, -1, "help=0 script=- fast=0 freq=0 auto wordstar"},
        {{"--freq", "-5"}, -1, "help=0 script=- fast=0 freq=0 auto wordstar"},
        {{"--freq"}, -1, "help=0 script=- fast=0 freq=0 auto wordstar"},
        {{"-t", "vt52", "--keys=none"}, 4, "help=0 script=- fast=0 freq=0 vt52 none"},
        {{"--terminal", "KAYPRO", "-k", "Vt100"}, 5, "help=0 script=- fast=0 freq=0 kaypro vt100"},  // any case
        {{"--terminal=pc"}, 2, "help=0 script=- fast=0 freq=0 pc wordstar"},
        {{"-t", "wyse"}, -1, "help=0 script=- fast=0 freq=0 auto wordstar"},
        {{"-k", "3"}, -1, "help=0 script=- fast=0 freq=0 auto wordstar"},  // a name, not an index
        {{"-t", "adm3a", "-x", "dir"}, -1, "help=0 script=- fast=0 freq=0 adm3a wordstar"},  // stored before the error
    };
    // clang-format on
    for (const auto& c : cases) {
        // Brackets keep an empty argument visible in a failure message: "-a" with an empty word
        // shows as [-a][].
        std::string shown;
        for (const auto& a : c.arguments) shown += "[" + a + "]";
        // Fresh for each case, so that nothing stored by the case before shows up in the defaults.
        // The options write into this object during the parse, so it must live until they are
        // done.
        StartupSettings settings;
        EXPECT_EQ(parse(c.arguments, program_options(settings)), c.words_at) << shown;
        // Built for refused lines too, because options ahead of the error keep their effect: "-t
        // adm3a -x dir" gives -1 but leaves adm3a. The "-" for no script differs from the empty
        // text that an empty file name stores.
        std::string stored =
            "help=" + std::to_string(settings.help) + " script=" + settings.script.value_or("-") +
            " fast=" + std::to_string(settings.full_speed) + " freq=" + std::to_string(settings.freq_khz) +
            " " + terminal_name(settings.terminal) + " " + key_map_name(settings.keys);
        EXPECT_EQ(stored, c.stored) << shown;
    }
}

// Both ends of the range are tried with their neighbours outside it: 1 and 200 pass, 0 and 201 do
// not. "2x" checks that digits with something after them are no number.
TEST(ProgramOptions, RowsTakeAHeightFrom1To200) {
    struct Case {
        std::vector<std::string> arguments;
        int words_at;
        // 0 is the value before any option, so a refused height leaves it. For "--rows 0" only the
        // -1 tells refusal from storing.
        int rows;
    };
    // clang-format off
    const Case cases[] = {
        {{"--rows", "30"}, 3, 30}, {{"--rows=1"}, 2, 1},  {{"--rows", "200"}, 3, 200}, {{"--rows", "0"}, -1, 0},
        {{"--rows", "201"}, -1, 0}, {{"--rows", "2x"}, -1, 0}, {{"--rows"}, -1, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        StartupSettings settings;
        EXPECT_EQ(parse(c.arguments, program_options(settings)), c.words_at) << c.arguments[0];
        EXPECT_EQ(settings.rows, c.rows) << c.arguments[0];
    }
}

// The help's lists of terminals and key maps are their tables' names, and it
// names the choices the settings hold.
TEST(ProgramOptions, HelpNamesTheTablesAndTheCurrentChoices) {
    // The choices are set before program_options is called, and differ from the defaults auto,
    // wordstar and no script, so help text with fixed defaults would fail.
    StartupSettings settings;
    settings.terminal = 2;
    settings.keys = 1;
    settings.script = "boot.sub";
    std::vector<Option> options = program_options(settings);
    std::string terminals;
    // The slash goes before each name but the first, giving a list such as ansi/adm3a/kaypro. A
    // name added to the table is thus expected in the help without a change here.
    for (int i = 0; i < TERMINAL_COUNT; ++i) terminals += std::string(i ? "/" : "") + terminal_name(i);
    std::string keys;
    for (int i = 0; i < KEY_MAP_COUNT; ++i) keys += std::string(i ? "/" : "") + key_map_name(i);
    EXPECT_EQ(option_named(options, "--terminal").value_name, terminals);
    EXPECT_EQ(option_named(options, "--keys").value_name, keys);
    // The opening parenthesis ties the match to the current choice, not to a mention of the name
    // elsewhere in the help. After a terminal or key map a semicolon follows, as more text comes
    // inside the parentheses; the script name is closed at once.
    for (const auto& [name, shown] :
         {std::pair{"--autoexec", "(boot.sub)"}, {"--terminal", "(kaypro;"}, {"--keys", "(vt100;"}}) {
        const std::string& help = option_named(options, name).help;
        EXPECT_NE(help.find(shown), std::string::npos) << help;
    }
}

}  // namespace
