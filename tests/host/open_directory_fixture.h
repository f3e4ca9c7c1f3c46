// A fresh directory under /tmp for each test, open as a host directory handle
// (dir_ on root_), closed and removed with all it holds afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/directory_handle.h"

class OpenDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cpmhost_dir_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        ASSERT_TRUE(host_directory_open(host_process_directory(), root_.c_str(), &dir_));
    }
    void TearDown() override {
        host_directory_close(&dir_);
        std::filesystem::remove_all(root_);
    }

    std::string root_;
    HostDirectory dir_;
};
