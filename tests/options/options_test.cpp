// The option parser: the forms of flags and value options, repeated options,
// where the options end, the errors, and the help listing.
#include "options/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options/option_arguments.h"

namespace {

// What a table of a flag, a value option, a repeatable option and a value
// option with only a long name stored, in the order they were taken.
struct Taken {
    std::vector<std::string> log;
    std::vector<Option> options() {
        return {
            {"-f", "--fast", "", "a flag",
             [this](const char* value) {
                 log.push_back(value == nullptr ? "f" : "f=?");
                 return true;
             }},
            {"-n", "--name", "NAME", "a value",
             [this](const char* value) {
                 log.push_back(std::string("n=") + value);
                 return true;
             }},
            {"-d", "--drive", "X=PATH", "may be given again; refuses a value without '='",
             [this](const char* value) {
                 log.push_back(std::string("d=") + value);
                 return std::string(value).find('=') != std::string::npos;
             }},
            {nullptr, "--rows", "N", "a long name only",
             [this](const char* value) {
                 log.push_back(std::string("r=") + value);
                 return true;
             }},
        };
    }
};

std::string joined(const std::vector<std::string>& log) {
    std::string text;
    for (const auto& entry : log) text += "[" + entry + "]";
    return text;
}

TEST(Options, EachFormOfEachKind) {
    struct Case {
        std::vector<std::string> arguments;
        int words_at;       // the first word after the options; -1 for a wrong option
        const char* taken;  // what was stored, up to the end of the options
    };
    // clang-format off
    const Case cases[] = {
        {{}, 1, ""},
        {{"-f"}, 2, "[f]"},
        {{"--fast"}, 2, "[f]"},
        {{"--fast=1"}, -1, ""},         // a flag takes no value
        {{"-n", "x"}, 3, "[n=x]"},
        {{"--name", "x"}, 3, "[n=x]"},
        {{"--name=x"}, 2, "[n=x]"},
        {{"--name=a=b"}, 2, "[n=a=b]"},  // only the first '=' separates
        {{"--name="}, 2, "[n=]"},
        {{"-n", ""}, 3, "[n=]"},
        {{"-n", "-f"}, 3, "[n=-f]"},     // the next word is the value, whatever it is
        {{"-n"}, -1, ""},               // the value is missing
        {{"--name"}, -1, ""},
        {{"-nx"}, -1, ""},              // no value glued to a short name
        {{"-n=x"}, -1, ""},
        {{"--names", "x"}, -1, ""},     // a long name matches whole
        {{"--fas"}, -1, ""},
        {{"-d", "A=/a", "--drive", "B=/b"}, 5, "[d=A=/a][d=B=/b]"},
        {{"-d", "A=/a", "-d", "nowhere", "-f"}, -1, "[d=A=/a][d=nowhere]"},  // refused: the rest is not read
        {{"--rows", "30"}, 3, "[r=30]"},
        {{"-r", "30"}, -1, ""},         // no short name
        {{"-x"}, -1, ""},
        {{"-"}, -1, ""},
        // The options end at the first word that is no option, or after "--".
        {{"dir"}, 1, ""},
        {{"-f", "pip", "-n", "x"}, 2, "[f]"},  // the words after the first are its own
        {{"-n", "x", "m80", "=x/l"}, 3, "[n=x]"},
        {{"--", "-f"}, 2, ""},
        {{"-f", "--"}, 3, "[f]"},
        {{"-x", "dir"}, -1, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += "[" + a + "]";
        Taken taken;
        EXPECT_EQ(parse(c.arguments, taken.options()), c.words_at) << shown;
        EXPECT_EQ(joined(taken.log), c.taken) << shown;
    }
}

TEST(Options, HelpNamesEachOptionThenItsLine) {
    Taken taken;
    EXPECT_EQ(options_help(taken.options()),
              "-f, --fast\n\ta flag\n"
              "-n, --name NAME\n\ta value\n"
              "-d, --drive X=PATH\n\tmay be given again; refuses a value without '='\n"
              "--rows N\n\ta long name only\n");
}

TEST(Options, ChoicesAreTheTablesNamesInOrder) {
    static const char* const NAMES[] = {"first", "second", "third"};
    auto name = [](int index) { return NAMES[index]; };
    EXPECT_EQ(option_choices(3, name), "first/second/third");
    EXPECT_EQ(option_choices(1, name), "first");
    EXPECT_EQ(option_choices(0, name), "");
}

}  // namespace
