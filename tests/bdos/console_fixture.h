// A BDOS console on the in-memory screen, with scripted keys.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bdos/bdos.h"
#include "console/console.h"
#include "host/terminal.h"
#include "machine/machine.h"

class BdosConsole : public ::testing::Test {
protected:
    void SetUp() override {
        host_screen_capture_start(25, true);
        host_script_keys("");
        std::memset(ram, 0, sizeof ram);
        console_column = 0;
        lookahead_key = 0;
        previous_key = 0;
        list_echo = false;
        wrap_pending = 0;
        bdos_trace = 0;
    }
    void TearDown() override {
        host_screen_capture_stop();
        host_script_keys("");
        list_echo = false;
        lookahead_key = 0;
    }

    static void output(const std::string& text) {
        for (char c : text) bdos_call(2, uint8_t(c));
    }
    static int cursor_x() {
        ScreenInfo info;
        EXPECT_TRUE(host_screen_info(&info));
        return info.cursor_x;
    }
    static int cursor_y() {
        ScreenInfo info;
        EXPECT_TRUE(host_screen_info(&info));
        return info.cursor_y;
    }
    // The row without its trailing blanks.
    static std::string row(int y) {
        std::string text = host_screen_row(y);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
};
