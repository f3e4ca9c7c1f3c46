// Key state that a terminal cannot report, kept by the terminal layer.
#pragma once

// The Scroll Lock stand-in: on means "run at full host speed".
// Off at start unless CPMHOST_FULL_SPEED is set (not "0"); Ctrl-^ flips it.
bool host_scroll_lock_on();
