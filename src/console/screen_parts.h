// What the screen model's files share (console/screen.cpp, the model and
// its drawing; console/screen_actions.cpp, the actions): cell addressing,
// the rows' shifts, the scroll region's codes, the wrap rule and the gate
// for a terminal shorter than the screen.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/screen.h"
#include "host/clock.h"
#include "host/output.h"

inline size_t cell_index(int x, int y) { return size_t(y) * SCREEN_COLUMNS + size_t(x); }

// A scroll region other than the whole screen is set.
inline bool region_is_set(const Screen& s) { return s.region_top != 0 || s.region_bottom != s.rows - 1; }

void emit_region(const Screen& s);        // the program's scroll region
void emit_whole_region(const Screen& s);  // the region of a screen without one
// Rows first..last (both included) move up by `count` rows (down for a
// negative count); the rows left behind are empty. The terminal is not told.
void shift_rows(Screen& s, int first, int last, int count);
// One row down; at the bottom of the scroll region the region scrolls up.
void move_down_scrolling(Screen& s);
// The terminal's cursor to the model's. On a narrower terminal, when the
// model's stands past its edge, the terminal's stops in its last column, out
// of step until the next character it shows.
void cursor_to_model(Screen& s);
// The cursor's fresh line for every way out, told to the host.
void arm_exit(const Screen& s);
// The whole picture from the model: every visible cell with its attributes,
// then the modes and the cursor.
void draw_all(Screen& s);

// The wrap rule. A printable character written in column 79 either moves the
// cursor on at once to column 0 of the next row, scrolling at the bottom, as
// a PC console and an ADM-3A do (Wrap::Advanced), or, as a VT100 does, leaves
// it in column 79 with the wrap held until the next printable character
// (Wrap::Held), so that writing the bottom right cell scrolls nothing. The
// real terminal is made to do the same: a CR LF where the model wraps.
// What comes next settles the wrap (end_wrap):
// - a printable character after a held wrap goes to the next row first;
// - a line end (CR, LF, a terminal's index) after an advance takes it back,
//   so that 80 characters and CR LF fill exactly one row;
// - attributes and modes leave the wrap as it is, and erases leave an advance
//   (the cursor stays);
// - anything else acts where the cursor stands. After a held wrap the
//   terminal's cursor is put there explicitly, since terminals differ on
//   where theirs stands then (in column 79, or past it on one wider than 80
//   columns); a line end need not, every terminal takes a CR alike.
enum class WrapEffect : uint8_t { Keep, EndHeld, End, LineEnd };
void end_wrap(Screen& s, WrapEffect effect);

constexpr uint32_t SHORT_WINDOW_DELAY_MS = 20;  // the longest a short window's picture lags

// On a terminal shorter than the screen the model's own bytes would land on
// the wrong rows (the terminal keeps its cursor inside itself): what an
// operation sent is taken back, and the visible part is drawn again from the
// model instead, at most every 20 ms and before keys are read.
template <typename Operation>
void drawing(Screen& s, Operation operation) {
    if (s.short_window && output.length > OUTPUT_CAPACITY / 2) output_flush();
    size_t before = output.length;
    operation();
    if (s.short_window) {
        output.length = before;
        s.stale = true;
        if (host_coarse_ms() - s.drawn_at >= SHORT_WINDOW_DELAY_MS) draw_all(s);
    }
    output_settle(before);
}
