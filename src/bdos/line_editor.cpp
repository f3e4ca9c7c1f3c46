// BDOS function 10, read console buffer: the line editor of CP/M 2.2.
// DE addresses the buffer: its maximum length, then the count, then the
// characters. Addresses wrap at 0x10000, so a buffer at the top of memory
// never reaches outside the 64 KB.
#include "console/ascii.h"
#include "console/console.h"
#include "bdos/bdos.h"
#include "bdos/console_keys.h"
#include "machine/machine.h"

namespace {

struct LineBuffer {
    uint8_t* ram;
    uint16_t base = 0;  // DE
    uint8_t start_column = 0;
    uint8_t count = 0;

    uint8_t maximum() const { return ram[base]; }
    uint8_t& at(int index) { return ram[uint16_t(base + 2 + index)]; }

    // The column where the echo of the line's characters ends: a TAB goes on
    // to the next multiple of 8, a control character shown as ^X takes two
    // positions, any other character one. Counted in 8 bits, as the BDOS
    // counts its column.
    uint8_t end_column() {
        uint8_t column = start_column;
        for (int i = 0; i < count; ++i) {
            uint8_t c = at(i);
            if (c == TAB) {
                column = uint8_t((column | 7) + 1);
            } else {
                column = uint8_t(column + (c < 0x20 ? 2 : 1));
            }
        }
        return column;
    }
};

}  // namespace

uint16_t bdos_read_console_buffer(Bdos& bdos, uint16_t de) {
    uint8_t* ram = bdos.machine.ram;
    LineBuffer line{ram};
    line.base = de;
    line.start_column = bdos.console.column;
    for (;;) {
        bool after_cr = bdos.previous_key == CR;
        uint8_t key = take_key(bdos);
        // Piped input may end its lines with CR LF: the LF of the pair is no
        // line of its own. Any other LF ends the line as CR does, so LF-only
        // input keeps its empty lines.
        if (key == CR || (key == LF && !after_cr)) break;
        switch (key) {
        case LF:  // the LF of a CR LF pair: ignored, but it is a key like any other
            break;
        case BS:
        case DEL:  // the Backspace key of a terminal: erases as BS does, with no rubout echo
            // The shortened line is measured again: how wide the removed
            // character was depends on what stands before it (a TAB).
            if (line.count > 0) {
                --line.count;
                console_erase_back_to(bdos, line.end_column());
            }
            break;
        case CTRL_E:  // a physical line end inside the logical line
            console_new_line(bdos, line.start_column);
            break;
        case CTRL_P: bdos.list_echo = !bdos.list_echo; break;
        case CTRL_X:
            line.count = 0;
            console_erase_back_to(bdos, line.start_column);
            break;
        case CTRL_U:
            bdos_console_output(bdos, '#');
            console_new_line(bdos, line.start_column);
            line.count = 0;
            break;
        case CTRL_R:
            bdos_console_output(bdos, '#');
            console_new_line(bdos, line.start_column);
            for (int i = 0; i < line.count; ++i) console_echo_char(bdos, line.at(i));
            break;
        default:
            if (key == CTRL_C && line.count == 0) resume_warm_restart_point();
            line.at(line.count++) = key;
            console_echo_char(bdos, key);
            break;
        }
        // Tested after every key, the ignored ones too: a maximum of 0 ends the
        // line at the first key, after storing it if it is an ordinary one.
        if (line.count >= line.maximum()) break;
    }
    ram[uint16_t(de + 1)] = line.count;
    bdos_console_output(bdos, CR);
    return 0;
}
