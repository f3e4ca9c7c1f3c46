// The console screen buffer model. The terminal is driven as an 80-column
// screen. A printable character written in column 79 either moves the cursor
// at once to column 0 of the next row, scrolling at the bottom, as a PC
// console and an ADM-3A do, or, as a VT100 does, leaves the cursor in column
// 79 with the wrap held until the next printable character, so that writing
// the bottom right cell scrolls nothing; whatever else comes first (a cursor
// move, CR, LF, BS, an erase) ends the held wrap. The real terminal is made to
// do the same (CR LF where the model wraps, explicit cursor moves), so that
// the cursor the console device reads back is where the terminal's is. A
// terminal narrower than 80 columns gets its automatic wrap switched off, so
// that one model row stays one screen row; on one of 80 columns or more the
// wrap never comes into play (the CR LF always comes first), and it stays on,
// since terminals draw plain text fastest with it.
// Other control bytes are not drawn, or drawn as code page 437 glyphs when
// the terminal personality asks for them (pc); bytes from 0x80 up show as
// glyphs: no byte a program writes reaches the terminal as a control sequence.
//
// Standard output is buffered here, on the terminal and off it: it leaves in
// one write when the buffer is full, when its oldest byte has waited 20 ms
// (looked at as bytes are added and as the keyboard is read), before anything
// goes to the error stream, and whenever the layer flushes (before the system
// waits for a key or sleeps, and on every way out). Small writes keep a
// terminal drawing while the next ones are made. A write refused because the
// reader of a pipe has gone ends the console as the end of input does.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/glyphs.h"
#include "host/terminal.h"
#include "host/terminal_state.h"

namespace {

enum class Sink { Unknown, None, Terminal, Capture };

constexpr int DEFAULT_ROWS = 25;
constexpr int MAX_ROWS = 1000;
constexpr uint32_t CURSOR_REPLY_WAIT_MS = 250;
constexpr size_t OUTPUT_BUFFER_SIZE = 4096;  // a write this large leaves at once
constexpr size_t OUTPUT_CAPACITY = 4 * OUTPUT_BUFFER_SIZE;  // more leaves in parts as it is added
constexpr uint32_t OUTPUT_DELAY_MS = 20;      // the longest a byte waits in the buffer
constexpr size_t CLOCK_LOOK_BYTES = 64;

struct Screen {
    Sink sink = Sink::Unknown;
    int rows = DEFAULT_ROWS;
    int x = 0;
    int y = 0;
    std::vector<uint8_t> cells;  // rows × 80 bytes; 0 is an empty cell
    bool utf8 = false;
    bool err_on_screen = false;  // the error stream is the same terminal
    bool err_terminal = false;   // the error stream is a terminal of its own
    // Standard output bytes not yet written: a fixed array, so that the
    // signal handlers find it in place whatever they interrupt.
    char pending[OUTPUT_CAPACITY];
    size_t pending_length = 0;
    uint32_t pending_since = 0;     // coarse milliseconds when `pending` stopped being empty
    bool output_closed = false;  // standard output's reader has gone (EPIPE)
    bool wrap_held = false;      // the cursor stands in column 79 after a character written there
    // What the terminal personalities set: the scroll region (rows top to
    // bottom, both included; bottom < 0 means the last row), insert mode, and
    // whether attributes, cursor visibility or the region differ from the
    // terminal's defaults.
    int region_top = 0;
    int region_bottom = -1;
    bool insert_mode = false;
    bool cursor_hidden = false;
    std::string attributes;  // the SGR codes sent since the last reset, ';' after each
    bool modes_changed = false;
    // Capture mode.
    std::string captured_err;
    std::string terminal_bytes;
    int write_count = 0;
};

Screen screen;
bool control_glyphs = false;  // kept apart from the screen: a personality outlives a capture
bool held_wrap = true;        // the same: whether column 79 holds the wrap (ansi, the default)

bool locale_is_utf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] == '\0') continue;
        std::string lower;
        for (const char* p = value; *p; ++p) lower += char(std::tolower(static_cast<unsigned char>(*p)));
        return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
    }
    return false;
}

