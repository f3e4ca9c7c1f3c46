// Fuzzes console output: the first byte picks the terminal and the screen's
// height, the second the terminal's width (20 to 80 columns: a narrower one
// shows each row's start), the rest is written through console_out onto the
// in-memory screen, with the diagnostics shown or not. After every byte the
// cursor must lie on the screen, and no sequence may stay open past the
// longest one there is.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "console/console.h"
#include "host/terminal.h"
#include "console/screen.h"
#include "console/streams.h"
#include "machine/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    auto machine = std::make_unique<Machine>();
    Console console{*machine};
    StreamsOnScreen on_screen{console.screen};
    Screen& screen = console.screen;
    uint8_t choice = data[0];
    int rows = 1 + (choice >> 4) * 4;  // 1 to 61 rows
    int columns = 20 + data[1] % 61;
    screen_capture_start(screen, rows, (choice & 8) != 0, 0, columns);
    console_set_terminal(console, (choice & 7) % TERMINAL_COUNT);
    console_restart(console);
    machine->bdos_trace = (choice & 0x80) != 0 ? 1 : 0;
    for (size_t i = 2; i < size; ++i) {
        console_out(console, data[i]);
        if (!screen_present(screen)) std::abort();
        if (screen.x < 0 || screen.x >= SCREEN_COLUMNS || screen.y < 0 || screen.y >= screen.rows) {
            std::abort();
        }
        if (console.sequence_length < 0 || console.sequence_length >= Console::SEQUENCE_SIZE) std::abort();
    }
    console_restart(console);
    screen_capture_stop(screen);
    return 0;
}
