// Standard output's buffer and the facts about the terminal that the screen
// model draws on. Standard output is buffered here, on the terminal and off
// it: it leaves in one write when the buffer is full, when its oldest byte has
// waited 20 ms (looked at as bytes are added and as the keyboard is read),
// before anything goes to the error stream, and whenever the layer flushes
// (before the system waits for a key or sleeps, and on every way out). Small
// writes keep a terminal drawing while the next ones are made. A write refused
// because the reader of a pipe has gone ends the console as the end of input does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The width of the screen the model draws, whatever the terminal's.
constexpr int SCREEN_COLUMNS = 80;

constexpr size_t OUTPUT_BUFFER_SIZE = 4096;                 // a write this large leaves at once
constexpr size_t OUTPUT_CAPACITY = 4 * OUTPUT_BUFFER_SIZE;  // more leaves in parts as it is added

// A fixed array, so that the signal handlers find it in place whatever they interrupt.
struct OutputBuffer {
    char pending[OUTPUT_CAPACITY];
    size_t length = 0;
    uint32_t since = 0;      // coarse milliseconds when `pending` stopped being empty
    bool closed = false;     // standard output's reader or terminal has gone (EPIPE, EIO, ENXIO)
    bool capturing = false;  // for tests: what leaves is kept in `captured` instead
    std::string captured;
    int write_count = 0;  // writes made while capturing
};
// One for the process: the fatal and stop signal handlers flush it
// (output_flush_from_signal) and can be given no parameter, so it is reached by
// name rather than passed like the other subsystems' records.
extern OutputBuffer output;

void output_flush();              // what waits leaves now
void output_flush_if_old();       // the same, when the oldest byte has waited 20 ms or more
void output_flush_from_signal();  // from a signal handler, before the process stops or dies

inline void output_put(char c) {
    if (output.length == OUTPUT_CAPACITY) output_flush();
    output.pending[output.length++] = c;
}
void output_put(const char* data, size_t length);
void output_put(const char* text);
void output_put(const std::string& text);
// "ESC [ row ; column H" for the 0-based cell (x, y).
void output_cursor_move(int x, int y);

// Around every addition: `before` is the length before it. The buffer's clock
// starts when it stops being empty; the clock is looked at once per 64 bytes,
// so that a stream of single characters does not read it for each one (the
// flushes before reads of the keyboard and waits cover the rest).
void output_settle(size_t before);

// For tests: what leaves is collected in memory from now on, or no more.
void output_capture(bool on);

// The error stream, written at once: as it is, or with every control byte
// other than BEL, BS, TAB, LF and CR shown as a glyph (for an error stream
// that is a terminal of its own, which must never receive a program's
// control bytes as such).
void output_write_error(const char* data, size_t length);
void output_write_error_filtered(const char* data, size_t length);

// What the terminal standard output writes to is like, as far as the screen
// model needs it, found when the model is first used.
struct TerminalFacts {
    bool is_terminal = false;    // standard output is a terminal: there is a screen
    bool utf8 = false;           // glyphs go out as UTF-8, else as '?'
    bool err_on_screen = false;  // the error stream is the same terminal
    bool err_terminal = false;   // the error stream is a terminal of its own
    int window_rows = 0;         // the terminal's height
    int window_columns = 0;      // its width
    int cursor_x = 0;            // where its cursor stands, when known
    int cursor_y = 0;
    bool cursor_known = false;
};
TerminalFacts host_probe_terminal();
int host_window_rows();  // the terminal's height now (25 when it does not tell)
// Its width now; 80 when it does not tell (its automatic wrap is off then).
int host_window_columns();
bool host_locale_utf8();
// The signal handlers' news for the model, each taken once: the window was
// resized (SIGWINCH); the process was continued after a stop (SIGCONT), so
// the terminal's modes and cursor are to be set again.
bool host_take_resize();
bool host_take_resync();
bool host_signal_news();  // either is waiting; cheap, for the hot path
// Automatic wrap off for the rest of the run when the window is narrower than 80 columns.
void host_fit_autowrap();
// The terminal's attributes, cursor visibility, insert mode or scroll region
// were changed: its defaults are put back on every way out.
void host_note_display_modes();
// On every way out (exit, end of input, a signal) the cursor goes to column 0
// of `row` (from 0), followed by a line end when `new_line`: a fresh line
// below the picture.
void host_set_exit_row(int row, bool new_line);