int terminal_rows() {
    winsize size{};
    if (ioctl(STDOUT_FD, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return DEFAULT_ROWS;
    return std::min(int(size.ws_row), MAX_ROWS);
}

// A terminal that does not tell its width is taken to be narrow.
bool terminal_is_narrow() {
    winsize size{};
    return ioctl(STDOUT_FD, TIOCGWINSZ, &size) != 0 || size.ws_col < SCREEN_COLUMNS;
}

void disable_autowrap_when_narrow() {
    if (terminal_is_narrow()) terminal_disable_autowrap();
}

void flush_pending();

// Adds bytes to the output buffer; when it is full, what it holds leaves first.
inline void emit(char c) {
    if (screen.pending_length == OUTPUT_CAPACITY) flush_pending();
    screen.pending[screen.pending_length++] = c;
}

void emit(const char* data, size_t length) {
    while (length > 0) {
        if (screen.pending_length == OUTPUT_CAPACITY) flush_pending();
        size_t part = std::min(length, OUTPUT_CAPACITY - screen.pending_length);
        std::memcpy(screen.pending + screen.pending_length, data, part);
        screen.pending_length += part;
        data += part;
        length -= part;
    }
}

void emit(const char* text) { emit(text, std::strlen(text)); }
void emit(const std::string& text) { emit(text.data(), text.size()); }

void append_cursor_move(int x, int y) {
    char text[32];
    int length = std::snprintf(text, sizeof text, "\x1b[%d;%dH", y + 1, x + 1);
    emit(text, size_t(length));
}

// Writes the buffered standard output. Only EPIPE is remembered: other
// failures lose the bytes silently, as an unbuffered write would.
void write_stdout(const char* data, size_t length) {
    while (length > 0 && !screen.output_closed) {
        ssize_t written = write(STDOUT_FD, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EPIPE) screen.output_closed = true;
        if (written <= 0) return;
        data += written;
        length -= size_t(written);
    }
}

void flush_pending() {
    if (screen.pending_length == 0) return;
    if (screen.sink == Sink::Capture) {
        screen.terminal_bytes.append(screen.pending, screen.pending_length);
        ++screen.write_count;
    } else {
        write_stdout(screen.pending, screen.pending_length);
    }
    screen.pending_length = 0;
}

// The buffer has begun to fill: its clock starts.
void note_pending(size_t before) {
    if (before == 0 && screen.pending_length != 0) screen.pending_since = host_coarse_ms();
}

bool pending_is_old() { return host_coarse_ms() - screen.pending_since >= OUTPUT_DELAY_MS; }

// After a write: the clock is looked at once per CLOCK_LOOK_BYTES bytes, so
// that a stream of single characters does not read it for each one; the
// flushes before reads of the keyboard and waits cover the rest.
void flush_when_due(size_t before) {
    if (screen.pending_length == 0) return;
    if (screen.pending_length >= OUTPUT_BUFFER_SIZE ||
        (before / CLOCK_LOOK_BYTES != screen.pending_length / CLOCK_LOOK_BYTES && pending_is_old())) {
        flush_pending();
    }
}

// Finds the reply "ESC [ row ; column R" to the cursor query in `bytes`.
// Returns its start and length, or npos while it has not (fully) arrived.
size_t find_cursor_reply(const std::string& bytes, int* row, int* column, size_t* length) {
    for (size_t start = bytes.find('\x1b'); start != std::string::npos;
         start = bytes.find('\x1b', start + 1)) {
        size_t i = start + 1;
        if (i >= bytes.size() || bytes[i] != '[') continue;
        ++i;
        int values[2] = {0, 0};
        bool ok = true;
        for (int part = 0; part < 2 && ok; ++part) {
            size_t digits = i;
            while (i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i])) &&
                   i - digits < 5) {
                values[part] = values[part] * 10 + (bytes[i] - '0');
                ++i;
            }
            char expected = part == 0 ? ';' : 'R';
            ok = i > digits && i < bytes.size() && bytes[i] == expected;
            ++i;
        }
        if (!ok) continue;
        *row = values[0];
        *column = values[1];
        *length = i - start;
        return start;
    }
    return std::string::npos;
}

