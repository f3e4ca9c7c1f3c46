// The console's screen: the model of every cell, the cursor, the wrap, the
// scroll region and the attributes, drawn on the terminal as it changes. The
// console device puts characters and actions on it; the system's own text
// reaches it through the streams (console/streams.h). Without a terminal (a
// file or pipe) there is no screen: characters go out unchanged and actions
// do nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/output.h"

// Where the model's bytes go: not known until the first use, nowhere (no
// terminal), the terminal, or for tests the output buffer's capture.
enum class ScreenSink : uint8_t { Unknown, None, Terminal, Capture };

// The state of the wrap after a printable character written in column 79.
enum class Wrap : uint8_t {
    None,
    Held,      // the cursor stays in column 79 until the next printable character (VT100, VT52)
    Advanced,  // the cursor went on to the next row at once (PC console, ADM-3A); a CR or LF takes it back
};

// Character attributes of a cell: the five renditions and the colours
// (0 the default, 1-8 colour 0-7).
constexpr uint16_t LOOK_BOLD = 1 << 0;
constexpr uint16_t LOOK_HALF = 1 << 1;
constexpr uint16_t LOOK_UNDERLINE = 1 << 2;
constexpr uint16_t LOOK_BLINK = 1 << 3;
constexpr uint16_t LOOK_REVERSE = 1 << 4;
constexpr int LOOK_FOREGROUND_SHIFT = 5;
constexpr int LOOK_BACKGROUND_SHIFT = 9;
constexpr uint16_t LOOK_COLOUR_MASK = 0xF;

// The height of the terminals CP/M software was installed for; `pc` has 25.
constexpr int SCREEN_ROWS = 24;
constexpr int PC_SCREEN_ROWS = 25;
constexpr int MAX_SCREEN_ROWS = 200;

struct Screen {
    ScreenSink sink = ScreenSink::Unknown;
    int rows = 0;
    // The terminal's own height. The screen is drawn at its top; rows below
    // it are left alone. A terminal of fewer rows shows the screen's top
    // part, drawn again from the model whenever it changed (`stale`).
    int window_rows = 0;
    bool short_window = false;
    // The terminal's width. A narrower one shows each row's start: the cells
    // past its right edge are kept but not sent (its automatic wrap is off,
    // so it would write them all into its last column), and its cursor stays
    // in that column, out of step with the model's (`clipped`), until the
    // model moves it again.
    int window_columns = SCREEN_COLUMNS;
    bool clipped = false;
    // Below this column a plain character goes out at once (screen_put):
    // 79, less on a narrower terminal, 0 while the cursor is out of step.
    int plain_columns = SCREEN_COLUMNS - 1;
    bool stale = false;
    uint32_t drawn_at = 0;  // coarse milliseconds of the last such drawing
    int x = 0;
    int y = 0;
    Wrap wrap = Wrap::None;
    std::vector<uint8_t> cells;   // rows × 80 bytes; 0 is an empty cell
    std::vector<uint16_t> looks;  // each cell's attributes
    bool utf8 = false;
    bool err_on_screen = false;  // the error stream draws here too
    bool err_terminal = false;   // the error stream is a terminal of its own
    // What the terminal personalities set: the scroll region (rows, both
    // included), insert mode, the cursor's visibility, the attributes, and
    // whether any of them differ from the terminal's defaults.
    int region_top = 0;
    int region_bottom = 0;
    bool insert_mode = false;
    bool cursor_hidden = false;
    uint16_t look = 0;
    bool modes_changed = false;
    int lowest = -1;  // the lowest row drawn on since the last clear: the picture ends there
    int saved_x = 0;  // the saved cursor position
    int saved_y = 0;
    // Chosen by the terminal personality, and kept across a reset.
    bool control_glyphs = false;    // control characters show as code page 437 glyphs (pc)
    bool held_wrap = true;          // column 79 holds the wrap (ansi, vt52)
    int wanted_rows = SCREEN_ROWS;  // the height the screen takes on a terminal
    std::string captured_err;       // capture: the text written to the error stream

    // Back to the start: no sink known, nothing drawn.
    void reset();
};

// True once the screen exists (a terminal, or a test's capture); finds out on first use.
bool screen_present(Screen& s);

// A printable character, or one of BEL, BS, TAB, LF (the text-mode line end:
// column 0 of the next row) and CR; other control characters show as glyphs
// with control_glyphs, else nothing. Bytes from 0x80 up show as glyphs.
void screen_put(Screen& s, uint8_t c);

// The same for each byte of a text, the system's own included.
void screen_put_text(Screen& s, const char* data, size_t length);

enum class ScreenOp : uint8_t {
    MoveTo,            // to (a, b); refused outside the screen
    MoveBy,            // by (a, b), stopping at the edges (the region's, inside it); no scroll
    LineDown,          // a real terminal's LF: one row down, the column kept; scrolls at the region's bottom
    ReverseIndex,      // one row up; scrolls down at the region's top
    Clear,             // every cell, the cursor home
    EraseToScreenEnd,  // from the cursor, its cell included
    EraseFromScreenStart,  // up to the cursor, its cell excluded
    EraseToLineEnd,
    EraseFromLineStart,  // its cell excluded
    EraseLine,
    EraseChars,   // a cells from the cursor, to the row's end at most
    InsertLines,  // a rows at the cursor's, inside the region; the cursor to column 0
    DeleteLines,
    InsertChars,  // a empty cells at the cursor; the row's rest moves right
    DeleteChars,
    SetRegion,   // rows a to b scroll, the cursor goes home; ignored unless 0 <= a < b < rows
    InsertMode,  // a != 0: printable characters push the row's rest right
    ShowCursor,  // a != 0: shown
    Attributes,  // SGR codes: `codes`, a of them
    SaveCursor,
    RestoreCursor,
    ResetModes,  // attributes, cursor, insert mode, region and saved cursor back to the defaults
    Count,
};

struct ScreenAction {
    ScreenOp op;
    int64_t a = 0;
    int64_t b = 0;
    const int* codes = nullptr;
};

void screen_act(Screen& s, const ScreenAction& action);

// The height of the screen from now on; the rows at its top are kept.
void screen_set_rows(Screen& s, int rows);
// A terminal shorter than the screen shows its top part up to date; called
// before keys are read.
void screen_catch_up(Screen& s);

// The model drawn again whole on the terminal: every cell with its
// attributes, then the modes and the cursor.
void screen_redraw(Screen& s);

// For tests: an in-memory screen of `rows` rows stands in for a terminal of
// `window_rows` rows (0: as many) and `window_columns` columns (0: 80); the
// bytes it would have received are kept (output_capture).
void screen_capture_start(Screen& s, int rows, bool utf8, int window_rows = 0, int window_columns = 0);
void screen_capture_stop(Screen& s);
uint8_t screen_cell(const Screen& s, int x, int y);  // the byte written there, 0 when empty
std::string screen_row(const Screen& s, int y);      // the row's 80 cells, empty ones as blanks
// For tests: what the terminal would have received so far.
std::string screen_terminal_bytes();
