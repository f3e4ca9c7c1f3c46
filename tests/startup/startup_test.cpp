#include "startup/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/streams.h"
#include "host/terminal.h"

namespace {

struct MainRun {
    int status;
    std::string out;
    std::string err;
};

MainRun run_main(const std::vector<std::string>& arguments, const std::string& keys = "") {
    help_requested = 0;
    autoexec_option = "autoexec.cpm";
    std::vector<const char*> vector{"cpmhost"};
    for (const auto& argument : arguments) vector.push_back(argument.c_str());
    vector.push_back(nullptr);
    host_script_keys(keys);
    streams_capture_start();
    int status = cpmhost_main(int(arguments.size() + 1), vector.data());
    streams_capture_stop();
    return {status, streams_captured_out(), streams_captured_err()};
}

const char USAGE[] =
    "cpmhost, a CP/M 2.2 simulator, version 0.1. Copyright (C) 2026 the cpmhost authors\n"
    "Usage: cpmhost [options]\n"
    "-?, --help\n"
    "\tprint this help\n"
    "-a, --autoexec FILE\n"
    "\tset autoexec file\n";

TEST(Startup, UsageTextForHelpAndForBadArguments) {
    const std::vector<std::vector<std::string>> usage_cases = {
        {"--help"}, {"-?"}, {"stray"}, {"-a"}, {"--autoexec"}, {"-x"}, {"--help", "x"}};
    for (const auto& arguments : usage_cases) {
        MainRun run = run_main(arguments);
        EXPECT_EQ(run.status, 0) << arguments[0];
        EXPECT_EQ(run.out, USAGE) << arguments[0];
        EXPECT_EQ(run.err, "") << arguments[0];  // no message names the wrong argument
    }
}

TEST(Startup, BannerOnTheErrorStreamThenSignOnThenEndOfInput) {
    MainRun run = run_main({"-a", "/nonexistent/script.cpm"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.rfind("cpmhost, a CP/M 2.2 simulator, version 0.1\n", 0), 0u) << run.err;
    EXPECT_EQ(run.out.rfind("\n\f\n64k CP/M vers 2.2\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("1979"), std::string::npos);
    EXPECT_NE(run.out.find("x86 and FAT16/32"), std::string::npos);
}

}  // namespace
