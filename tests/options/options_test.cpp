#include "options/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/streams.h"
#include "options/option_arguments.h"

namespace {

TEST(OptionNameMatches, FollowsTheLetterRule) {
    struct Case {
        const char* argument;
        const char* name;
        int matches;
    } cases[] = {
        {"-a", "-a", 1},        {"-a5", "-a", 1},        {"-a=x", "-a", 1},   {"-a:x", "-a", 1},
        {"-ab", "-a", 0},       {"--helpme", "--help", 0}, {"--help", "--help", 1},
        {"-?x", "-?", 1},       {"-anything", "-", 1},   {"x", "-", 0},       {"anything", "", 1},
        {"-a", nullptr, 0},     {"-A", "-a", 0},         {"-", "-a", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(option_name_matches(c.argument, c.name), c.matches) << c.argument << " vs " << (c.name ? c.name : "null");
}

TEST(OptionAlternative, PicksThePieceBetweenSlashes) {
    EXPECT_STREQ(option_alternative("off/on/auto", 0), "off");
    EXPECT_STREQ(option_alternative("off/on/auto", 1), "on");
    EXPECT_STREQ(option_alternative("off/on/auto", 2), "auto");
    EXPECT_STREQ(option_alternative("off/on/auto", 3), "");
    EXPECT_STREQ(option_alternative("single", 0), "single");
    EXPECT_STREQ(option_alternative(nullptr, 0), "");
    std::string long_list(400, 'x');  // longer than the split buffer: cut, never overrun
    EXPECT_EQ(std::string(option_alternative(long_list.c_str(), 0)).size(), 255u);
}

// A table with every type, for the parser's other paths.
struct AllTypes {
    int flag = 0;
    int choice = -1;
    int optional_choice = -1;
    int ints[3] = {0, 0, 0};
    int optional_int = -1;
    float floats[2] = {0, 0};
    float optional_float = -1;
    const char* text = nullptr;
    char** list = nullptr;
};
AllTypes all;
const char* const MACRO_CHOICES[] = {"-f", "--int 7", nullptr};

const OptionSpec all_types_table[] = {
    {OPT_SET, "-f", nullptr, &all.flag, 3.0f, "set the flag"},
    {OPT_CHOICE, "--mode", "off/on/auto", &all.choice, 10.0f, "mode is %s"},
    {OPT_CHOICE_OPTIONAL, "--opt", "low/high", &all.optional_choice, 2.0f, "opt"},
    {OPT_INT_ARRAY, "--ints", "N,N,N", all.ints, 3.0f, "ints %d"},
    {OPT_INT_OPTIONAL, "--int", "N", &all.optional_int, 4.0f, "int %d"},
    {OPT_FLOAT_ARRAY, "--floats", "F,F", all.floats, 2.0f, "floats %.1f"},
    {OPT_FLOAT_OPTIONAL, "--float", "F", &all.optional_float, 1.5f, "float %.2f"},
    {OPT_STRING, "--text", "TEXT", &all.text, 0.0f, "text '%s'"},
    {OPT_STRING_LIST, "--add", "ITEM", &all.list, 0.0f, "add"},
    {OPT_FILE, "--file", "PATH", nullptr, 0.0f, "file"},
    {OPT_MACRO, "--macro", nullptr, const_cast<char*>("-f \"--text=two words\" --int"), 0.0f, "macro %s"},
    {OPT_MACRO_CHOICE, "--preset", "quick/slow", const_cast<const char**>(MACRO_CHOICES), 2.0f, "preset"},
    {OPT_END, nullptr, nullptr, nullptr, 0.0f, nullptr},
};

void reset_all() {
    if (all.list != nullptr) {
        for (char** item = all.list; *item != nullptr; ++item) std::free(*item);
        std::free(all.list);
    }
    all = AllTypes{};
}

std::vector<std::string> list_items() {
    std::vector<std::string> items;
    for (char** item = all.list; item != nullptr && *item != nullptr; ++item) items.push_back(*item);
    return items;
}

TEST(OptionsAllTypes, ChoicesTakeANameOrANumberBelowTheLimit) {
    reset_all();
    EXPECT_EQ(parse({"--mode", "auto"}, all_types_table), 0);
    EXPECT_EQ(all.choice, 2);
    EXPECT_EQ(parse({"--mode=7"}, all_types_table), 0);
    EXPECT_EQ(all.choice, 7);
    EXPECT_EQ(parse({"--mode", "10"}, all_types_table), 1);  // not below the limit
    EXPECT_EQ(parse({"--mode", "maybe"}, all_types_table), 1);
    EXPECT_EQ(parse({"--mode"}, all_types_table), 1);

    reset_all();
    EXPECT_EQ(parse({"--opt", "high"}, all_types_table), 0);
    EXPECT_EQ(all.optional_choice, 1);
    // No match: the default is stored and the word is parsed as an option of its own.
    EXPECT_EQ(parse({"--opt", "-f"}, all_types_table), 0);
    EXPECT_EQ(all.optional_choice, 2);
    EXPECT_EQ(all.flag, 3);
    EXPECT_EQ(parse({"--opt"}, all_types_table), 0);
    EXPECT_EQ(all.optional_choice, 2);
}

TEST(OptionsAllTypes, ArraysReadCommaListsAcrossWords) {
    const std::vector<std::vector<std::string>> spellings = {
        {"--ints", "1,2,3"}, {"--ints", "1,", "2,", "3"}, {"--ints", "1", "2", "3"}, {"--ints=1,2", "3"}};
    for (const auto& spelling : spellings) {
        reset_all();
        EXPECT_EQ(parse(spelling, all_types_table), 0);
        EXPECT_EQ(all.ints[0], 1);
        EXPECT_EQ(all.ints[1], 2);
        EXPECT_EQ(all.ints[2], 3);
    }
    EXPECT_EQ(parse({"--ints", "1,2"}, all_types_table), 1);      // the list ends early
    EXPECT_EQ(parse({"--ints", "1,x,3"}, all_types_table), 1);    // not a number

    reset_all();
    EXPECT_EQ(parse({"--floats", "50%,0.3"}, all_types_table), 0);
    EXPECT_FLOAT_EQ(all.floats[0], 0.5f);
    EXPECT_FLOAT_EQ(all.floats[1], 0.3f);
}

TEST(OptionsAllTypes, OptionalNumbersKeepAWordThatIsNoNumber) {
    reset_all();
    EXPECT_EQ(parse({"--int", "12"}, all_types_table), 0);
    EXPECT_EQ(all.optional_int, 12);
    EXPECT_EQ(parse({"--int", "-f"}, all_types_table), 0);  // -f is no number: parsed as the flag
    EXPECT_EQ(all.optional_int, 4);
    EXPECT_EQ(all.flag, 3);
    EXPECT_EQ(parse({"--int"}, all_types_table), 0);
    EXPECT_EQ(all.optional_int, 4);
    EXPECT_EQ(parse({"--float=25%"}, all_types_table), 0);
    EXPECT_FLOAT_EQ(all.optional_float, 0.25f);
    EXPECT_EQ(parse({"--float"}, all_types_table), 0);
    EXPECT_FLOAT_EQ(all.optional_float, 1.5f);
}

TEST(OptionsAllTypes, StringListsGrow) {
    reset_all();
    EXPECT_EQ(parse({"--add", "a", "--add=b", "--add", "c"}, all_types_table), 0);
    EXPECT_EQ(list_items(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(parse({"--add"}, all_types_table), 1);
    reset_all();
}

TEST(OptionsAllTypes, MacrosSplitOnBlanksAndQuotes) {
    reset_all();
    EXPECT_EQ(parse({"--macro"}, all_types_table), 0);
    EXPECT_EQ(all.flag, 3);
    EXPECT_STREQ(all.text, "two words");
    EXPECT_EQ(all.optional_int, 4);

    reset_all();
    EXPECT_EQ(parse({"--preset", "slow"}, all_types_table), 0);
    EXPECT_EQ(all.optional_int, 7);
    EXPECT_EQ(parse({"--preset", "0"}, all_types_table), 0);
    EXPECT_EQ(all.flag, 3);
    EXPECT_EQ(parse({"--preset", "fast"}, all_types_table), 1);
    EXPECT_EQ(parse({"--preset", "2"}, all_types_table), 1);
}

class OptionFile : public ::testing::Test {
protected:
    std::string path = "/tmp/cpmhost_options_XXXXXX";
    void SetUp() override {
        int fd = mkstemp(path.data());
        ASSERT_GE(fd, 0);
        close(fd);
    }
    void TearDown() override { std::remove(path.c_str()); }
    void write(const std::string& text) {
        std::FILE* file = std::fopen(path.c_str(), "w");
        std::fputs(text.c_str(), file);
        std::fclose(file);
    }
};

TEST_F(OptionFile, WordsAreParsedAsOptions) {
    reset_all();
    write("  -f\n--text\tfrom-file \n --int 9\n");
    EXPECT_EQ(parse({"--file", path}, all_types_table), 0);
    EXPECT_EQ(all.flag, 3);
    EXPECT_STREQ(all.text, "from-file");
    EXPECT_EQ(all.optional_int, 9);
}

TEST_F(OptionFile, FailuresAreCleanErrors) {
    write("");
    EXPECT_EQ(parse({"--file", path}, all_types_table), 0);  // no words: nothing stored, success
    write("stray");
    EXPECT_EQ(parse({"--file", path}, all_types_table), 1);  // a nested failure fails the whole parse
    write("--text " + std::string(300, 'w'));
    EXPECT_EQ(parse({"--file", path}, all_types_table), 1);  // a word longer than the word buffer
    write("--file " + path);
    EXPECT_EQ(parse({"--file", path}, all_types_table), 1);  // a file that names itself
    EXPECT_EQ(parse({"--file", "/nonexistent/options"}, all_types_table), 1);
    EXPECT_EQ(parse({"--file="}, all_types_table), 1);
    EXPECT_EQ(parse({"--file"}, all_types_table), 1);
}

TEST(OptionsAllTypes, HelpListingFormatsByType) {
    reset_all();
    all.choice = 1;
    all.optional_int = 4;
    all.text = "t";
    streams_capture_start();
    options_print_help(all_types_table);
    streams_capture_stop();
    EXPECT_EQ(streams_captured_out(),
              "-f\tset the flag\n"
              "--mode off/on/auto\n\tmode is on\n"
              "--opt [low/high]\n\topt\n"
              "--ints N,N,N\n\tints 0\n"
              "--int [N]\n\tint 4\n"
              "--floats F,F\n\tfloats 0.0\n"
              "--float [F]\n\tfloat -1.00\n"
              "--text TEXT\n\ttext 't'\n"
              "--add ITEM\n\tadd\n"
              "--file PATH\n\tfile\n"
              "--macro\tmacro -f \"--text=two words\" --int\n"
              "--preset quick/slow\n\tpreset\n");
}

}  // namespace
