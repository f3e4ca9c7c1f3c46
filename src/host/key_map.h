// The key maps: what the terminal's cursor, editing and function keys
// deliver to CP/M programs, which know no such keys but control characters
// (WordStar's diamond) or a terminal's own sequences.
#pragma once
#include <cstddef>

// clang-format off
enum SpecialKey : int {
    KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_LEFT, KEY_HOME, KEY_END, KEY_PAGE_UP, KEY_PAGE_DOWN,
    KEY_INSERT, KEY_DELETE, KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8,
    KEY_F9, KEY_F10, SPECIAL_KEY_COUNT,
    KEY_UNKNOWN = -1,
};
// clang-format on

// The key a terminal's special-key sequence (ESC first, complete) stands
// for, with or without modifiers; KEY_UNKNOWN for any other.
SpecialKey special_key_of(const char* sequence, size_t length);

// The maps by index: wordstar (the default), vt100, none.
constexpr int KEY_MAP_COUNT = 3;
const char* key_map_name(int index);
int host_key_map();
void host_set_key_map(int index);
// The keys the current map gives for `key`, in order; "" for none.
const char* key_map_codes(SpecialKey key);
