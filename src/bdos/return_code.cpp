// The program return code of CP/M 3 (function 108): a program run from a
// batch, a shell script or a Makefile tells whether it failed, as the
// compilers and assemblers built for CP/M 3 and 2.2 alike do.
#include "bdos/bdos.h"

namespace {

constexpr uint16_t GET_RETURN_CODE = 0xFFFF;
constexpr uint16_t FIRST_FAILURE = 0xFF00;

}  // namespace

// 108: DE = 0xFFFF gets the code, any other DE sets it.
uint16_t bdos_program_return_code(Bdos& bdos, uint16_t de) {
    if (de == GET_RETURN_CODE) return bdos.program_return_code;
    bdos.program_return_code = de;
    return 0;
}

// 0xFF00 to 0xFFFE are failures; everything below is success.
bool program_return_code_failed(const Bdos& bdos) {
    return bdos.program_return_code >= FIRST_FAILURE && bdos.program_return_code != GET_RETURN_CODE;
}
