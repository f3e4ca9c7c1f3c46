// The terminal layer: console handles, raw mode and key events.
#pragma once
#include <cstdint>
#include <string>

// One key typed at the console: its character, or 0 for a key that gives
// none (a special key, or the break).
struct KeyEvent {
    uint8_t character = 0;
    bool is_break = false;  // Ctrl-]: the break that restarts the whole system
};

// Fetches the console handles: on a terminal, raw mode (once) and the
// handlers that restore the terminal on every way out. Called at every start.
void host_console_open();
// Restores the terminal to the mode it had before.
void host_console_close();

bool host_peek_key_event(KeyEvent* event);  // the first queued event, left queued
bool host_read_key_event(KeyEvent* event);  // removes the first queued event
bool host_input_ended();                    // non-terminal input is used up
bool host_input_is_terminal();              // keys come from a terminal, not a file or pipe
// Keys arrive as they are typed: at a terminal (and from a test's scripted
// keys); not from a file or pipe, whose keys are all there at once.
bool host_keys_come_as_typed();
// Waits, without waking up meanwhile, until input arrives, a signal comes or
// the input ends (returns at once when events are queued or the input has
// ended). Console output is flushed first.
void host_wait_for_input();

// What the terminal's erase key (its Backspace) gives: DEL, the delete key of
// the terminals CP/M software was installed for (the default), or BS, for
// software that wants that. Ctrl-H gives BS either way.
constexpr uint8_t ERASE_GIVES_DEL = 0x7F;
constexpr uint8_t ERASE_GIVES_BS = 0x08;
void host_set_erase_key(uint8_t code);
uint8_t host_erase_key();

// For tests: the keys come from these bytes, one event each, and the
// input ends after the last one.
void host_script_keys(const std::string& bytes);
// For tests: the bytes as a terminal sends them (special-key sequences, the
// erase key 0x7F, Ctrl-] and Ctrl-^); the input ends after the last one.
void host_script_terminal_keys(const std::string& bytes);
// For tests: the full-speed switch back to its start state.
void host_full_speed_reset();