// Asks the terminal where its cursor is; keys typed meanwhile stay keys.
bool query_cursor(int input_fd, int* x, int* y) {
    terminal_begin_query_mode(input_fd);
    flush_pending();
    static const char QUERY[] = "\x1b[6n";
    write_fd_all(STDOUT_FD, QUERY, sizeof QUERY - 1);
    std::string got;
    bool found = false;
    uint32_t start = host_counter();
    const uint32_t limit = CURSOR_REPLY_WAIT_MS * (host_counter_frequency() / 1000);
    for (;;) {
        uint32_t spent = host_counter() - start;
        if (spent >= limit) break;
        pollfd wait{input_fd, POLLIN, 0};
        int timeout = int((limit - spent) / (host_counter_frequency() / 1000)) + 1;
        if (poll(&wait, 1, timeout) <= 0) continue;
        char chunk[256];
        ssize_t count = read(input_fd, chunk, sizeof chunk);
        if (count <= 0) break;
        got.append(chunk, size_t(count));
        int row = 0, column = 0;
        size_t length = 0;
        size_t at = find_cursor_reply(got, &row, &column, &length);
        if (at != std::string::npos) {
            *x = column - 1;
            *y = row - 1;
            got.erase(at, length);
            found = true;
            break;
        }
    }
    terminal_end_query_mode();
    // Keys typed meanwhile are keys only when standard input is this terminal.
    if (input_fd == STDIN_FD && !got.empty()) key_input_push_terminal_bytes(got.data(), got.size());
    return found;
}

// The descriptor from which the terminal's answer to the cursor query can be
// read, or -1.
int cursor_reply_fd() {
    int fd = -1;
    if (fds_same_terminal(STDIN_FD, STDOUT_FD)) {
        fd = STDIN_FD;
    } else if (!fd_is_terminal(STDIN_FD) && (fcntl(STDOUT_FD, F_GETFL) & O_ACCMODE) == O_RDWR) {
        fd = STDOUT_FD;  // keys come from elsewhere, but the terminal can still answer
    }
    // A job in the background would be stopped for touching the terminal.
    if (fd >= 0 && tcgetpgrp(fd) != getpgrp()) fd = -1;
    return fd;
}

void open_terminal_screen() {
    screen.sink = Sink::Terminal;
    screen.rows = terminal_rows();
    screen.cells.assign(size_t(screen.rows) * SCREEN_COLUMNS, 0);
    screen.utf8 = locale_is_utf8();
    screen.err_on_screen = fds_same_terminal(STDOUT_FD, STDERR_FD);
    screen.err_terminal = !screen.err_on_screen && fd_is_terminal(STDERR_FD);
    disable_autowrap_when_narrow();
    int x = 0, y = screen.rows - 1;
    int input_fd = cursor_reply_fd();
    if (input_fd >= 0 && query_cursor(input_fd, &x, &y)) {
        screen.x = std::clamp(x, 0, SCREEN_COLUMNS - 1);
        screen.y = std::clamp(y, 0, screen.rows - 1);
        if (screen.x == x && screen.y == y) return;
    } else {
        // Unknown position: the bottom row, where a shell prompt usually is.
        screen.x = 0;
        screen.y = screen.rows - 1;
    }
    append_cursor_move(screen.x, screen.y);
}

void open_sink() {
    if (fd_is_terminal(STDOUT_FD)) {
        open_terminal_screen();
    } else {
        screen.sink = Sink::None;
        screen.err_terminal = fd_is_terminal(STDERR_FD);
    }
}

