// The terminal layer: console handles, raw mode and key events.
#pragma once
#include <cstdint>
#include <string>

// One console input event. Terminals deliver only key-down events; the
// control-key state carries the both-Ctrl break (Ctrl-]).
struct KeyEvent {
    bool key_down = true;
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

// For tests: the keys come from these bytes, one key-down event each, and the
// input ends after the last one.
void host_script_keys(const std::string& bytes);
