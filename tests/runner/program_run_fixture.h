// The machine as a program's run starts from it: memory and registers cleared,
// the system vectors written, the default clock, no tracing and no script keys.
// The machine record is built afresh afterwards too.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bdos/bdos.h"
#include "console/streams.h"
#include "host/terminal.h"
#include "machine/machine.h"
#include "runner/boot.h"
#include "runner/run_program.h"

class ProgramRunTest : public ::testing::Test {
protected:
    Bdos bdos;  // each test's own BDOS

    void SetUp() override {
        std::memset(ram, 0, sizeof ram);
        std::memset(&cpu, 0, sizeof cpu);
        cpu.mem = ram;
        write_system_vectors(bdos.drives);
        machine.reset();  // the default clock, no trace
        host_script_keys("");
    }
    void TearDown() override { machine.reset(); }

    // Runs the program at 0x0100 to the warm boot that ends it and returns
    // what it wrote to the error stream.
    std::string run() {
        streams_capture_start();
        EXPECT_THROW(run_program(bdos), WarmRestartPoint);
        streams_capture_stop();
        return streams_captured_err();
    }
};