// Called for every character: the common case costs one comparison.
inline void detect_sink() {
    if (screen.sink == Sink::Unknown) open_sink();
}

int region_bottom() { return screen.region_bottom < 0 ? screen.rows - 1 : screen.region_bottom; }

// A scroll region other than the whole screen is set.
bool region_is_set() { return screen.region_top != 0 || screen.region_bottom >= 0; }

void emit_region() {
    char text[32];
    int length = std::snprintf(text, sizeof text, "\x1b[%d;%dr", screen.region_top + 1, region_bottom() + 1);
    emit(text, size_t(length));
}

uint8_t* row_cells(int y) { return screen.cells.data() + size_t(y) * SCREEN_COLUMNS; }

// Rows first..last (both included) move up by `count` rows (down for a
// negative count); the rows left behind are empty. The terminal is not told.
void shift_rows(int first, int last, int count) {
    int height = last - first + 1;
    if (height <= 0 || count == 0) return;
    int moved = std::min(std::abs(count), height);
    size_t kept = size_t(height - moved) * SCREEN_COLUMNS;
    if (count > 0) {
        std::memmove(row_cells(first), row_cells(first + moved), kept);
        std::memset(row_cells(last - moved + 1), 0, size_t(moved) * SCREEN_COLUMNS);
    } else {
        std::memmove(row_cells(first + moved), row_cells(first), kept);
        std::memset(row_cells(first), 0, size_t(moved) * SCREEN_COLUMNS);
    }
}

// One row down; at the bottom of the scroll region the region scrolls up.
void move_down_scrolling() {
    if (screen.y == region_bottom()) {
        shift_rows(screen.region_top, region_bottom(), 1);
    } else if (screen.y + 1 < screen.rows) {
        ++screen.y;
    }
}

// The text-mode line end: column 0 of the next row, scrolling at the bottom.
// At column 0 the LF alone does it, whatever the tty does with a LF, and the
// terminal has one control character less to read.
void line_feed() {
    bool at_row_start = screen.x == 0;
    screen.x = 0;
    move_down_scrolling();
    emit(at_row_start ? "\n" : "\r\n");
}

// The cursor no longer stands on a held wrap: what follows acts on column 79.
// Terminals differ on where their own cursor is then (in column 79 with the
// wrap held, or past it on one wider than 80 columns), so it is put there
// explicitly; a CR and the model's CR LF need not, every terminal takes them alike.
void end_held_wrap() {
    if (!screen.wrap_held) return;
    screen.wrap_held = false;
    append_cursor_move(screen.x, screen.y);
}

void put_visible(uint8_t c) {
    if (screen.wrap_held) {
        screen.wrap_held = false;
        line_feed();
    }
    uint8_t* row = row_cells(screen.y);
    if (screen.insert_mode) std::memmove(row + screen.x + 1, row + screen.x, size_t(SCREEN_COLUMNS - 1 - screen.x));
    row[screen.x] = c;
    if (c >= 0x20 && c < 0x7F) {
        emit(char(c));  // printable ASCII shows as itself
    } else {
        std::string glyph;
        append_glyph(glyph, c, screen.utf8);
        emit(glyph);
    }
    if (++screen.x < SCREEN_COLUMNS) return;
    if (!held_wrap) {
        line_feed();
        return;
    }
    screen.x = SCREEN_COLUMNS - 1;
    screen.wrap_held = true;
}

void put_byte(uint8_t c) {
    switch (c) {
    case 0x07:  // BEL
        emit('\a');
        break;
    case 0x08:  // BS
        end_held_wrap();
        if (screen.x > 0) {
            --screen.x;
            emit('\b');
        }
        break;
    case 0x09:  // TAB: blanks to the next multiple of 8
        if (!held_wrap) {
            do {
                put_visible(' ');
            } while (screen.x % 8 != 0);
            break;
        }
        // As on a VT100: no further than column 79, and never a wrap.
        end_held_wrap();
        while (screen.x < SCREEN_COLUMNS - 1) {
            put_visible(' ');
            if (screen.x % 8 == 0) break;
        }
        break;
    case 0x0A:
        screen.wrap_held = false;
        line_feed();
        break;
    case 0x0D:
        screen.wrap_held = false;
        screen.x = 0;
        emit('\r');
        break;
    default:
        if (c >= 0x20 || control_glyphs) put_visible(c);
        break;
    }
}

