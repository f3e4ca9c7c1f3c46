// The three standard descriptors, made safe before anything else runs.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file opened later can take its place: console output would otherwise be
// written into a CP/M file, or a data file's bytes read as keys.
void host_open_closed_standard_streams();
