// The screen's actions (console/screen.h), by ScreenOp: each changes the
// model and sends the terminal the same operation, then, where the
// terminal's cursor could differ, the position the model holds.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "console/screen.h"
#include "console/screen_parts.h"

namespace {

void move_to(Screen& s, const ScreenAction& action) {
    if (action.a < 0 || action.a >= SCREEN_COLUMNS || action.b < 0 || action.b >= s.rows) return;
    s.x = int(action.a);
    s.y = int(action.b);
    cursor_to_model(s);
}

// Inside the scroll region a vertical move stops at the region's edges, as
// on a VT100; elsewhere at the screen's.
void move_by(Screen& s, const ScreenAction& action) {
    bool inside = s.y >= s.region_top && s.y <= s.region_bottom;
    int top = inside ? s.region_top : 0;
    int bottom = inside ? s.region_bottom : s.rows - 1;
    s.x = int(std::clamp<int64_t>(s.x + action.a, 0, SCREEN_COLUMNS - 1));
    s.y = int(std::clamp<int64_t>(s.y + action.b, top, bottom));
    cursor_to_model(s);
}

void line_down(Screen& s, const ScreenAction&) {
    move_down_scrolling(s);
    // clang-format off
    output_put("\x1b" "D");
    // clang-format on
    cursor_to_model(s);
}

void reverse_index(Screen& s, const ScreenAction&) {
    if (s.y == s.region_top) {
        shift_rows(s, s.region_top, s.region_bottom, -1);
    } else if (s.y > 0) {
        --s.y;
    }
    // clang-format off
    output_put("\x1b" "M");
    // clang-format on
    cursor_to_model(s);
}

// Empties `count` cells from (x, y), running on from one row into the next
// and stopping at the end of the screen; the cursor stays where it is. Cells
// past a narrower terminal's edge are emptied in the model only: the terminal,
// whose cursor stops in its last column, would empty that column instead.
void fill(Screen& s, int x, int y, int64_t count) {
    const int64_t total = int64_t(s.rows) * SCREEN_COLUMNS;
    int64_t start = int64_t(cell_index(x, y));
    int64_t end = std::min(total, start + std::max<int64_t>(count, 0));
    for (int64_t at = start; at < end;) {
        int64_t row = at / SCREEN_COLUMNS;
        int64_t row_end = (row + 1) * SCREEN_COLUMNS;
        int64_t segment_end = std::min(end, row_end);
        std::fill(s.cells.begin() + at, s.cells.begin() + segment_end, uint8_t(0));
        std::fill(s.looks.begin() + at, s.looks.begin() + segment_end, uint16_t(0));
        if (at % SCREEN_COLUMNS >= s.window_columns) {
            at = segment_end;
            continue;
        }
        output_cursor_move(int(at % SCREEN_COLUMNS), int(row));
        if (segment_end == row_end) {
            output_put("\x1b[K");  // to the row's end, past column 80 too
        } else {
            char text[24];
            int length = std::snprintf(text, sizeof text, "\x1b[%dX", int(segment_end - at));
            output_put(text, size_t(length));
        }
        at = segment_end;
    }
    if (start < end) cursor_to_model(s);
}

void clear(Screen& s, const ScreenAction&) {
    s.x = 0;
    s.y = 0;
    output_cursor_move(0, 0);
    fill(s, 0, 0, int64_t(s.rows) * SCREEN_COLUMNS);
    s.lowest = -1;
    arm_exit(s);
}

void erase_to_screen_end(Screen& s, const ScreenAction&) {
    fill(s, s.x, s.y, int64_t(s.rows) * SCREEN_COLUMNS);
}
void erase_from_screen_start(Screen& s, const ScreenAction&) { fill(s, 0, 0, int64_t(cell_index(s.x, s.y))); }
void erase_to_line_end(Screen& s, const ScreenAction&) { fill(s, s.x, s.y, SCREEN_COLUMNS - s.x); }
void erase_from_line_start(Screen& s, const ScreenAction&) { fill(s, 0, s.y, s.x); }
void erase_line(Screen& s, const ScreenAction&) { fill(s, 0, s.y, SCREEN_COLUMNS); }
void erase_chars(Screen& s, const ScreenAction& action) {
    fill(s, s.x, s.y, std::min<int64_t>(action.a, SCREEN_COLUMNS - s.x));
}

void append_count(const char* format, int value) {
    char text[32];
    int length = std::snprintf(text, sizeof text, format, value);
    output_put(text, size_t(length));
}

// Inserts (pushing the rows below down) or deletes (pulling them up) `count`
// rows at the cursor's, within the scroll region; the cursor goes to column 0.
void edit_lines(Screen& s, int64_t wanted, bool insert) {
    if (s.y < s.region_top || s.y > s.region_bottom || wanted <= 0) return;
    int count = int(std::min<int64_t>(wanted, s.region_bottom - s.y + 1));
    shift_rows(s, s.y, s.region_bottom, insert ? -count : count);
    s.x = 0;
    append_count(insert ? "\x1b[%dL" : "\x1b[%dM", count);
    cursor_to_model(s);
}

void insert_lines(Screen& s, const ScreenAction& action) { edit_lines(s, action.a, true); }
void delete_lines(Screen& s, const ScreenAction& action) { edit_lines(s, action.a, false); }

// Inserts blank cells at the cursor (pushing the rest of the row right) or
// deletes cells there (pulling it left); the cells pushed off the row are lost.
void edit_chars(Screen& s, int64_t wanted, bool insert) {
    if (wanted <= 0) return;
    int count = int(std::min<int64_t>(wanted, SCREEN_COLUMNS - s.x));
    size_t at = cell_index(s.x, s.y);
    size_t kept = size_t(SCREEN_COLUMNS - s.x - count);
    size_t from = insert ? at : at + size_t(count);
    size_t to = insert ? at + size_t(count) : at;
    size_t emptied = insert ? at : cell_index(SCREEN_COLUMNS - count, s.y);
    std::memmove(&s.cells[to], &s.cells[from], kept);
    std::memmove(&s.looks[to], &s.looks[from], kept * sizeof s.looks[0]);
    std::fill_n(&s.cells[emptied], count, uint8_t(0));
    std::fill_n(&s.looks[emptied], count, uint16_t(0));
    if (s.x >= s.window_columns) return;  // past a narrower terminal's edge: nothing of it shows
    append_count(insert ? "\x1b[%d@" : "\x1b[%dP", count);
    cursor_to_model(s);
}

void insert_chars(Screen& s, const ScreenAction& action) { edit_chars(s, action.a, true); }
void delete_chars(Screen& s, const ScreenAction& action) { edit_chars(s, action.a, false); }

// The terminal's own defaults are to be put back at the end.
void note_modes_changed(Screen& s) {
    s.modes_changed = true;
    if (s.sink == ScreenSink::Terminal) host_note_display_modes();
}

void set_region(Screen& s, const ScreenAction& action) {
    if (action.a < 0 || action.b >= s.rows || action.a >= action.b) return;
    s.region_top = int(action.a);
    s.region_bottom = int(action.b);
    emit_region(s);
    note_modes_changed(s);
    s.x = 0;
    s.y = 0;
    cursor_to_model(s);
}

void insert_mode(Screen& s, const ScreenAction& action) {
    bool on = action.a != 0;
    if (s.insert_mode == on) return;
    s.insert_mode = on;
    output_put(on ? "\x1b[4h" : "\x1b[4l");
    note_modes_changed(s);
}

void show_cursor(Screen& s, const ScreenAction& action) {
    s.cursor_hidden = action.a == 0;
    output_put(s.cursor_hidden ? "\x1b[?25l" : "\x1b[?25h");
    note_modes_changed(s);
}

// The SGR codes passed to the terminal and kept for the cells: bold, half
// intensity, underline, blink, reverse, their ends, and the eight colours;
// other codes are dropped.
bool apply_attribute(uint16_t& look, int code) {
    constexpr uint16_t FOREGROUND = LOOK_COLOUR_MASK << LOOK_FOREGROUND_SHIFT;
    constexpr uint16_t BACKGROUND = LOOK_COLOUR_MASK << LOOK_BACKGROUND_SHIFT;
    switch (code) {
    case 0: look = 0; return true;
    case 1: look |= LOOK_BOLD; return true;
    case 2: look |= LOOK_HALF; return true;
    case 4: look |= LOOK_UNDERLINE; return true;
    case 5: look |= LOOK_BLINK; return true;
    case 7: look |= LOOK_REVERSE; return true;
    case 22: look &= uint16_t(~(LOOK_BOLD | LOOK_HALF)); return true;
    case 24: look &= uint16_t(~LOOK_UNDERLINE); return true;
    case 25: look &= uint16_t(~LOOK_BLINK); return true;
    case 27: look &= uint16_t(~LOOK_REVERSE); return true;
    case 39: look &= uint16_t(~FOREGROUND); return true;
    case 49: look &= uint16_t(~BACKGROUND); return true;
    default: break;
    }
    if (code >= 30 && code <= 37) {
        look = uint16_t((look & ~FOREGROUND) | (code - 30 + 1) << LOOK_FOREGROUND_SHIFT);
        return true;
    }
    if (code >= 40 && code <= 47) {
        look = uint16_t((look & ~BACKGROUND) | (code - 40 + 1) << LOOK_BACKGROUND_SHIFT);
        return true;
    }
    return false;
}

void attributes(Screen& s, const ScreenAction& action) {
    std::string sequence;
    for (int64_t i = 0; i < action.a; ++i) {
        if (!apply_attribute(s.look, action.codes[i])) continue;
        sequence += sequence.empty() ? "\x1b[" : ";";
        sequence += std::to_string(action.codes[i]);
    }
    if (sequence.empty()) return;
    output_put(sequence + "m");
    note_modes_changed(s);
}

void save_cursor(Screen& s, const ScreenAction&) {
    s.saved_x = s.x;
    s.saved_y = s.y;
}

void restore_cursor(Screen& s, const ScreenAction&) { move_to(s, {ScreenOp::MoveTo, s.saved_x, s.saved_y}); }

void reset_modes(Screen& s, const ScreenAction&) {
    s.saved_x = 0;
    s.saved_y = 0;
    if (!s.modes_changed) return;
    output_put("\x1b[0m\x1b[?25h\x1b[4l");
    s.insert_mode = false;
    s.cursor_hidden = false;
    s.look = 0;
    if (region_is_set(s)) {
        s.region_top = 0;
        s.region_bottom = s.rows - 1;
        emit_whole_region(s);
        cursor_to_model(s);
    }
    s.modes_changed = false;
}

struct ActionEntry {
    void (*act)(Screen& s, const ScreenAction& action);
    WrapEffect wrap;
};

// By ScreenOp.
constexpr ActionEntry ACTIONS[] = {
    {move_to, WrapEffect::End},
    {move_by, WrapEffect::End},
    {line_down, WrapEffect::LineEnd},
    {reverse_index, WrapEffect::End},
    {clear, WrapEffect::End},
    {erase_to_screen_end, WrapEffect::EndHeld},
    {erase_from_screen_start, WrapEffect::EndHeld},
    {erase_to_line_end, WrapEffect::EndHeld},
    {erase_from_line_start, WrapEffect::EndHeld},
    {erase_line, WrapEffect::EndHeld},
    {erase_chars, WrapEffect::EndHeld},
    {insert_lines, WrapEffect::End},
    {delete_lines, WrapEffect::End},
    {insert_chars, WrapEffect::End},
    {delete_chars, WrapEffect::End},
    {set_region, WrapEffect::End},
    {insert_mode, WrapEffect::Keep},
    {show_cursor, WrapEffect::Keep},
    {attributes, WrapEffect::Keep},
    {save_cursor, WrapEffect::Keep},
    {restore_cursor, WrapEffect::End},
    {reset_modes, WrapEffect::End},
};
static_assert(std::size(ACTIONS) == size_t(ScreenOp::Count));

}  // namespace

void screen_act(Screen& s, const ScreenAction& action) {
    if (!screen_present(s)) return;
    const ActionEntry& entry = ACTIONS[size_t(action.op)];
    drawing(s, [&] {
        end_wrap(s, entry.wrap);
        entry.act(s, action);
    });
}