// The terminal's size changed: the model keeps the rows around the cursor,
// as terminals do, and puts the cursor back where it believes it is. A
// terminal made narrower than 80 columns loses its automatic wrap from now on.
void follow_resize() {
    screen_resize_seen = 0;
    disable_autowrap_when_narrow();
    int rows = terminal_rows();
    if (rows == screen.rows) return;
    std::vector<uint8_t> cells(size_t(rows) * SCREEN_COLUMNS, 0);
    int dropped = std::max(0, screen.y - (rows - 1));
    int kept = std::min(rows, screen.rows - dropped);
    std::memcpy(cells.data(), screen.cells.data() + size_t(dropped) * SCREEN_COLUMNS,
                size_t(kept) * SCREEN_COLUMNS);
    screen.cells.swap(cells);
    screen.rows = rows;
    screen.y -= dropped;
    // The scroll region ends with the old size, on the terminal as in the model.
    if (region_is_set()) emit("\x1b[r");
    screen.region_top = 0;
    screen.region_bottom = -1;
    append_cursor_move(screen.x, screen.y);
}

// A stop gave the terminal its defaults back: the scroll region, insert mode,
// the hidden cursor and the attributes are set again.
void resend_modes() {
    if (!screen.modes_changed) return;
    terminal_note_display_modes();
    if (region_is_set()) emit_region();
    if (screen.insert_mode) emit("\x1b[4h");
    if (screen.cursor_hidden) emit("\x1b[?25l");
    if (!screen.attributes.empty()) {
        std::string codes = screen.attributes;
        codes.back() = 'm';
        emit("\x1b[");
        emit(codes);
    }
}

// Checks pending signals' news before the model is used.
void take_signal_news() {
    if (screen_resize_seen) follow_resize();
    if (screen_resync_seen) {
        screen_resync_seen = 0;
        resend_modes();
        append_cursor_move(screen.x, screen.y);
    }
}

inline bool model_ready() {
    if (streams_capturing_now()) return false;
    detect_sink();
    if (screen.sink == Sink::Terminal && (screen_resize_seen || screen_resync_seen)) take_signal_news();
    return screen.sink == Sink::Terminal || screen.sink == Sink::Capture;
}


// An error stream that is a terminal of its own still never receives a
// program's control bytes as such.
void write_filtered(int fd, const char* data, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = uint8_t(data[i]);
        if (c == 0x07 || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0D) {
            out += char(c);
        } else {
            append_glyph(out, c, locale_is_utf8());
        }
    }
    write_fd_all(fd, out.data(), out.size());
}

}  // namespace

void screen_write_stream(int fd, const char* data, size_t length) {
    bool model = model_ready();
    if (screen.output_closed && fd == STDOUT_FD) return;
    bool on_screen = model && (fd == STDOUT_FD || screen.sink == Sink::Capture || screen.err_on_screen);
    // What went to standard output before a report reaches its place first.
    if (fd == STDERR_FD && !on_screen) flush_pending();
    size_t before = screen.pending_length;
    if (on_screen) {
        if (screen.sink == Sink::Capture && fd == STDERR_FD) screen.captured_err.append(data, length);
        for (size_t i = 0; i < length; ++i) put_byte(uint8_t(data[i]));
    } else if (fd == STDERR_FD && screen.err_terminal) {
        write_filtered(fd, data, length);
    } else if (fd == STDOUT_FD) {
        emit(data, length);
    } else {
        write_fd_all(fd, data, length);
    }
    // Reports are never held back.
    if (fd == STDERR_FD) {
        flush_pending();
    } else {
        note_pending(before);
        flush_when_due(before);
    }
}

