// File names written as text, parsed into the drive, name and type fields of
// an FCB, with "*" expanded into "?" wildcards.
#include "bdos/fcb_name.h"

#include <cstring>

namespace {

constexpr uint8_t FCB_DRIVE_BYTE = 0;
constexpr uint8_t FCB_NAME_BYTE = 1;
constexpr uint8_t FCB_TYPE_BYTE = 9;
constexpr uint8_t NAME_WIDTH = 8;
constexpr uint8_t TYPE_WIDTH = 3;
constexpr size_t PARSED_BYTES = 16;  // drive, name, type, ex, s1, s2, rc

// Only these end a name or a type: commas, brackets and tabs are name characters.
bool is_terminator(char c) {
    // clang-format off
    switch (c) {
    case '\0': case ' ': case '.': case ':': case ';': case '<': case '=': case '>':
        return true;
    default:
        return false;
    }
    // clang-format on
}

}  // namespace

int parse_fcb_field(uint8_t* field, const char* text, uint8_t width) {
    const char* p = text;
    uint8_t left = width;
    while (left > 0 && !is_terminator(*p)) {
        // A "*" fills every remaining position with "?" and is stepped over once.
        if (*p == '*') {
            *field++ = '?';
        } else {
            *field++ = uint8_t(*p++);
        }
        --left;
    }
    if (*p == '*') ++p;
    while (left > 0) {
        *field++ = ' ';
        --left;
    }
    // Characters beyond the width, and after a "*", are dropped.
    while (!is_terminator(*p)) ++p;
    return int(p - text);
}

int parse_fcb_name(uint8_t* fcb, const char* text) {
    std::memset(fcb, 0, PARSED_BYTES);
    const char* p = text;
    while (*p != '\0' && uint8_t(*p) <= 0x20) ++p;
    if (*p >= 'A' && *p <= 'P' && p[1] == ':') {
        fcb[FCB_DRIVE_BYTE] = uint8_t(*p - 0x40);
        p += 2;
    }
    p += parse_fcb_field(fcb + FCB_NAME_BYTE, p, NAME_WIDTH);
    if (*p == '.') ++p;
    // The type is parsed even when the name ended on another terminator; it
    // then starts on that terminator and stays blank.
    p += parse_fcb_field(fcb + FCB_TYPE_BYTE, p, TYPE_WIDTH);
    return int(p - text);
}

int fcb_name_is_ambiguous(const uint8_t* fcb) {
    // An empty name counts as ambiguous: it would match nothing by itself.
    if (fcb[FCB_NAME_BYTE] == ' ' && fcb[FCB_TYPE_BYTE] == ' ') return 1;
    for (int i = FCB_NAME_BYTE; i < FCB_NAME_BYTE + NAME_WIDTH + TYPE_WIDTH; ++i) {
        if (fcb[i] == '?') return 1;
    }
    return 0;
}
