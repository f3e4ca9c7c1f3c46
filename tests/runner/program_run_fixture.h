// The machine as a program's run starts from it: memory and registers cleared,
// the system vectors written, the default clock, no tracing and no script keys.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "bdos/bdos.h"
#include "bdos/bdos_records.h"
#include "console/console.h"
#include "console/streams.h"
#include "host/terminal.h"
#include "machine/machine.h"
#include "runner/boot.h"
#include "runner/run_program.h"

class ProgramRunTest : public ::testing::Test, protected BdosRecords {
protected:
    void SetUp() override {
        write_system_vectors(bdos.drives);
        host_script_keys("");
    }

    // Runs the program at 0x0100 to the warm boot that ends it and returns
    // what it wrote to the error stream.
    std::string run() {
        streams_capture_start();
        EXPECT_THROW(run_program(bdos), WarmRestartPoint);
        streams_capture_stop();
        return streams_captured_err();
    }
};
