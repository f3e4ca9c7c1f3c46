// Host text files read as a DOS text-mode stream: a CR LF pair reads as one
// LF, and a 0x1A byte ends the file. Used for the command script and "xtype".
#pragma once
#include <cstddef>

#include "host/directory_handle.h"

struct TextFile;

// Why a text file did not open. Only regular files are read: a FIFO, a device
// or a socket could block the system for ever or never end. A file is never
// waited for: one whose read would wait does not open, and where a later read
// would wait, the text ends.
enum class TextFileError {
    none,
    missing,  // no such file, or it cannot be read
    directory,
    not_regular,  // a FIFO, a device, a socket
    would_block,  // a regular file that has nothing to read yet (/proc/kmsg)
};

// Null when the file cannot be read; *error (when given) says why. A relative
// path is taken from the process's directory, or from `base`.
TextFile* text_file_open(const char* path, TextFileError* error = nullptr);
TextFile* text_file_open_in(const HostDirectory& base, const char* path, TextFileError* error = nullptr);
void text_file_close(TextFile* file);

// The next byte, or -1 at the end of the file.
int text_file_get(TextFile* file);

// Reads like fgets: up to size - 1 bytes, stopping after the first LF, then a
// NUL. False when the end came before any byte was read (buffer[0] is NUL then).
// A line end that is the last thing in the file counts as reaching its end.
bool text_file_read_line(TextFile* file, char* buffer, size_t size);

// Drops the rest of the current line, its line end included. Returns the
// number of characters dropped before the line end.
size_t text_file_skip_line(TextFile* file);

// True once nothing is left to read: a read met the end of the file, or the
// line just read ended right before it.
bool text_file_at_end(const TextFile* file);
