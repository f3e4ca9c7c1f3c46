// The console's screen model (console/screen.h). Each change to the model is
// sent to the terminal at once as the same operation in VT100 codes, followed
// by the cursor position the model holds wherever the terminal's own cursor
// could differ, so that the cursor the console device reads back is where
// the terminal's is. Control bytes other than BEL, BS, TAB, LF and CR are not
// drawn, or drawn as code page 437 glyphs when the terminal personality asks
// for them (pc); bytes from 0x80 up show as glyphs: no byte a program writes
// reaches the terminal as a control sequence.
#include "console/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/ascii.h"
#include "console/streams.h"
#include "host/clock.h"
#include "host/glyphs.h"

Screen screen;

void Screen::reset() {
    Screen fresh;
    fresh.control_glyphs = control_glyphs;
    fresh.held_wrap = held_wrap;
    fresh.wanted_rows = wanted_rows;
    *this = std::move(fresh);
}

namespace {

constexpr uint32_t SHORT_WINDOW_DELAY_MS = 20;  // the longest a short window's picture lags

void size_cells(Screen& s, int rows) {
    s.rows = rows;
    s.short_window = s.window_rows < rows;
    s.cells.assign(size_t(rows) * SCREEN_COLUMNS, 0);
    s.looks.assign(size_t(rows) * SCREEN_COLUMNS, 0);
    s.region_top = 0;
    s.region_bottom = rows - 1;
}

void emit_whole_region(const Screen& s);

// Every way out leaves the terminal's cursor on a fresh line below the
// picture: the row after the lowest one drawn on, or on a terminal no taller
// than the screen, when that is its last row, a line end after it.
void arm_exit(const Screen& s) {
    if (s.sink != ScreenSink::Terminal) return;
    int row = s.lowest + 1;
    if (row < s.window_rows) {
        host_set_exit_row(row, false);
    } else {
        host_set_exit_row(s.window_rows - 1, true);
    }
}

void note_drawn_row(Screen& s) {
    if (s.y <= s.lowest) return;
    s.lowest = s.y;
    arm_exit(s);
}

void open_terminal_screen(Screen& s) {
    TerminalFacts facts = host_probe_terminal();
    if (!facts.is_terminal) {
        s.sink = ScreenSink::None;
        s.err_terminal = facts.err_terminal;
        return;
    }
    s.sink = ScreenSink::Terminal;
    s.window_rows = facts.window_rows;
    size_cells(s, s.wanted_rows);
    s.utf8 = facts.utf8;
    s.err_on_screen = facts.err_on_screen;
    s.err_terminal = facts.err_terminal;
    // Unknown position: the bottom row, where a shell prompt usually is.
    int x = facts.cursor_known ? facts.cursor_x : 0;
    int y = facts.cursor_known ? facts.cursor_y : std::min(s.rows, s.window_rows) - 1;
    bool moved = x < 0 || x >= SCREEN_COLUMNS || y < 0;
    if (y >= s.rows) {
        // Below the screen on a taller terminal: the text above moves up
        // until the cursor's row is the screen's last.
        output_cursor_move(0, s.window_rows - 1);
        for (int i = s.rows - 1; i < y; ++i) output_put('\n');
        moved = true;
    }
    s.x = std::clamp(x, 0, SCREEN_COLUMNS - 1);
    s.y = std::clamp(y, 0, s.rows - 1);
    if (s.window_rows > s.rows) {
        emit_whole_region(s);  // homes the terminal's cursor
        moved = true;
    }
    if (moved) output_cursor_move(s.x, s.y);
    // The shell's text above the cursor is part of the picture, and so is its row when it holds text.
    s.lowest = s.x > 0 ? s.y : s.y - 1;
    arm_exit(s);
}

size_t cell_index(int x, int y) { return size_t(y) * SCREEN_COLUMNS + size_t(x); }

bool region_is_set(const Screen& s) { return s.region_top != 0 || s.region_bottom != s.rows - 1; }

// The scroll region of a screen without one: the terminal's whole height, or
// on a taller terminal the screen's rows, so that the rows below stay as they are.
void emit_whole_region(const Screen& s) {
    if (s.window_rows <= s.rows) {
        output_put("\x1b[r");
        return;
    }
    char text[32];
    int length = std::snprintf(text, sizeof text, "\x1b[1;%dr", s.rows);
    output_put(text, size_t(length));
    if (s.sink == ScreenSink::Terminal) host_note_display_modes();
}

void emit_region(const Screen& s) {
    char text[32];
    int length = std::snprintf(text, sizeof text, "\x1b[%d;%dr", s.region_top + 1, s.region_bottom + 1);
    output_put(text, size_t(length));
}

// Rows first..last (both included) move up by `count` rows (down for a
// negative count); the rows left behind are empty. The terminal is not told.
void shift_rows(Screen& s, int first, int last, int count) {
    int height = last - first + 1;
    if (height <= 0 || count == 0) return;
    int moved = std::min(std::abs(count), height);
    size_t kept = size_t(height - moved) * SCREEN_COLUMNS;
    size_t cleared = size_t(moved) * SCREEN_COLUMNS;
    size_t from = cell_index(0, count > 0 ? first + moved : first);
    size_t to = cell_index(0, count > 0 ? first : first + moved);
    size_t emptied = cell_index(0, count > 0 ? last - moved + 1 : first);
    std::memmove(&s.cells[to], &s.cells[from], kept);
    std::memmove(&s.looks[to], &s.looks[from], kept * sizeof s.looks[0]);
    std::memset(&s.cells[emptied], 0, cleared);
    std::fill_n(&s.looks[emptied], cleared, uint16_t(0));
}

// One row down; at the bottom of the scroll region the region scrolls up.
void move_down_scrolling(Screen& s) {
    if (s.y == s.region_bottom) {
        shift_rows(s, s.region_top, s.region_bottom, 1);
    } else if (s.y + 1 < s.rows) {
        ++s.y;
    }
}

// The text-mode line end: column 0 of the next row, scrolling at the bottom.
// At column 0 the LF alone does it, whatever the tty does with a LF, and the
// terminal has one control character less to read.
void line_feed(Screen& s) {
    bool at_row_start = s.x == 0;
    s.x = 0;
    move_down_scrolling(s);
    output_put(at_row_start ? "\n" : "\r\n");
}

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

void end_wrap(Screen& s, WrapEffect effect) {
    if (s.wrap == Wrap::None || effect == WrapEffect::Keep) return;
    if (s.wrap == Wrap::Held) {
        if (effect != WrapEffect::LineEnd) output_cursor_move(s.x, s.y);
    } else if (effect == WrapEffect::EndHeld) {
        return;
    } else if (effect == WrapEffect::LineEnd && s.y > 0) {
        --s.y;
        output_cursor_move(s.x, s.y);
    }
    s.wrap = Wrap::None;
}

// Printable ASCII shows as itself, everything else as its glyph.
void emit_character(const Screen& s, uint8_t c) {
    if (c >= 0x20 && c < 0x7F) {
        output_put(char(c));
        return;
    }
    std::string glyph;
    append_glyph(glyph, c, s.utf8);
    output_put(glyph);
}

void put_visible(Screen& s, uint8_t c) {
    if (s.wrap == Wrap::Held) line_feed(s);
    s.wrap = Wrap::None;
    note_drawn_row(s);
    size_t at = cell_index(s.x, s.y);
    if (s.insert_mode) {
        size_t moved = size_t(SCREEN_COLUMNS - 1 - s.x);
        std::memmove(&s.cells[at + 1], &s.cells[at], moved);
        std::memmove(&s.looks[at + 1], &s.looks[at], moved * sizeof s.looks[0]);
    }
    s.cells[at] = c;
    s.looks[at] = s.look;
    emit_character(s, c);
    if (++s.x < SCREEN_COLUMNS) return;
    if (s.held_wrap) {
        s.x = SCREEN_COLUMNS - 1;
        s.wrap = Wrap::Held;
    } else {
        line_feed(s);
        s.wrap = Wrap::Advanced;
    }
}

void put_byte(Screen& s, uint8_t c) {
    switch (c) {
    case BEL:
        output_put('\a');
        break;
    case BS:
        end_wrap(s, WrapEffect::End);
        if (s.x > 0) {
            --s.x;
            output_put('\b');
        }
        break;
    case TAB:  // blanks to the next multiple of 8
        end_wrap(s, WrapEffect::End);
        if (!s.held_wrap) {
            do {
                put_visible(s, ' ');
            } while (s.x % 8 != 0);
            break;
        }
        // As on a VT100: no further than column 79, and never a wrap.
        while (s.x < SCREEN_COLUMNS - 1) {
            put_visible(s, ' ');
            if (s.x % 8 == 0) break;
        }
        break;
    case LF:
        end_wrap(s, WrapEffect::LineEnd);
        line_feed(s);
        break;
    case CR:
        end_wrap(s, WrapEffect::LineEnd);
        s.x = 0;
        output_put('\r');
        break;
    default:
        if (c >= 0x20 || s.control_glyphs) put_visible(s, c);
        break;
    }
}

void draw_all(Screen& s);

// The terminal's size changed: the screen keeps its size and is drawn again
// whole. A terminal made narrower than 80 columns loses its automatic wrap
// from now on.
void follow_resize(Screen& s) {
    host_fit_autowrap();
    s.window_rows = host_window_rows();
    s.short_window = s.window_rows < s.rows;
    draw_all(s);
}

// The SGR codes of a cell's attributes, normal first.
std::string look_codes(uint16_t look) {
    std::string codes = "0";
    static constexpr struct {
        uint16_t bit;
        const char* code;
    } RENDITIONS[] = {{LOOK_BOLD, ";1"}, {LOOK_HALF, ";2"}, {LOOK_UNDERLINE, ";4"}, {LOOK_BLINK, ";5"},
                      {LOOK_REVERSE, ";7"}};
    for (const auto& rendition : RENDITIONS) {
        if (look & rendition.bit) codes += rendition.code;
    }
    int foreground = (look >> LOOK_FOREGROUND_SHIFT) & LOOK_COLOUR_MASK;
    int background = (look >> LOOK_BACKGROUND_SHIFT) & LOOK_COLOUR_MASK;
    if (foreground != 0) codes += ";" + std::to_string(30 + foreground - 1);
    if (background != 0) codes += ";" + std::to_string(40 + background - 1);
    return codes;
}

void emit_look(uint16_t look) { output_put("\x1b[" + look_codes(look) + "m"); }

// A stop gave the terminal its defaults back: the scroll region, insert mode,
// the hidden cursor and the attributes are set again.
void resend_modes(Screen& s) {
    if (s.short_window) {
        // Only whole pictures are sent there: no region or insert mode of the program's.
    } else if (region_is_set(s)) {
        emit_region(s);
    } else if (s.window_rows > s.rows) {
        emit_whole_region(s);
    }
    if (!s.modes_changed) return;
    if (s.sink == ScreenSink::Terminal) host_note_display_modes();
    if (s.insert_mode && !s.short_window) output_put("\x1b[4h");
    if (s.cursor_hidden) output_put("\x1b[?25l");
    if (s.look != 0) emit_look(s.look);
}

// The terminal's cursor where the model's is, or on a short window's last row.
void place_cursor(const Screen& s) { output_cursor_move(s.x, std::min(s.y, s.window_rows - 1)); }

// Takes the signal handlers' news before the model is used.
void take_signal_news(Screen& s) {
    if (host_take_resize()) follow_resize(s);
    // A stop gave the terminal its defaults back and put its cursor below
    // the picture, where the shell wrote: all of it is drawn again.
    if (host_take_resync()) draw_all(s);
}

// The whole picture from the model: every visible cell with its
// attributes, then the modes and the cursor.
void draw_all(Screen& s) {
    output_put("\x1b[0m\x1b[4l");
    emit_whole_region(s);
    uint16_t look = 0;
    for (int y = 0; y < std::min(s.rows, s.window_rows); ++y) {
        output_cursor_move(0, y);
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            size_t at = cell_index(x, y);
            if (s.looks[at] != look) {
                look = s.looks[at];
                emit_look(look);
            }
            emit_character(s, s.cells[at] == 0 ? ' ' : s.cells[at]);
        }
    }
    if (look != 0) output_put("\x1b[0m");
    resend_modes(s);
    place_cursor(s);
    arm_exit(s);
    s.stale = false;
    s.drawn_at = host_coarse_ms();
}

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

}  // namespace

