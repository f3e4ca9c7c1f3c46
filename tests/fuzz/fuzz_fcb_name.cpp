// Fuzzes the file-name parser and the command-word lookup over random text.
#include <cstring>
#include <string>

#include "bdos/fcb_name.h"
#include "ccp/ccp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);  // stops at its first NUL as C text
    uint8_t fcb[36];
    std::memset(fcb, 0xEE, sizeof fcb);
    int consumed = parse_fcb_name(fcb, text.c_str());
    if (consumed < 0 || size_t(consumed) > std::strlen(text.c_str())) __builtin_trap();
    for (int i = 16; i < 36; ++i)
        if (fcb[i] != 0xEE) __builtin_trap();  // bytes from 16 on are never touched
    fcb_name_is_ambiguous(fcb);

    // The second name of a command line starts where the first one ended.
    parse_fcb_name(fcb, text.c_str() + consumed);
    find_command(text.c_str());
    return 0;
}
