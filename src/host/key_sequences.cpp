// The special-key sequences terminals send: xterm and its kind (ESC [ A,
// ESC O A in application mode, ESC [ 1 ; 5 A with a modifier), the VT220
// editing keys (ESC [ n ~) and the Linux console's F1-F5 (ESC [ [ A-E).
#include <cstdlib>

#include "host/key_map.h"

namespace {

SpecialKey key_of_letter(char letter) {
    switch (letter) {
    case 'A': return KEY_UP;
    case 'B': return KEY_DOWN;
    case 'C': return KEY_RIGHT;
    case 'D': return KEY_LEFT;
    case 'H': return KEY_HOME;
    case 'F': return KEY_END;
    case 'P': return KEY_F1;
    case 'Q': return KEY_F2;
    case 'R': return KEY_F3;
    case 'S': return KEY_F4;
    default: return KEY_UNKNOWN;
    }
}

SpecialKey key_of_number(long number) {
    // clang-format off
    switch (number) {
    case 1: case 7: return KEY_HOME;
    case 2: return KEY_INSERT;
    case 3: return KEY_DELETE;
    case 4: case 8: return KEY_END;
    case 5: return KEY_PAGE_UP;
    case 6: return KEY_PAGE_DOWN;
    case 11: return KEY_F1;
    case 12: return KEY_F2;
    case 13: return KEY_F3;
    case 14: return KEY_F4;
    case 15: return KEY_F5;
    case 17: return KEY_F6;
    case 18: return KEY_F7;
    case 19: return KEY_F8;
    case 20: return KEY_F9;
    case 21: return KEY_F10;
    default: return KEY_UNKNOWN;
    }
    // clang-format on
}

}  // namespace

SpecialKey special_key_of(const char* sequence, size_t length) {
    if (length < 3 || sequence[0] != '\x1b') return KEY_UNKNOWN;
    char final_byte = sequence[length - 1];
    if (sequence[1] == 'O') return key_of_letter(final_byte);
    if (sequence[1] != '[') return KEY_UNKNOWN;
    if (sequence[2] == '[') {
        return length == 4 && final_byte >= 'A' && final_byte <= 'E' ? SpecialKey(KEY_F1 + (final_byte - 'A'))
                                                                     : KEY_UNKNOWN;
    }
    if (final_byte == '~') return key_of_number(std::strtol(sequence + 2, nullptr, 10));
    return key_of_letter(final_byte);
}