bool screen_present(Screen& s) {
    if (streams_capturing) return false;
    if (s.sink == ScreenSink::Unknown) open_terminal_screen(s);
    if (s.sink == ScreenSink::Terminal && host_signal_news()) take_signal_news(s);
    return s.sink == ScreenSink::Terminal || s.sink == ScreenSink::Capture;
}

void screen_put(Screen& s, uint8_t c) {
    size_t before = output.length;
    if (s.sink == ScreenSink::Terminal && c >= 0x20 && c < DEL && s.x < SCREEN_COLUMNS - 1 && !s.short_window &&
        s.wrap == Wrap::None && !s.insert_mode && before < OUTPUT_CAPACITY && !output.closed &&
        !host_signal_news() && !streams_capturing) {
        // Printable ASCII inside the row, the common case: one cell, one byte.
        if (s.y > s.lowest) note_drawn_row(s);
        size_t at = cell_index(s.x++, s.y);
        s.cells[at] = c;
        s.looks[at] = s.look;
        output.pending[before] = char(c);
        output.length = before + 1;
    } else if (screen_present(s)) {
        if (output.closed) return;
        drawing(s, [&] { put_byte(s, c); });
        return;
    } else {
        if (output.closed) return;
        output_put(char(c));
    }
    output_settle(before);
}

