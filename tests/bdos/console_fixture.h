// A BDOS console on the in-memory screen, with scripted keys.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bdos/bdos.h"
#include "bdos/bdos_records.h"
#include "console/console.h"
#include "host/terminal.h"
#include "console/screen.h"
#include "console/streams.h"
#include "machine/machine.h"

class BdosConsole : public ::testing::Test, protected BdosRecords {
protected:
    void SetUp() override {
        screen_capture_start(screen, 25, true);
        host_script_keys("");
    }
    void TearDown() override {
        screen_capture_stop(screen);
        host_script_keys("");
    }

    // Both streams draw on the console's screen.
    StreamsOnScreen on_screen{console.screen};
    Screen& screen = console.screen;

    void output(const std::string& text) {
        for (char c : text) bdos_call(bdos, 2, uint8_t(c));
    }
    int cursor_x() {
        EXPECT_TRUE(screen_present(screen));
        return screen.x;
    }
    int cursor_y() {
        EXPECT_TRUE(screen_present(screen));
        return screen.y;
    }
    // The row without its trailing blanks.
    std::string row(int y) {
        std::string text = screen_row(screen, y);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
};
