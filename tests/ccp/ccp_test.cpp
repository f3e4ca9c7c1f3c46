// The command processor's pieces that can be checked in the process: the
// command lookup, the FCB name writer and the start of a program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ccp/ccp.h"
#include "ccp/commands.h"
#include "console/console.h"
#include "console/streams.h"
#include "machine/machine.h"
#include "runner/program_run_fixture.h"

namespace {

TEST(CommandTable, WordsInHelpOrderAndTheHostCommands) {
    const std::vector<std::string> names = {"dir",  "era",   "ren",  "type",  "save", "user",
                                            "help", "reset", "xdir", "xtype", "cd",   "tpa",
                                            "bflg", "exit",  "freq", "term",  "keys"};
    ASSERT_EQ(command_table.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(command_table[i].name, names[i]);
        EXPECT_NE(command_table[i].handler, nullptr) << names[i];
        bool host = names[i] == "cd" || names[i] == "xdir" || names[i] == "xtype";
        EXPECT_EQ(command_table[i].host, host) << names[i];
    }
}

TEST(FindCommand, WholeWordsRegardlessOfCase) {
    struct Case {
        const char* text;
        int position;
    };
    // clang-format off
    const Case cases[] = {
        {"DIR", 0},      {"dir *.COM", 0}, {"Dir\tB:", 0},  {"DIR\x80", 0},  // a byte from 0x80 ends a word
        {"XDIR", 8},     {"DIRX", -1},     {"DI", -1},      {"", -1},
        {"TYPE X", 3},   {"TYPEX", -1},    {"xType f", 9},  {"FREQ 5", 14},
        {"EXIT", 13},    {"cd", 10},       {"CD..", -1},    {"tpa", 11},
        {"HELP", 6},     {"RESET", 7},     {"ERA;", -1},    {"USER\x01", 5},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(find_command(c.text), c.position) << c.text;
}

std::string printed_fcb_name(Bdos& bdos, uint8_t drive, const char* name_and_type, int flags) {
    bdos.machine.ram[0x0200] = drive;
    std::memcpy(&bdos.machine.ram[0x0201], name_and_type, 11);
    bdos.console.column = 0;
    streams_capture_start();
    print_fcb_name(bdos, 0x0200, flags);
    streams_capture_stop();
    return streams_captured_out();
}

TEST(PrintFcbName, FullAndCompactForms) {
    struct Case {
        uint8_t drive;
        const char* name;
        int flags;
        const char* shown;
    };
    // clang-format off
    const Case cases[] = {
        {0, "FOO     COM", 0, "FOO      COM"},
        {0, "FOO     COM", FCB_COMPACT, "FOO.COM"},
        {2, "FOO     COM", FCB_DRIVE, "B: FOO      COM"},
        {2, "FOO     COM", FCB_DRIVE | FCB_COMPACT, "B:FOO.COM"},
        {2, "FOO     COM", FCB_COMPACT, "FOO.COM"},           // the drive only with FCB_DRIVE
        {0, "FOO     COM", FCB_DRIVE, "FOO      COM"},       // drive 0 is not shown
        {0, "FOO        ", FCB_COMPACT, "FOO"},
        {2, "X???????   ", FCB_DRIVE | FCB_COMPACT, "B:X???????"},
        {0, "A B     C D", FCB_COMPACT, "A.C"},               // a blank ends the name and the type
        {0, "ABCDEFGHIJK", FCB_COMPACT, "ABCDEFGH.IJK"},
        {0, "FOO     \xC3\xCF\xCD", 0, "FOO      COM"},       // attribute bits are cleared
    };
    // clang-format on
    Machine machine;
    Console console{machine};
    Bdos bdos{machine, console};
    for (const Case& c : cases)
        EXPECT_EQ(printed_fcb_name(bdos, c.drive, c.name, c.flags), c.shown) << c.shown;
    EXPECT_EQ(console.column, 12);  // written through the BDOS, which counts the column
}

// The tail and FCBs of a program, from its start at 0x0100 to the warm boot that ends it.
class StartProgram : public ProgramRunTest {
protected:
    void load(std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), &ram[TPA_START]);
    }
};

// The command tail and the two default FCBs that a program finds at its start
// (the program here is a bare RET, so its run ends at once by a warm boot).
TEST_F(StartProgram, BuildsTheTailAndBothFcbs) {
    struct Case {
        const char* rest;
        const char* tail;
        const char* first;  // drive letter or '-', then name and type
        const char* second;
    };
    const Case cases[] = {
        // The tail is the rest as it was typed, its first blank included.
        {" ARG1 ARG2", " ARG1 ARG2", "-ARG1       ", "-ARG2       "},
        {"  A.TXT  B", "  A.TXT  B", "-A       TXT", "-B          "},
        {" \t B:=A:X.TXT", " \t B:=A:X.TXT", "B           ", "AX       TXT"},
        {" NEW=OLD.COM", " NEW=OLD.COM", "-NEW        ", "-OLD     COM"},
        {" *.ASM C:", " *.ASM C:", "-????????ASM", "C           "},
        {"=X", "=X", "-           ", "-X          "},
        {"", "", "-           ", "-           "},
    };
    for (const Case& c : cases) {
        load({0xC9});
        std::memset(&ram[DEFAULT_FCB], 0xEE, 0x0100 - DEFAULT_FCB);
        streams_capture_start();
        EXPECT_THROW(start_program(bdos, c.rest), WarmRestartPoint) << c.rest;
        streams_capture_stop();
        // The length, the text, then a NUL.
        size_t length = std::strlen(c.tail);
        EXPECT_EQ(ram[DEFAULT_DMA], length) << c.rest;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ram[DEFAULT_DMA + 1]), length), c.tail)
            << c.rest;
        EXPECT_EQ(ram[DEFAULT_DMA + 1 + length], 0) << c.rest;
        for (uint16_t fcb : {DEFAULT_FCB, SECOND_FCB}) {
            const char* expected = fcb == DEFAULT_FCB ? c.first : c.second;
            std::string shown(1, ram[fcb] == 0 ? '-' : char('@' + ram[fcb]));
            shown.append(reinterpret_cast<const char*>(&ram[fcb + 1]), 11);
            EXPECT_EQ(shown, expected) << c.rest;
            for (uint16_t at = fcb + 12; at < fcb + 16; ++at)
                EXPECT_EQ(ram[at], 0) << "byte " << at;  // ex s1 s2 rc
        }
        // cr and r0-r2 of the first FCB: nothing left over from the load.
        for (uint16_t at = 0x007C; at < 0x0080; ++at) EXPECT_EQ(ram[at], 0) << "byte " << at;
        EXPECT_EQ(machine.dma_address, DEFAULT_DMA);
    }
}

}  // namespace
