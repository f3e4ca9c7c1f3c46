// File names written as text, parsed into the drive, name and type of an FCB.
#pragma once
#include <cstdint>

// fcb points at the first 16 bytes of an FCB (drive, name, type, ex, s1, s2, rc).
int parse_fcb_name(uint8_t* fcb, const char* text);
int parse_fcb_field(uint8_t* field, const char* text, uint8_t width);
int fcb_name_is_ambiguous(const uint8_t* fcb);
