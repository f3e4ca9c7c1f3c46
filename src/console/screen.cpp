// The console's screen model (console/screen.h). Each change to the model is
// sent to the terminal at once as the same operation in VT100 codes, followed
// by the cursor position the model holds wherever the terminal's own cursor
// could differ, so that the cursor the console device reads back is where
// the terminal's is. Control bytes other than BEL, BS, TAB, LF and CR are not
// drawn, or drawn as code page 437 glyphs when the terminal personality asks
// for them (pc); bytes from 0x80 up show as glyphs: no byte a program writes
// reaches the terminal as a control sequence.
#include "console/screen.h"
#include "console/screen_parts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/ascii.h"
#include "console/streams.h"
#include "host/clock.h"
#include "host/glyphs.h"

void Screen::reset() {
    Screen fresh;
    fresh.control_glyphs = control_glyphs;
    fresh.held_wrap = held_wrap;
    fresh.wanted_rows = wanted_rows;
    *this = std::move(fresh);
}

namespace {

void size_cells(Screen& s, int rows) {
    s.rows = rows;
    s.short_window = s.window_rows < rows;
    s.cells.assign(size_t(rows) * SCREEN_COLUMNS, 0);
    s.looks.assign(size_t(rows) * SCREEN_COLUMNS, 0);
    s.region_top = 0;
    s.region_bottom = rows - 1;
}

// Whether the terminal's cursor may stand elsewhere than the model's (see Screen).
void set_clipped(Screen& s, bool clipped) {
    s.clipped = clipped;
    s.plain_columns = clipped ? 0 : std::min(SCREEN_COLUMNS, s.window_columns) - 1;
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
    s.window_columns = facts.window_columns;
    set_clipped(s, false);
    size_cells(s, s.wanted_rows);
    s.utf8 = facts.utf8;
    s.err_on_screen = facts.err_on_screen;
    s.err_terminal = facts.err_terminal;
    // Unknown position: the terminal's bottom row, where a shell prompt usually is.
    int x = facts.cursor_known ? facts.cursor_x : 0;
    int y = facts.cursor_known ? facts.cursor_y : s.window_rows - 1;
    bool moved = !facts.cursor_known || x < 0 || x >= SCREEN_COLUMNS || y < 0;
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
    if (moved) cursor_to_model(s);
    // The shell's text above the cursor is part of the picture, and so is its row when it holds text.
    s.lowest = s.x > 0 ? s.y : s.y - 1;
    arm_exit(s);
}

// The text-mode line end: column 0 of the next row, scrolling at the bottom.
// At column 0 the LF alone does it, whatever the tty does with a LF, and the
// terminal has one control character less to read.
void line_feed(Screen& s) {
    bool at_row_start = s.x == 0;
    s.x = 0;
    move_down_scrolling(s);
    output_put(at_row_start ? "\n" : "\r\n");
    if (s.clipped) set_clipped(s, false);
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
    if (s.x < s.window_columns && !s.clipped) {
        emit_character(s, c);
    } else if (s.x < s.window_columns) {
        cursor_to_model(s);
        emit_character(s, c);
    } else if (!s.clipped) {
        set_clipped(s, true);
    }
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
    case BEL: output_put('\a'); break;
    case BS:
        end_wrap(s, WrapEffect::End);
        if (s.x > 0) {
            --s.x;
            if (!s.clipped) output_put('\b');  // else the next character puts the cursor right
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
        if (s.clipped) set_clipped(s, false);
        break;
    default:
        if (c >= 0x20 || s.control_glyphs) put_visible(s, c);
        break;
    }
}

// The terminal's size changed: the screen keeps its size and is drawn again
// whole. A terminal made narrower than 80 columns loses its automatic wrap
// from now on.
void follow_resize(Screen& s) {
    host_fit_autowrap();
    s.window_rows = host_window_rows();
    s.window_columns = host_window_columns();
    s.short_window = s.window_rows < s.rows;
    draw_all(s);
}

// The SGR codes of a cell's attributes, normal first.
std::string look_codes(uint16_t look) {
    std::string codes = "0";
    static constexpr struct {
        uint16_t bit;
        const char* code;
    } RENDITIONS[] = {{LOOK_BOLD, ";1"},
                      {LOOK_HALF, ";2"},
                      {LOOK_UNDERLINE, ";4"},
                      {LOOK_BLINK, ";5"},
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

}  // namespace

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

void cursor_to_model(Screen& s) {
    output_cursor_move(s.x, s.y);
    bool past_edge = s.x >= s.window_columns;
    if (past_edge != s.clipped) set_clipped(s, past_edge);
}

void move_down_scrolling(Screen& s) {
    if (s.y == s.region_bottom) {
        shift_rows(s, s.region_top, s.region_bottom, 1);
    } else if (s.y + 1 < s.rows) {
        ++s.y;
    }
}

void end_wrap(Screen& s, WrapEffect effect) {
    if (s.wrap == Wrap::None || effect == WrapEffect::Keep) return;
    if (s.wrap == Wrap::Held) {
        if (effect != WrapEffect::LineEnd) cursor_to_model(s);
    } else if (effect == WrapEffect::EndHeld) {
        return;
    } else if (effect == WrapEffect::LineEnd && s.y > 0) {
        --s.y;
        cursor_to_model(s);
    }
    s.wrap = Wrap::None;
}

void draw_all(Screen& s) {
    output_put("\x1b[0m\x1b[4l");
    emit_whole_region(s);
    uint16_t look = 0;
    for (int y = 0; y < std::min(s.rows, s.window_rows); ++y) {
        output_cursor_move(0, y);
        for (int x = 0; x < std::min(SCREEN_COLUMNS, s.window_columns); ++x) {
            size_t at = cell_index(x, y);
            if (s.looks[at] != look) {
                look = s.looks[at];
                emit_look(look);
            }
            emit_character(s, s.cells[at] == 0 ? ' ' : s.cells[at]);
        }
    }
    if (look != 0) output_put("\x1b[0m");
    if (s.window_rows > s.rows) {
        // Below the screen the terminal may hold old lines that it brought
        // back as it grew, or the shell's while the program was stopped.
        output_cursor_move(0, s.rows);
        output_put("\x1b[J");
    }
    resend_modes(s);
    place_cursor(s);
    set_clipped(s, s.x >= s.window_columns);
    arm_exit(s);
    s.stale = false;
    s.drawn_at = host_coarse_ms();
}

bool screen_present(Screen& s) {
    if (streams_capturing) return false;
    if (s.sink == ScreenSink::Unknown) open_terminal_screen(s);
    if (s.sink == ScreenSink::Terminal && host_signal_news()) take_signal_news(s);
    return s.sink == ScreenSink::Terminal || s.sink == ScreenSink::Capture;
}

void screen_put(Screen& s, uint8_t c) {
    size_t before = output.length;
    if (s.sink == ScreenSink::Terminal && c >= 0x20 && c < DEL && s.x < s.plain_columns && !s.short_window &&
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

void screen_capture_start(Screen& s, int rows, bool utf8, int window_rows, int window_columns) {
    s.reset();
    s.sink = ScreenSink::Capture;
    s.window_rows = window_rows > 0 ? window_rows : rows;
    s.window_columns = window_columns > 0 ? window_columns : SCREEN_COLUMNS;
    set_clipped(s, false);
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
