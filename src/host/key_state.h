// Key state that a terminal cannot report, kept by the terminal layer.
#pragma once

// The full-speed switch: on means "run at full host speed", not at the set clock.
// Off at start unless CPMHOST_FULL_SPEED is set (not "0"); Ctrl-^ flips it.
bool host_full_speed_on();
// Full speed on or off from now on, whatever the environment says (the
// -f option, a command run from the shell); Ctrl-^ still flips it.
void host_full_speed_set(bool on);
