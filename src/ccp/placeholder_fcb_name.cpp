// Placeholder until the file-name parser lands.
#include "ccp/fcb_name.h"
int parse_fcb_name(uint8_t*, const char*) { return 0; }
int parse_fcb_field(uint8_t*, const char*, uint8_t) { return 0; }
int fcb_name_is_ambiguous(const uint8_t*) { return 1; }