void screen_put_text(Screen& s, const char* data, size_t length) {
    for (size_t i = 0; i < length; ++i) drawing(s, [&] { put_byte(s, uint8_t(data[i])); });
}

// The actions. Each changes the model and sends the terminal the same
// operation, then where it could differ the cursor position the model holds.
namespace {

void move_to(Screen& s, const ScreenAction& action) {
    if (action.a < 0 || action.a >= SCREEN_COLUMNS || action.b < 0 || action.b >= s.rows) return;
    s.x = int(action.a);
    s.y = int(action.b);
    output_cursor_move(s.x, s.y);
}

// Inside the scroll region a vertical move stops at the region's edges, as
// on a VT100; elsewhere at the screen's.
void move_by(Screen& s, const ScreenAction& action) {
    bool inside = s.y >= s.region_top && s.y <= s.region_bottom;
    int top = inside ? s.region_top : 0;
    int bottom = inside ? s.region_bottom : s.rows - 1;
    s.x = int(std::clamp<int64_t>(s.x + action.a, 0, SCREEN_COLUMNS - 1));
    s.y = int(std::clamp<int64_t>(s.y + action.b, top, bottom));
    output_cursor_move(s.x, s.y);
}

void line_down(Screen& s, const ScreenAction&) {
    move_down_scrolling(s);
    output_put("\x1b" "D");
    output_cursor_move(s.x, s.y);
}

void reverse_index(Screen& s, const ScreenAction&) {
    if (s.y == s.region_top) {
        shift_rows(s, s.region_top, s.region_bottom, -1);
    } else if (s.y > 0) {
        --s.y;
    }
    output_put("\x1b" "M");
    output_cursor_move(s.x, s.y);
}

// Empties `count` cells from (x, y), running on from one row into the next
// and stopping at the end of the screen; the cursor stays where it is.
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
    if (start < end) output_cursor_move(s.x, s.y);
}

