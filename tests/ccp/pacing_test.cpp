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
        command_freq(CommandArgument{argument, argument, argument});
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

// A long chain of DD prefixes runs past its slice's budget until the prefixed
// instruction: at the top frequency such a slice ends some 144,000 T-states
// late, which must not pass for a HALT stop (the run would end as an illegal
// call at the chain's end, 0xF000).
TEST_F(Pacing, PrefixChainAcrossTheBudgetAtTheTopFrequencyIsNoTrap) {
    constexpr uint64_t OUTER_PASS = 10 + 65536 * 24 + 4 + 10;  // LD BC,0; 65536 inner passes; DEC E; JP NZ
    const uint64_t budget = uint64_t(MAX_FREQ_KHZ);
    const uint64_t before_chain = budget - 100000;  // the chain starts 100,000 T-states before the budget ends
    const uint64_t outer = (before_chain - 7 - 10) / OUTER_PASS;
    const uint64_t tail = (before_chain - 7 - 10 - outer * OUTER_PASS) / 24;
    ASSERT_TRUE(outer >= 1 && outer <= 255 && tail >= 1 && tail <= 65535);
    const uint8_t loops[] = {
        0x1E, uint8_t(outer),                  // 0100 LD E,outer
        0x01, 0x00, 0x00,                      // 0102 LD BC,0
        0x0B, 0x78, 0xB1, 0xC2, 0x05, 0x01,    // 0105 DEC BC; LD A,B; OR C; JP NZ,0105
        0x1D, 0xC2, 0x02, 0x01,                // 010B DEC E; JP NZ,0102
        0x01, uint8_t(tail), uint8_t(tail >> 8),  // 010F LD BC,tail
        0x0B, 0x78, 0xB1, 0xC2, 0x12, 0x01,    // 0112 DEC BC; LD A,B; OR C; JP NZ,0112
    };
    std::memcpy(&ram[TPA_START], loops, sizeof loops);
    // DD prefixes up to the prefixed JP 0xF000 below the program's stack, whose
    // word at 0xEFEE leads a final RET to WBOOT. Then C = 0 (left by the loops)
    // reaches the BDOS through the JP at 0xF000: function 0 ends the run.
    const uint16_t chain = uint16_t(TPA_START + sizeof loops);
    const uint16_t chain_end = PROGRAM_SP - 4;
    std::memset(&ram[chain], 0xDD, chain_end - chain);
    ram[chain_end] = 0xC3;
    ram_set_word(uint16_t(chain_end + 1), BDOS_ENTRY);
    freq_khz = MAX_FREQ_KHZ;

    streams_capture_start();
    EXPECT_THROW(run_program(), WarmRestartPoint);
    streams_capture_stop();
    EXPECT_EQ(streams_captured_err(), "");
    EXPECT_EQ(cpu.pc, BDOS_STOP);
    const uint64_t prefixes = chain_end - chain;
    EXPECT_EQ(run_tstates, 7 + outer * OUTER_PASS + 10 + tail * 24 + prefixes * 4 + 10 + 10 + 4);
    EXPECT_GT(run_tstates, budget);
}

}  // namespace
