// The program's own option table: each form of each option, and the help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "host/key_map.h"
#include "console/streams.h"
#include "options/option_arguments.h"
#include "startup/startup.h"

namespace {

struct ProgramCase {
    std::vector<std::string> arguments;
    int result;
    int help;
    std::string autoexec;
};

TEST(OptionsProgramTable, ParsesEachForm) {
    const ProgramCase cases[] = {
        {{}, 0, 0, "autoexec.cpm"},
        {{"--help"}, 0, 1, "autoexec.cpm"},
        {{"--help", "5"}, 0, 5, "autoexec.cpm"},
        {{"--help", "x"}, 1, 1, "autoexec.cpm"},  // x is an option of its own and matches nothing
        {{"-?"}, 0, 1, "autoexec.cpm"},
        {{"-?x"}, 0, 1, "autoexec.cpm"},
        {{"--helpme"}, 0, 0, "autoexec.cpm"},     // falls to the catch-all "-": a bad option
        {{"-afile"}, 0, 0, "autoexec.cpm"},       // "-a" needs a non-letter after it
        {{"-a5.cpm"}, 0, 0, "5.cpm"},
        {{"-a==x"}, 0, 0, "=x"},                  // only one separator is skipped
        {{"-a:x"}, 0, 0, "x"},
        {{"-a#x"}, 0, 0, "x"},
        {{"--autoexec=s.cpm"}, 0, 0, "s.cpm"},
        {{"-a", "s.cpm"}, 0, 0, "s.cpm"},
        {{"-a", ""}, 0, 0, ""},
        {{"-a", "one", "-a", "two"}, 0, 0, "two"},  // the last one wins
        {{"-a"}, 1, 0, "autoexec.cpm"},
        {{"--autoexec"}, 1, 0, "autoexec.cpm"},
        {{"script.cpm"}, 1, 0, "autoexec.cpm"},
        {{"-x", "stray"}, 1, 0, "autoexec.cpm"},  // a bad option, then a word no option takes
    };
    for (const auto& c : cases) {
        help_requested = 0;
        autoexec_option = "autoexec.cpm";
        std::string shown;
        for (const auto& a : c.arguments) shown += "[" + a + "]";
        EXPECT_EQ(parse(c.arguments, option_table), c.result) << shown;
        EXPECT_EQ(help_requested, c.help) << shown;
        EXPECT_EQ(std::string(autoexec_option), c.autoexec) << shown;
    }
    help_requested = 0;
    autoexec_option = "autoexec.cpm";
}

// The options end at the first word that is no option, or after "--"; the
// value of an option is no such word.
TEST(OptionsProgramTable, OptionsEndWhereTheWordsBegin) {
    struct Case {
        std::vector<std::string> arguments;
        int result;
        int words_at;
        std::string autoexec;
    };
    const Case cases[] = {
        {{}, 0, 1, "autoexec.cpm"},
        {{"dir"}, 0, 1, "autoexec.cpm"},
        {{"-a", "s.cpm", "m80", "=x/l"}, 0, 3, "s.cpm"},
        {{"-a", "s.cpm"}, 0, 3, "s.cpm"},
        {{"--", "-a", "x"}, 0, 2, "autoexec.cpm"},
        {{"pip", "-a", "x"}, 0, 1, "autoexec.cpm"},  // words after the command are its own
        {{"-a"}, 1, -1, "autoexec.cpm"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += "[" + a + "]";
        autoexec_option = "autoexec.cpm";
        std::vector<const char*> vector{"cpmhost"};
        for (const auto& argument : c.arguments) vector.push_back(argument.c_str());
        vector.push_back(nullptr);
        int words_at = -1;
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
        int result = options_parse_before_words(int(vector.size() - 1), vector.data(), option_table, ":=#",
                                                &words_at);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
        EXPECT_EQ(result, c.result) << shown;
        EXPECT_EQ(words_at, c.words_at) << shown;
        EXPECT_EQ(std::string(autoexec_option), c.autoexec) << shown;
    }
    autoexec_option = "autoexec.cpm";
}

TEST(OptionsProgramTable, HelpListing) {
    streams_capture_start();
    options_print_help(option_table);
    streams_capture_stop();
    EXPECT_EQ(streams_captured_out(),
              "-?, --help\n"
              "\tprint this help\n"
              "-a, --autoexec FILE\n"
              "\tset autoexec file\n"
              "-f, --full-speed\n"
              "\trun the Z80 as fast as the host allows (also CPMHOST_FULL_SPEED)\n"
              "--freq KHZ\n"
              "\tthe emulated clock in kHz, 1 to 100000000 (10000; a COMMAND runs at full speed without it)\n"
              "-t ansi/adm3a/kaypro/vt52/pc, --terminal ansi/adm3a/kaypro/vt52/pc\n"
              "\tthe terminal the console acts as (ansi; also CPMHOST_TERMINAL)\n"
              "-k wordstar/vt100/none, --keys wordstar/vt100/none\n"
              "\twhat cursor, editing and function keys give (wordstar; also CPMHOST_KEYS)\n");
}

// The option table stores an index, which the console and the key map take
// by the order of their own tables.
TEST(OptionsProgramTable, ChoicesAreInTheOrderOfTheirTables) {
    for (int i = 0; i < TERMINAL_COUNT; ++i) EXPECT_STREQ(option_alternative(TERMINAL_NAMES, i), terminal_name(i));
    EXPECT_STREQ(option_alternative(TERMINAL_NAMES, TERMINAL_COUNT), "");
    for (int i = 0; i < KEY_MAP_COUNT; ++i) EXPECT_STREQ(option_alternative(KEY_MAP_NAMES, i), key_map_name(i));
    EXPECT_STREQ(option_alternative(KEY_MAP_NAMES, KEY_MAP_COUNT), "");
}

}  // namespace
