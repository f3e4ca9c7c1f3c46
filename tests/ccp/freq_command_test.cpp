// The figures that "freq" reports from a run.
#include <gtest/gtest.h>

#include <string>

#include "ccp/ccp.h"
#include "ccp/commands.h"
#include "console/streams.h"
#include "machine/machine.h"
#include "runner/program_run_fixture.h"
#include "runner/simulated_run.h"

namespace {

class FreqCommand : public ProgramRunTest {
protected:
    CommandProcessor ccp;

    std::string freq_report(const char* argument = "") {
        streams_capture_start();
        command_freq(ccp, bdos, CommandArgument{argument, argument, argument});
        streams_capture_stop();
        return streams_captured_err();
    }
};

TEST_F(FreqCommand, FreqReportsTheFiguresOfARunPast32Bits) {
    // 9.4 G T-states at 10 MHz: more than 15 minutes of paced time, stepped
    // here a second at a time.
    SimulatedRun run(10000);
    for (int second = 0; second < 940; ++second) {
        run.tstates += 10000000;
        run.now += 1000 * SimulatedRun::TICKS_PER_MS;
        EXPECT_EQ(pacer_step(run.pacer, run.tstates, run.now, false), 0u);
    }
    machine.run_tstates = run.tstates;
    machine.run_ms = run.run_ms();
    machine.run_us = run.run_us();
    machine.freq_khz = 10000;
    EXPECT_EQ(freq_report(),
              "Requested frequency: 10000kHz\n"
              "Last simulated frequency: 10000kHz (9400000000 cycles in 940000 ms)\n");

    struct Case {
        uint64_t tstates;
        uint64_t us;
        const char* line;
    };
    // clang-format off
    const Case cases[] = {
        // Just past 2^32 T-states at full speed, and just past 2^32 ms (50 days at 1 kHz).
        {4294967296u + 3000u, 1432000u, "Last simulated frequency: 2999280kHz (4294970296 cycles in 1432 ms)\n"},
        {4294967296u * 1000u, 4294967296000u,
         "Last simulated frequency: 1000kHz (4294967296000 cycles in 4294967296 ms)\n"},
        // A run of a millisecond and a half at 10 MHz reached 10 MHz, not 15.
        {15278u, 1528u, "Last simulated frequency: 9998kHz (15278 cycles in 1 ms)\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        machine.run_tstates = c.tstates;
        machine.run_us = c.us;
        machine.run_ms = c.us / 1000;
        EXPECT_EQ(freq_report(), std::string("Requested frequency: 10000kHz\n") + c.line);
    }
}

}  // namespace