namespace {

bool write_char_in_general(uint8_t c) {
    detect_sink();
    if (screen.sink == Sink::Terminal && !(screen_resize_seen || screen_resync_seen)) {
        if (screen.output_closed) return false;
        bool fills_row = c >= 0x20 && screen.x == SCREEN_COLUMNS - 1 && !held_wrap;
        size_t before = screen.pending_length;
        put_byte(c);
        note_pending(before);
        flush_when_due(before);
        return fills_row;
    }
    bool fills_row = model_ready() && c >= 0x20 && screen.x == SCREEN_COLUMNS - 1 && !held_wrap;
    char byte = char(c);
    screen_write_stream(STDOUT_FD, &byte, 1);
    return fills_row;
}

}  // namespace

bool screen_write_char(uint8_t c) {
    size_t before = screen.pending_length;
    if (screen.sink == Sink::Terminal && c >= 0x20 && c < 0x7F && screen.x < SCREEN_COLUMNS - 1 &&
        !screen.insert_mode && before < OUTPUT_CAPACITY && !screen.output_closed &&
        !(screen_resize_seen || screen_resync_seen)) {
        // Printable ASCII inside the row, the common case: one cell, one byte.
        row_cells(screen.y)[screen.x++] = c;
        screen.pending[before] = char(c);
        screen.pending_length = before + 1;
        note_pending(before);
        flush_when_due(before);
        return false;
    }
    return write_char_in_general(c);
}

void screen_flush_from_signal() {
    if (screen.pending_length == 0 || screen.sink == Sink::Capture) return;
    write_stdout(screen.pending, screen.pending_length);
    screen.pending_length = 0;
}

bool host_screen_info(ScreenInfo* info) {
    if (!model_ready()) return false;
    info->cursor_x = screen.x;
    info->cursor_y = screen.y;
    info->rows = screen.rows;
    return true;
}

bool host_set_cursor(int x, int y) {
    if (!model_ready()) return false;
    if (x < 0 || x >= SCREEN_COLUMNS || y < 0 || y >= screen.rows) return false;
    screen.wrap_held = false;  // the move that follows places the terminal's cursor
    screen.x = x;
    screen.y = y;
    size_t before = screen.pending_length;
    append_cursor_move(x, y);
    note_pending(before);
    return true;
}

void host_fill_cells(int x, int y, uint32_t count) {
    if (!model_ready()) return;
    if (x < 0 || x >= SCREEN_COLUMNS || y < 0 || y >= screen.rows) return;
    const uint32_t total = uint32_t(screen.rows) * SCREEN_COLUMNS;
    uint32_t start = uint32_t(y) * SCREEN_COLUMNS + uint32_t(x);
    uint32_t end = count >= total - start ? total : start + count;
    if (start == end) return;
    screen.wrap_held = false;  // each row's erase starts with a cursor move
    size_t before = screen.pending_length;
    for (uint32_t at = start; at < end;) {
        uint32_t row = at / SCREEN_COLUMNS;
        uint32_t row_end = (row + 1) * SCREEN_COLUMNS;
        uint32_t segment_end = std::min(end, row_end);
        std::memset(&screen.cells[at], 0, segment_end - at);
        append_cursor_move(int(at % SCREEN_COLUMNS), int(row));
        if (segment_end == row_end) {
            emit("\x1b[K");  // to the row's end, past column 80 too
        } else {
            char text[16];
            int length = std::snprintf(text, sizeof text, "\x1b[%uX", unsigned(segment_end - at));
            emit(text, size_t(length));
        }
        at = segment_end;
    }
    append_cursor_move(screen.x, screen.y);
    note_pending(before);
}

bool host_error_stream_is_console() {
    if (streams_capturing_now()) return false;
    detect_sink();
    return screen.sink == Sink::Capture || (screen.sink == Sink::Terminal && screen.err_on_screen);
}

