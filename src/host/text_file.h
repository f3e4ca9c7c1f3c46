// Host text files read as a DOS text-mode stream: a CR LF pair reads as one
// LF, and a 0x1A byte ends the file. Used for the command script and "xtype".
#pragma once
#include <cstddef>

struct TextFile;

TextFile* text_file_open(const char* path);  // null when the file cannot be read
void text_file_close(TextFile* file);

// The next byte, or -1 at the end of the file.
int text_file_get(TextFile* file);

// Reads like fgets: up to size - 1 bytes, stopping after the first LF, then a
// NUL. False when the end came before any byte was read (buffer[0] is NUL then).
bool text_file_read_line(TextFile* file, char* buffer, size_t size);

// True once a read has met the end of the file (the end-of-file flag of a stream).
bool text_file_at_end(const TextFile* file);