void clear(Screen& s, const ScreenAction&) {
    s.x = 0;
    s.y = 0;
    output_cursor_move(0, 0);
    fill(s, 0, 0, int64_t(s.rows) * SCREEN_COLUMNS);
    s.lowest = -1;
    arm_exit(s);
}

void erase_to_screen_end(Screen& s, const ScreenAction&) { fill(s, s.x, s.y, int64_t(s.rows) * SCREEN_COLUMNS); }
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
    output_cursor_move(s.x, s.y);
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
    append_count(insert ? "\x1b[%d@" : "\x1b[%dP", count);
    output_cursor_move(s.x, s.y);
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
    output_cursor_move(s.x, s.y);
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

void restore_cursor(Screen& s, const ScreenAction&) {
    move_to(s, {ScreenOp::MoveTo, s.saved_x, s.saved_y});
}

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
        output_cursor_move(s.x, s.y);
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

void screen_redraw(Screen& s) {
    if (!screen_present(s)) return;
    size_t before = output.length;
    draw_all(s);
    output_settle(before);
}

void screen_set_rows(Screen& s, int wanted) {
    int rows = std::clamp(wanted, 1, MAX_SCREEN_ROWS);
    s.wanted_rows = rows;
    if (s.sink != ScreenSink::Terminal || rows == s.rows) return;
    std::vector<uint8_t> cells = std::move(s.cells);
    std::vector<uint16_t> looks = std::move(s.looks);
    size_t kept = size_t(std::min(rows, s.rows)) * SCREEN_COLUMNS;
    size_cells(s, rows);
    std::copy_n(cells.begin(), kept, s.cells.begin());
    std::copy_n(looks.begin(), kept, s.looks.begin());
    s.y = std::min(s.y, rows - 1);
    s.saved_y = std::min(s.saved_y, rows - 1);
    s.lowest = std::min(s.lowest, rows - 1);
    size_t before = output.length;
    draw_all(s);
    output_settle(before);
}

void screen_catch_up(Screen& s) {
    if (!screen_present(s) || !s.stale) return;  // a resize is taken here too
    size_t before = output.length;
    draw_all(s);
    output_settle(before);
}

void screen_capture_start(Screen& s, int rows, bool utf8, int window_rows) {
    s.reset();
    s.sink = ScreenSink::Capture;
    s.window_rows = window_rows > 0 ? window_rows : rows;
    size_cells(s, std::clamp(rows, 1, MAX_SCREEN_ROWS));
    s.utf8 = utf8;
    output_capture(true);
}

void screen_capture_stop(Screen& s) {
    s.reset();
    output_capture(false);
}

uint8_t screen_cell(const Screen& s, int x, int y) {
    if (x < 0 || x >= SCREEN_COLUMNS || y < 0 || y >= s.rows || s.cells.empty()) return 0;
    return s.cells[cell_index(x, y)];
}

std::string screen_row(const Screen& s, int y) {
    std::string row;
    for (int x = 0; x < SCREEN_COLUMNS; ++x) {
        uint8_t c = screen_cell(s, x, y);
        row += c == 0 ? ' ' : char(c);
    }
    return row;
}

std::string screen_terminal_bytes() {
    output_flush();
    return output.captured;
}