void host_screen_flush() {
    if (streams_capturing_now()) return;
    model_ready();
    flush_pending();
}

bool host_output_closed() { return screen.output_closed; }

void host_screen_flush_if_old() {
    if (streams_capturing_now() || screen.pending_length == 0) return;
    if (pending_is_old()) flush_pending();
}

void host_screen_capture_start(int rows, bool utf8) {
    screen = Screen{};
    screen.sink = Sink::Capture;
    screen.rows = std::clamp(rows, 1, MAX_ROWS);
    screen.cells.assign(size_t(screen.rows) * SCREEN_COLUMNS, 0);
    screen.utf8 = utf8;
}

void host_screen_capture_stop() { screen = Screen{}; }

uint8_t host_screen_cell(int x, int y) {
    if (x < 0 || x >= SCREEN_COLUMNS || y < 0 || y >= screen.rows || screen.cells.empty()) return 0;
    return screen.cells[size_t(y) * SCREEN_COLUMNS + size_t(x)];
}

std::string host_screen_row(int y) {
    std::string row;
    for (int x = 0; x < SCREEN_COLUMNS; ++x) {
        uint8_t c = host_screen_cell(x, y);
        row += c == 0 ? ' ' : char(c);
    }
    return row;
}

std::string host_screen_captured_err() { return screen.captured_err; }
std::string host_screen_terminal_bytes() {
    flush_pending();
    return screen.terminal_bytes;
}
int host_screen_write_count() { return screen.write_count; }

// The drawing operations of the terminal personalities. Each one changes the
// model and sends the terminal the same operation as a VT sequence, then the
// cursor position the model holds, so that both agree whatever the terminal
// does with the cursor itself.
namespace {

// Bytes added to the output buffer start its clock, as any output does.
struct NotePending {
    size_t before = screen.pending_length;
    ~NotePending() { note_pending(before); }
};

void append_sequence(const char* format, int value) {
    char text[32];
    int length = std::snprintf(text, sizeof text, format, value);
    emit(text, size_t(length));
}

bool inside_region() { return screen.y >= screen.region_top && screen.y <= region_bottom(); }

// The terminal's own defaults are to be put back at the end.
void note_modes_changed() {
    screen.modes_changed = true;
    if (screen.sink == Sink::Terminal) terminal_note_display_modes();
}

// The SGR codes passed to the terminal: bold, half intensity, underline,
// blink, reverse, their ends, and the eight colours.
bool known_attribute(int code) {
    return code == 0 || code == 1 || code == 2 || code == 4 || code == 5 || code == 7 || code == 22 ||
           code == 24 || code == 25 || code == 27 || (code >= 30 && code <= 37) || code == 39 ||
           (code >= 40 && code <= 47) || code == 49;
}

}  // namespace

void host_screen_index() {
    if (!model_ready()) return;
    NotePending note;
    screen.wrap_held = false;  // a cursor move follows
    move_down_scrolling();
    emit("\x1b" "D");
    append_cursor_move(screen.x, screen.y);
}

void host_screen_reverse_index() {
    if (!model_ready()) return;
    NotePending note;
    screen.wrap_held = false;  // a cursor move follows
    if (screen.y == screen.region_top) {
        shift_rows(screen.region_top, region_bottom(), -1);
    } else if (screen.y > 0) {
        --screen.y;
    }
    emit("\x1b" "M");
    append_cursor_move(screen.x, screen.y);
}

