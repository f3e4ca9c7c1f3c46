// The terminal layer: console handles, raw mode and key events.
#pragma once
#include <cstdint>
#include <string>

// One key typed at the console: its character, or 0 for a key that gives
// none; the control-key state carries the both-Ctrl break (Ctrl-]).
struct KeyEvent {
    uint8_t character = 0;
    uint32_t control_state = 0;
};
constexpr uint32_t RIGHT_CTRL_PRESSED = 0x0004;
constexpr uint32_t LEFT_CTRL_PRESSED = 0x0008;

// Fetches the console handles: on a terminal, raw mode (once) and the
// handlers that restore the terminal on every way out. Called at every start.
void host_console_open();
// Restores the terminal to the mode it had before.
void host_console_close();

bool host_peek_key_event(KeyEvent* event);  // the first queued event, left queued
bool host_read_key_event(KeyEvent* event);  // removes the first queued event
bool host_input_ended();                    // non-terminal input is used up
bool host_input_is_terminal();              // keys come from a terminal, not a file or pipe
// Waits, without waking up meanwhile, until input arrives, a signal comes or
// the input ends (returns at once when events are queued or the input has
// ended). Console output is flushed first.
void host_wait_for_input();

// For tests: the keys come from these bytes, one event each, and the
// input ends after the last one.
void host_script_keys(const std::string& bytes);
// For tests: the bytes as a terminal sends them (special-key sequences, the
// erase key 0x7F, Ctrl-] and Ctrl-^); the input ends after the last one.
void host_script_terminal_keys(const std::string& bytes);
// For tests: the full-speed switch back to its start state.
void host_full_speed_reset();

// The console screen buffer: 80 columns, as many rows as the terminal has;
// row 0 is the terminal's top row. Standard output and standard error reach it
// through the single writer behind host/streams.h.
constexpr int SCREEN_COLUMNS = 80;
struct ScreenInfo {
    int cursor_x = 0;
    int cursor_y = 0;
    int rows = 0;
};
// False when standard output is not a terminal: there is no screen buffer.
bool host_screen_info(ScreenInfo* info);
// False, and the cursor stays, for a position outside the buffer.
bool host_set_cursor(int x, int y);
// Writes character 0 (shown empty) into `count` cells from (x, y), running on
// from one row into the next and stopping at the end of the buffer; the
// cursor stays where it is.
void host_fill_cells(int x, int y, uint32_t count);
// Standard output is buffered; this sends what waits (cursor moves and fills
// included) to the terminal or the file now.
void host_screen_flush();
// The same, when the oldest byte waiting has waited 20 ms or more.
void host_screen_flush_if_old();
// True once a write to standard output failed because its reader has gone.
bool host_output_closed();
// The drawing operations of the terminal personalities, on the model and the
// terminal alike. Counts reach the edge of the row or region at most.
void host_screen_index();                 // one row down, column kept; scrolls at the region's bottom
void host_screen_reverse_index();         // one row up; scrolls down at the region's top
void host_screen_insert_lines(int count); // at the cursor's row, inside the region; to column 0
void host_screen_delete_lines(int count);
void host_screen_insert_chars(int count); // empty cells at the cursor; the row's rest moves right
void host_screen_delete_chars(int count);
// Rows top to bottom (counted from 0) scroll; the cursor goes home. False,
// and nothing changes, unless 0 <= top < bottom < rows.
bool host_screen_set_region(int top, int bottom);
// The scroll region's rows, both included (the whole buffer without one).
void host_screen_region(int* top, int* bottom);
void host_screen_set_insert_mode(bool on);  // printable characters push the row's rest right
void host_screen_show_cursor(bool on);
// Character attributes as SGR codes (0 normal, 1 bold, 2 half, 4 underline,
// 5 blink, 7 reverse, 22-27 their ends, 30-37 and 40-47 colours, 39 and 49
// default colours), passed to the terminal; other codes are dropped.
void host_screen_attributes(const int* codes, int count);
// Attributes, cursor visibility, insert mode and scroll region back to the
// terminal's defaults, where they were changed.
void host_screen_reset_modes();
// Whether control characters other than BEL, BS, TAB, LF and CR show as code
// page 437 glyphs (the `pc` terminal) or are not drawn at all, as a real
// terminal leaves them. The system's own text reaches the screen this way too.
void host_screen_set_control_glyphs(bool on);
// Whether a character written in column 79 holds the wrap until the next
// printable character (a VT100 or VT52: the bottom right cell scrolls
// nothing), or moves the cursor to the next row at once (a PC console, an
// ADM-3A: at the bottom right the screen scrolls).
void host_screen_set_held_wrap(bool on);
// True when the error stream draws on the console's own screen (both streams
// are the same terminal), so that a report would land inside a program's
// picture. The capture screen counts as such a terminal.
bool host_error_stream_is_console();

// For tests: an in-memory screen of `rows` rows stands in for the terminal.
// Both streams go through it; their bytes are not written anywhere.
void host_screen_capture_start(int rows, bool utf8);
void host_screen_capture_stop();
uint8_t host_screen_cell(int x, int y);   // the byte written there, 0 when empty
std::string host_screen_row(int y);       // the row's 80 cells, empty ones as blanks
std::string host_screen_captured_err();   // the text written to the error stream
std::string host_screen_terminal_bytes(); // what the terminal would have received
int host_screen_write_count();            // writes the terminal would have received
