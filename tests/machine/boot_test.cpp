/*
 * Checks that the machine header places DPH_ADDR at 0xF880.
 */
#include <gtest/gtest.h>
#include "machine/machine.h"
TEST(Boot, Placeholder) { EXPECT_EQ(DPH_ADDR, 0xF880); }
