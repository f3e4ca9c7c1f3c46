// Code page 437 glyphs: what the Windows console shows for bytes it does not
// treat as control characters.
#pragma once
#include <cstdint>
#include <string>

// Appends the bytes that show `c` on the terminal: printable ASCII as it is,
// every other byte as its code page 437 glyph in UTF-8, or '?' when the
// terminal does not speak UTF-8.
void append_glyph(std::string& out, uint8_t c, bool utf8);
