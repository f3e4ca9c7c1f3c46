// The cursor and screen operations the terminal dialects share.
#include <algorithm>

#include "console/ascii.h"
#include "console/console.h"
#include "console/terminal_dialect.h"
#include "host/terminal.h"

namespace {

constexpr uint8_t ADDRESS_OFFSET = 32;

// Every cell of the terminal's screen, however many rows it has: a clear
// leaves nothing of what was there before, on a tall window too.
uint32_t screen_cells(const ScreenInfo& info) { return uint32_t(SCREEN_COLUMNS) * uint32_t(info.rows); }

int saved_x = 0;
int saved_y = 0;

}  // namespace

SequenceEnd fixed_length_grammar(const uint8_t* bytes, int length, int (*length_of)(uint8_t x)) {
    if (length < 2) return SequenceEnd::More;
    uint8_t x = bytes[1];
    if (x < 0x20) return SequenceEnd::Broken;
    int needed = std::max(2, length_of(x));
    return length < needed ? SequenceEnd::More : SequenceEnd::Complete;
}

// Inside the scroll region a vertical move stops at the region's edges, as
// on a VT100; elsewhere at the screen's.
void terminal_move_by(int dx, int dy) {
    ScreenInfo info;
    if (!host_screen_info(&info)) return;
    int top = 0;
    int bottom = info.rows - 1;
    int region_top = 0;
    int region_bottom = 0;
    host_screen_region(&region_top, &region_bottom);
    if (info.cursor_y >= region_top && info.cursor_y <= region_bottom) {
        top = region_top;
        bottom = region_bottom;
    }
    int x = std::clamp(info.cursor_x + dx, 0, SCREEN_COLUMNS - 1);
    int y = std::clamp(info.cursor_y + dy, top, bottom);
    host_set_cursor(x, y);
}

void terminal_move_to(int64_t x, int64_t y) {
    ScreenInfo info;
    if (!host_screen_info(&info)) return;
    if (x < 0 || x >= SCREEN_COLUMNS || y < 0 || y >= info.rows) return;
    host_set_cursor(int(x), int(y));
}

void terminal_address(uint8_t row, uint8_t column) {
    terminal_move_to(int64_t(column) - ADDRESS_OFFSET, int64_t(row) - ADDRESS_OFFSET);
}

void terminal_home() { terminal_move_to(0, 0); }

void terminal_clear_screen() {
    ScreenInfo info;
    if (!host_screen_info(&info)) return;
    host_set_cursor(0, 0);
    host_fill_cells(0, 0, screen_cells(info));
}

void terminal_erase_to_screen_end() {
    ScreenInfo info;
    if (!host_screen_info(&info)) return;
    host_fill_cells(info.cursor_x, info.cursor_y, screen_cells(info));  // stops at the screen's end
}

void terminal_erase_to_line_end() {
    ScreenInfo info;
    if (!host_screen_info(&info)) return;
    host_fill_cells(info.cursor_x, info.cursor_y, uint32_t(SCREEN_COLUMNS - info.cursor_x));
}

// Without a screen the LF goes out as it is, as every byte does there.
void terminal_line_down() {
    ScreenInfo info;
    if (!host_screen_info(&info)) {
        terminal_plain(LF);
        return;
    }
    if (wrap_pending) host_set_cursor(info.cursor_x, info.cursor_y - 1);
    wrap_pending = 0;
    host_screen_index();
}

void terminal_save_cursor() {
    ScreenInfo info;
    if (!host_screen_info(&info)) return;
    saved_x = info.cursor_x;
    saved_y = info.cursor_y;
}

void terminal_restore_cursor() { host_set_cursor(saved_x, saved_y); }

void terminal_forget_saved_cursor() {
    saved_x = 0;
    saved_y = 0;
}

bool terminal_common_control(uint8_t c) {
    switch (c) {
    case CR:
    case LF:
    case BS:
    case TAB:
    case BEL:
        terminal_plain(c);
        return true;
    default:
        return false;
    }
}
