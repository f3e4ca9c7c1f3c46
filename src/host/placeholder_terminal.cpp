// Placeholder until the terminal layer lands.
#include "host/key_state.h"
#include "host/terminal.h"
// Behaves as a console with no keyboard: no key event is ever delivered and input counts as
// already ended.
void host_console_open() {}
void host_console_close() {}
bool host_peek_key_event(KeyEvent*) { return false; }
bool host_read_key_event(KeyEvent*) { return false; }
bool host_input_ended() { return true; }
void host_script_keys(const std::string&) {}
bool host_scroll_lock_on() { return false; }
