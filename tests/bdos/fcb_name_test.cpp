// File-name parsing into the drive, name and type of an FCB.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bdos/fcb_name.h"

namespace {

struct ParseCase {
    const char* text;
    uint8_t drive;
    const char* name;  // blanks shown as dots
    const char* type;
    int consumed;
    bool ambiguous;
};

std::string shown(const uint8_t* bytes, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += bytes[i] == ' ' ? '.' : char(bytes[i]);
    return text;
}

class ParseFcbName : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseFcbName, FillsDriveNameTypeAndCountsConsumed) {
    const ParseCase& c = GetParam();
    uint8_t fcb[36];
    std::memset(fcb, 0xEE, sizeof fcb);
    EXPECT_EQ(parse_fcb_name(fcb, c.text), c.consumed);
    EXPECT_EQ(fcb[0], c.drive);
    EXPECT_EQ(shown(fcb + 1, 8), c.name);
    EXPECT_EQ(shown(fcb + 9, 3), c.type);
    for (int i = 12; i < 16; ++i) EXPECT_EQ(fcb[i], 0) << "byte " << i;
    // Bytes from 16 on belong to the caller.
    for (int i = 16; i < 36; ++i) EXPECT_EQ(fcb[i], 0xEE) << "byte " << i;
    EXPECT_EQ(fcb_name_is_ambiguous(fcb), c.ambiguous ? 1 : 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseFcbName,
    ::testing::Values(
        ParseCase{"FOO.COM", 0, "FOO.....", "COM", 7, false},
        ParseCase{"B:FOO.COM", 2, "FOO.....", "COM", 9, false},
        ParseCase{"*.*", 0, "????????", "???", 3, true},
        ParseCase{"A*B.C", 0, "A???????", "C..", 5, true},
        ParseCase{"LONGFILENAME.TXT", 0, "LONGFILE", "TXT", 16, false},
        ParseCase{"FOO.*", 0, "FOO.....", "???", 5, true},
        ParseCase{"A.B.C", 0, "A.......", "B..", 3, false},
        ParseCase{"FOO;X", 0, "FOO.....", "...", 3, false},
        ParseCase{"b:foo", 0, "b.......", "...", 1, false},
        ParseCase{"Q:X", 0, "Q.......", "...", 1, false},
        ParseCase{"  B:", 2, "........", "...", 4, true},
        ParseCase{"", 0, "........", "...", 0, true},
        // Blanks are skipped only before the drive.
        ParseCase{"B: FOO", 2, "........", "...", 2, true},
        // A typed '?' is stored as it is.
        ParseCase{"FO?.TXT", 0, "FO?.....", "TXT", 7, true},
        ParseCase{"P:X.Y", 16, "X.......", "Y..", 5, false},
        // Commas, brackets and tabs are name characters; '=' ends the name.
        ParseCase{"A,[\t]=B", 0, "A,[\t]...", "...", 5, false},
        ParseCase{"\x01\x1f" "FOO.BARBAZ X", 0, "FOO.....", "BAR", 12, false},
        ParseCase{"FOO.T*Z", 0, "FOO.....", "T??", 7, true}));
// clang-format on

TEST(ParseFcbField, StarFillsTheRestAndLaterCharactersAreDropped) {
    uint8_t field[8];
    EXPECT_EQ(parse_fcb_field(field, "AB*CD.X", 8), 5);
    EXPECT_EQ(shown(field, 8), "AB??????");
    EXPECT_EQ(parse_fcb_field(field, "ABCDEFGHIJ:", 8), 10);
    EXPECT_EQ(shown(field, 8), "ABCDEFGH");
    // A '*' that finds the field already full is still stepped over.
    EXPECT_EQ(parse_fcb_field(field, "ABC*", 3), 4);
    EXPECT_EQ(shown(field, 3), "ABC");
}

TEST(FcbNameIsAmbiguous, BlankOrQuestionMarksOnly) {
    uint8_t fcb[16];
    parse_fcb_name(fcb, "FOO.COM");
    EXPECT_EQ(fcb_name_is_ambiguous(fcb), 0);
    fcb[11] = '?';
    EXPECT_EQ(fcb_name_is_ambiguous(fcb), 1);
    parse_fcb_name(fcb, ".COM");  // blank name, type given
    EXPECT_EQ(fcb_name_is_ambiguous(fcb), 0);
}

}  // namespace
