// The execution loop's time: how a slice's end is told from a trap, and the
// figures that "freq" reports from a program's run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ccp/ccp.h"
#include "ccp/commands.h"
#include "host/streams.h"
#include "host/terminal.h"
#include "machine/machine.h"

namespace {

class Pacing : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(ram, 0, sizeof ram);
        std::memset(&cpu, 0, sizeof cpu);
        cpu.mem = ram;
        write_system_vectors();
        saved_freq = freq_khz;
        trace_setting = 0;
        host_script_keys("");
    }
    void TearDown() override { freq_khz = saved_freq; }

    std::string freq_report(const char* argument = "") {
        streams_capture_start();
        command_freq(CommandArgument{argument, argument});
        streams_capture_stop();
        return streams_captured_err();
    }

    int32_t saved_freq = 0;
};

TEST_F(Pacing, FreqReportsTheFiguresOfARunPast32Bits) {
    struct Case {
        uint64_t tstates;
        uint64_t ms;
        const char* line;
    };
    const Case cases[] = {
        // 9.4 G T-states: 15 minutes at 10 MHz.
        {9400000000u, 940000u, "Last simulated frequency: 10000kHz (9400000000 cycles in 940000 ms)\n"},
        // Just past 2^32 T-states at full speed, and just past 2^32 ms (50 days at 1 kHz).
        {4294967296u + 3000u, 1432u, "Last simulated frequency: 2999280kHz (4294970296 cycles in 1432 ms)\n"},
        {4294967296u * 1000u, 4294967296u, "Last simulated frequency: 1000kHz (4294967296000 cycles in 4294967296 ms)\n"},
    };
    freq_khz = 10000;
    for (const Case& c : cases) {
        run_tstates = c.tstates;
        run_ms = c.ms;
        EXPECT_EQ(freq_report(), std::string("Requested frequency: 10000kHz\n") + c.line);
    }
}

}  // namespace
