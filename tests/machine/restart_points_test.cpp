// The restart points: resuming one throws what the frame that saved it catches.
#include <gtest/gtest.h>

#include "machine/machine.h"

namespace {

TEST(RestartPoints, ResumingThrowsTheMatchingPoint) {
    EXPECT_THROW(resume_restart_point(), RestartPoint);
    EXPECT_THROW(resume_warm_restart_point(), WarmRestartPoint);
}

}  // namespace
