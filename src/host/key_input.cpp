// The console's queue of key events. On a terminal the bytes it sends are
// turned into key events: special-key sequences become one event with
// character 0, the erase key arrives as DEL (or BS, as chosen), Ctrl-] is the break and
// Ctrl-^ flips the full-speed switch. Any other
// standard input is one key per byte, and it can end.
//
// The input is read at most once per step of the coarse clock (a few
// milliseconds of host time), whether keys are queued or not; between two
// reads the queue is served from memory, so a program polling the console
// status in a tight loop costs no system call per poll, and a break typed
// behind unread keys is still seen at once.
// Console output is flushed before each wait, and before a read when it has
// waited 20 ms, so that what a program wrote is on the screen when it looks
// for a key.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "host/clock.h"
#include "host/key_map.h"
#include "host/key_state.h"
#include "host/output.h"
#include "host/terminal.h"
#include "host/terminal_state.h"

namespace {

enum class Source { Unknown, Terminal, Stream, Script };

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t BREAK_KEY = 0x1D;       // Ctrl-]
constexpr uint8_t FULL_SPEED_KEY = 0x1E;  // Ctrl-^
constexpr uint8_t SCRIPT_ERASE_KEY = 0x7F;
constexpr size_t MAX_SEQUENCE = 32;
constexpr size_t READ_CHUNK = 256;
constexpr int CALLS_PER_CLOCK_LOOK = 8;
constexpr uint32_t LONE_ESC_MS = 50;  // an ESC with nothing after it this long is the ESC key

struct KeyInput {
    Source source = Source::Unknown;
    std::deque<KeyEvent> queue;
    std::string partial;         // terminal bytes that may begin a special-key sequence
    uint32_t partial_since = 0;  // counter when `partial` was left waiting
    uint32_t last_read = 0;      // coarse milliseconds of the last read
    bool read_once = false;
    int calls_since_look = 0;
    bool ended = false;  // no more bytes will come
    int erase_key = -1;
};

KeyInput input;
uint8_t erase_key_code = ERASE_GIVES_DEL;  // a setting, not input state: kept across script resets

bool full_speed = false;
bool full_speed_known = false;

uint32_t ticks_per_ms() { return host_counter_frequency() / 1000; }

void push_key(uint8_t character, bool is_break = false) {
    KeyEvent event;
    event.character = character;
    event.is_break = is_break;
    input.queue.push_back(event);
}

bool is_final_byte(uint8_t c) { return c >= 0x40 && c <= 0x7E; }

// Length of the special-key sequence at `at`, 0 while it is incomplete, -1
// when the bytes there are no sequence (the ESC is then a key of its own).
int sequence_length(const std::string& bytes, size_t at) {
    size_t n = bytes.size();
    size_t i = at + 1;
    if (i >= n) return 0;
    uint8_t introducer = uint8_t(bytes[i++]);
    if (introducer == '[') {
        // The Linux console's F1-F5: ESC [ [ letter.
        if (i < n && bytes[i] == '[') {
            if (i + 1 >= n) return 0;
            return is_final_byte(uint8_t(bytes[i + 1])) ? int(i + 2 - at) : -1;
        }
        while (i < n && uint8_t(bytes[i]) >= 0x20 && uint8_t(bytes[i]) <= 0x3F) {
            if (i - at >= MAX_SEQUENCE) return -1;
            ++i;
        }
    } else if (introducer == 'O') {
        while (i < n && uint8_t(bytes[i]) >= 0x30 && uint8_t(bytes[i]) <= 0x3F) {
            if (i - at >= MAX_SEQUENCE) return -1;
            ++i;
        }
    } else {
        return -1;
    }
    if (i >= n) return 0;
    return is_final_byte(uint8_t(bytes[i])) ? int(i + 1 - at) : -1;
}

void push_terminal_key(uint8_t c) {
    if (int(c) == input.erase_key) {
        push_key(erase_key_code);
    } else if (c == BREAK_KEY) {
        // The break restarts the whole system: the keys typed before it were
        // meant for the system it abandons, and the break must not wait
        // behind them for a reader that may never come.
        input.queue.clear();
        push_key(0, true);
    } else if (c == FULL_SPEED_KEY) {
        host_full_speed_on();  // the start state first
        full_speed = !full_speed;
        push_key(0);
    } else {
        push_key(c);
    }
}

// A cursor, function or editing key delivers what the key map gives it, key
// by key, or one event without a character.
void push_special_key(const char* sequence, size_t length) {
    const char* codes = key_map_codes(special_key_of(sequence, length));
    if (*codes == '\0') {
        push_key(0);
        return;
    }
    for (; *codes != '\0'; ++codes) push_key(uint8_t(*codes));
}

// Turns the waiting terminal bytes into events and returns how many it used.
// An incomplete sequence at the end waits for its rest unless `flush` says
// none will come.
size_t parse_partial(bool flush) {
    const std::string& bytes = input.partial;
    size_t at = 0;
    while (at < bytes.size()) {
        uint8_t c = uint8_t(bytes[at]);
        if (c != ESC) {
            push_terminal_key(c);
            ++at;
            continue;
        }
        int length = sequence_length(bytes, at);
        if (length > 0) {
            push_special_key(bytes.data() + at, size_t(length));
            at += size_t(length);
        } else if (length == 0 && !flush) {
            break;
        } else {
            push_key(ESC);
            ++at;
        }
    }
    input.partial.erase(0, at);
    return at;
}

void add_terminal_bytes(const char* data, size_t length) {
    bool was_waiting = !input.partial.empty();
    input.partial.append(data, length);
    size_t used = parse_partial(false);
    // Bytes that only extend a waiting sequence do not restart its clock.
    if (!input.partial.empty() && (!was_waiting || used > 0)) input.partial_since = host_counter();
}

void detect_source() {
    if (input.source != Source::Unknown) return;
    if (fd_is_terminal(STDIN_FD)) {
        input.source = Source::Terminal;
        input.erase_key = terminal_erase_key();
    } else {
        input.source = Source::Stream;
    }
}

// Reads what standard input has now, without waiting.
void read_input() {
    input.last_read = host_coarse_ms();
    input.read_once = true;
    if (input.ended) return;
    pollfd ready{STDIN_FD, POLLIN, 0};
    int polled = poll(&ready, 1, 0);
    if (polled <= 0) return;
    if ((ready.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return;
    char chunk[READ_CHUNK];
    ssize_t count = read(STDIN_FD, chunk, sizeof chunk);
    if (count < 0) {
        if (errno != EINTR && errno != EAGAIN) input.ended = true;
        return;
    }
    if (count == 0) {
        // End of a file or pipe. A terminal in raw mode reports no data this
        // way only after a hang-up, which the hang-up signal handles.
        if (input.source == Source::Stream || (ready.revents & POLLHUP)) input.ended = true;
        return;
    }
    if (input.source == Source::Terminal) {
        if (input.erase_key < 0) input.erase_key = terminal_erase_key();
        add_terminal_bytes(chunk, size_t(count));
    } else {
        for (ssize_t i = 0; i < count; ++i) push_key(uint8_t(chunk[i]));
    }
}

// A lone ESC waits a little for the rest of a sequence, then is the ESC key.
void settle_partial() {
    if (input.partial.empty()) return;
    if (input.ended || host_counter() - input.partial_since >= LONE_ESC_MS * ticks_per_ms()) {
        parse_partial(true);
    }
}

// Brings the queue up to date, reading the input at most once a clock step.
void refresh_now() {
    input.calls_since_look = 0;
    detect_source();
    if (input.source == Source::Script) return;
    if (!input.read_once || host_coarse_ms() != input.last_read) {
        output_flush_if_old();
        read_input();
    }
    if (input.queue.empty()) settle_partial();
}

// Programs poll in tight loops, and output checks for a key after every
// character: the clock is looked at only every few calls.
inline void refresh() {
    if (++input.calls_since_look < CALLS_PER_CLOCK_LOOK && input.read_once) return;
    refresh_now();
}

}  // namespace

bool host_peek_key_event(KeyEvent* event) {
    refresh();
    if (input.queue.empty()) return false;
    *event = input.queue.front();
    return true;
}

bool host_read_key_event(KeyEvent* event) {
    refresh();
    if (input.queue.empty()) return false;
    *event = input.queue.front();
    input.queue.pop_front();
    return true;
}

bool host_input_ended() {
    refresh();
    return input.queue.empty() && input.partial.empty() && (input.source == Source::Script || input.ended);
}

bool host_input_is_terminal() {
    detect_source();
    return input.source == Source::Terminal;
}

bool host_keys_come_as_typed() {
    detect_source();
    return input.source != Source::Stream;
}

void host_wait_for_input() {
    refresh();
    if (!input.queue.empty() || input.source == Source::Script || input.ended) return;
    output_flush();
    if (output.closed) return;  // the caller ends the process instead
    // Nothing is paced while a reader waits: sleep in the kernel until a byte
    // comes or a signal (a resize, a continue) interrupts the wait. Only the
    // start of a special-key sequence sets a deadline, for a lone ESC.
    pollfd ready{STDIN_FD, POLLIN, 0};
    int timeout = input.partial.empty() ? -1 : int(LONE_ESC_MS);
    uint64_t start = host_ticks();
    poll(&ready, 1, timeout);
    host_count_input_wait(host_ticks() - start);
    read_input();
    if (input.queue.empty()) settle_partial();
}

void host_script_keys(const std::string& bytes) {
    input = KeyInput{};
    input.source = Source::Script;
    for (char c : bytes) push_key(uint8_t(c));
}

void host_script_terminal_keys(const std::string& bytes) {
    input = KeyInput{};
    input.source = Source::Script;
    input.erase_key = SCRIPT_ERASE_KEY;
    input.partial = bytes;
    parse_partial(true);
}

void key_input_push_terminal_bytes(const char* data, size_t length) {
    detect_source();
    if (input.source != Source::Terminal) return;
    if (input.erase_key < 0) input.erase_key = terminal_erase_key();
    add_terminal_bytes(data, length);
}

bool host_full_speed_on() {
    if (!full_speed_known) {
        full_speed_known = true;
        const char* setting = std::getenv("CPMHOST_FULL_SPEED");
        full_speed = setting != nullptr && setting[0] != '\0' && std::strcmp(setting, "0") != 0;
    }
    return full_speed;
}

void host_full_speed_set(bool on) {
    full_speed_known = true;
    full_speed = on;
}

void host_full_speed_reset() { full_speed_known = false; }

void host_set_erase_key(uint8_t code) { erase_key_code = code; }
uint8_t host_erase_key() { return erase_key_code; }
