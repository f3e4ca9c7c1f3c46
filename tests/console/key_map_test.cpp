// The key maps: the sequences a terminal sends for its special keys reach a
// program as the codes of the chosen map, key by key, in order.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "host/key_map.h"
#include "host/terminal.h"
#include "console/screen.h"
#include "machine/machine.h"

namespace {

class KeyMaps : public ::testing::Test {
protected:
    void TearDown() override { host_set_key_map(0); }

    // Every key console_in delivers until the input ends.
    std::string keys_read() {
        std::string keys;
        try {
            for (;;) keys += char(console_in(console));
        } catch (const ProcessExit&) {}
        return keys;
    }

    Machine machine;
    Console console{machine};
};

TEST_F(KeyMaps, SpecialKeysInEachMap) {
    struct Case {
        const char* sequence;
        const char* wordstar;
        const char* vt100;
    };
    // clang-format off
    const Case cases[] = {
        {"\x1b[A", "\x05", "\x1b[A"},        {"\x1b[B", "\x18", "\x1b[B"},
        {"\x1b[C", "\x04", "\x1b[C"},        {"\x1b[D", "\x13", "\x1b[D"},
        {"\x1bOA", "\x05", "\x1b[A"},        // application cursor mode
        {"\x1b[1;5D", "\x13", "\x1b[D"},     // with Ctrl held
        {"\x1b[H", "\x11S", "\x1b[1~"},      {"\x1b[1~", "\x11S", "\x1b[1~"},
        {"\x1b[F", "\x11" "D", "\x1b[4~"},   {"\x1b[4~", "\x11" "D", "\x1b[4~"},
        {"\x1b[5~", "\x12", "\x1b[5~"},      {"\x1b[6~", "\x03", "\x1b[6~"},
        {"\x1b[2~", "\x16", "\x1b[2~"},      {"\x1b[3~", "\x07", "\x1b[3~"},
        {"\x1bOP", "", "\x1bOP"},            {"\x1b[[A", "", "\x1bOP"},
        {"\x1b[14~", "", "\x1bOS"},          {"\x1b[15~", "", ""},
        {"\x1b[99~", "", ""},                // a key no map knows
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence + 1);
        host_set_key_map(find_key_map("wordstar"));
        host_script_terminal_keys(std::string("a") + c.sequence + "z");
        EXPECT_EQ(keys_read(), std::string("a") + c.wordstar + "z");
        host_set_key_map(find_key_map("vt100"));
        host_script_terminal_keys(std::string("a") + c.sequence + "z");
        EXPECT_EQ(keys_read(), std::string("a") + c.vt100 + "z");
        host_set_key_map(find_key_map("none"));
        host_script_terminal_keys(std::string("a") + c.sequence + "z");
        EXPECT_EQ(keys_read(), "az");
    }
}

TEST_F(KeyMaps, SeveralKeysOfOneMappingAreQueuedInOrder) {
    host_set_key_map(find_key_map("wordstar"));
    host_script_terminal_keys("\x1b[H\x1b[F");
    EXPECT_EQ(console_status(console), 0xFF);
    EXPECT_EQ(console_in(console), 0x11);  // ^Q itself, not the Ctrl-C a typed one once was
    EXPECT_EQ(console_in(console), 'S');
    EXPECT_EQ(console_in(console), 0x11);
    EXPECT_EQ(console_in(console), 'D');
    EXPECT_EQ(console_status(console), 0x00);
}

TEST_F(KeyMaps, InputFromAFileIsNotMapped) {
    host_script_keys("\x1b[A");
    EXPECT_EQ(keys_read(), "\x1b[A");
}

}  // namespace