namespace {

// Inserts (pushing the rows below down) or deletes (pulling them up) `count`
// rows at the cursor's, within the scroll region; the cursor goes to column 0.
void edit_lines(int count, bool insert) {
    if (!model_ready() || !inside_region() || count <= 0) return;
    NotePending note;
    screen.wrap_held = false;  // the line edit does not depend on the column; a cursor move follows
    count = std::min(count, region_bottom() - screen.y + 1);
    shift_rows(screen.y, region_bottom(), insert ? -count : count);
    screen.x = 0;
    append_sequence(insert ? "\x1b[%dL" : "\x1b[%dM", count);
    append_cursor_move(screen.x, screen.y);
}

// Inserts blank cells at the cursor (pushing the rest of the row right) or
// deletes cells there (pulling it left); the cells pushed off the row are lost.
void edit_chars(int count, bool insert) {
    if (!model_ready() || count <= 0) return;
    NotePending note;
    end_held_wrap();
    count = std::min(count, SCREEN_COLUMNS - screen.x);
    uint8_t* row = row_cells(screen.y);
    size_t kept = size_t(SCREEN_COLUMNS - screen.x - count);
    if (insert) {
        std::memmove(row + screen.x + count, row + screen.x, kept);
        std::memset(row + screen.x, 0, size_t(count));
    } else {
        std::memmove(row + screen.x, row + screen.x + count, kept);
        std::memset(row + SCREEN_COLUMNS - count, 0, size_t(count));
    }
    append_sequence(insert ? "\x1b[%d@" : "\x1b[%dP", count);
    append_cursor_move(screen.x, screen.y);
}

}  // namespace

void host_screen_insert_lines(int count) { edit_lines(count, true); }
void host_screen_delete_lines(int count) { edit_lines(count, false); }
void host_screen_insert_chars(int count) { edit_chars(count, true); }
void host_screen_delete_chars(int count) { edit_chars(count, false); }

bool host_screen_set_region(int top, int bottom) {
    if (!model_ready() || top < 0 || bottom >= screen.rows || top >= bottom) return false;
    NotePending note;
    screen.region_top = top;
    screen.region_bottom = bottom == screen.rows - 1 ? -1 : bottom;
    emit_region();
    note_modes_changed();
    screen.wrap_held = false;  // the cursor goes home
    screen.x = 0;
    screen.y = 0;
    append_cursor_move(screen.x, screen.y);
    return true;
}

void host_screen_region(int* top, int* bottom) {
    *top = screen.region_top;
    *bottom = region_bottom();
}

void host_screen_set_insert_mode(bool on) {
    if (!model_ready() || screen.insert_mode == on) return;
    NotePending note;
    screen.insert_mode = on;
    emit(on ? "\x1b[4h" : "\x1b[4l");
    note_modes_changed();
}

void host_screen_show_cursor(bool on) {
    if (!model_ready()) return;
    NotePending note;
    screen.cursor_hidden = !on;
    emit(on ? "\x1b[?25h" : "\x1b[?25l");
    note_modes_changed();
}

void host_screen_attributes(const int* codes, int count) {
    if (!model_ready()) return;
    NotePending note;
    std::string sequence;
    for (int i = 0; i < count; ++i) {
        if (!known_attribute(codes[i])) continue;
        sequence += sequence.empty() ? "\x1b[" : ";";
        sequence += std::to_string(codes[i]);
        // What a 0 ends need not be sent again after a stop.
        if (codes[i] == 0) screen.attributes.clear();
        screen.attributes += std::to_string(codes[i]) + ";";
    }
    if (sequence.empty()) return;
    emit(sequence + "m");
    note_modes_changed();
}

void host_screen_set_control_glyphs(bool on) { control_glyphs = on; }
void host_screen_set_held_wrap(bool on) {
    held_wrap = on;
    screen.wrap_held = false;
}

void host_screen_reset_modes() {
    if (!model_ready() || !screen.modes_changed) return;
    NotePending note;
    emit("\x1b[0m\x1b[?25h\x1b[4l");
    screen.insert_mode = false;
    screen.cursor_hidden = false;
    screen.attributes.clear();
    if (region_is_set()) {
        screen.region_top = 0;
        screen.region_bottom = -1;
        emit("\x1b[r");
        append_cursor_move(screen.x, screen.y);
    }
    screen.modes_changed = false;
}
