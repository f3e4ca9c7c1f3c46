// The three key maps. wordstar gives WordStar's cursor diamond and its
// neighbours, which most CP/M editors and word processors follow; vt100
// gives the sequences of a VT100 (the VT220's for the editing keys) to
// programs configured for that terminal; none gives nothing, so that the
// keys yield no character.
#include "host/key_map.h"

namespace {

using KeyCodes = const char* [SPECIAL_KEY_COUNT];

// clang-format off
constexpr KeyCodes WORDSTAR_KEYS = {
    "\x05",   "\x18",   "\x04", "\x13",  // up ^E, down ^X, right ^D, left ^S
    "\x11S",  "\x11\x44",                 // Home ^Q S, End ^Q D
    "\x12",   "\x03",                    // Page Up ^R, Page Down ^C
    "\x16",   "\x07",                    // Insert ^V, Delete ^G
    "", "", "", "", "", "", "", "", "", "",
};
// clang-format on

// clang-format off
const KeyCodes VT100_KEYS = {
    "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D",
    "\x1b[1~", "\x1b[4~", "\x1b[5~", "\x1b[6~", "\x1b[2~", "\x1b[3~",
    "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS",  // PF1-PF4
    "", "", "", "", "", "",
};
// clang-format on

constexpr KeyCodes NO_KEYS = {};

struct KeyMap {
    const char* name;
    const KeyCodes* codes;
};

constexpr KeyMap KEY_MAPS[KEY_MAP_COUNT] = {
    {"wordstar", &WORDSTAR_KEYS},
    {"vt100", &VT100_KEYS},
    {"none", &NO_KEYS},
};

int current_map = 0;

}  // namespace

const char* key_map_name(int index) { return KEY_MAPS[index].name; }

int host_key_map() { return current_map; }

void host_set_key_map(int index) {
    if (index >= 0 && index < KEY_MAP_COUNT) current_map = index;
}

const char* key_map_codes(SpecialKey key) {
    if (key < 0 || key >= SPECIAL_KEY_COUNT) return "";
    const char* codes = (*KEY_MAPS[current_map].codes)[key];
    return codes != nullptr ? codes : "";
}
