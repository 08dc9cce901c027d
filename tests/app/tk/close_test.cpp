// Closing the main window ends a Tk program at once, whatever its workers are doing.
#include <gtest/gtest.h>

#include "tests/app/window/window_harness.hpp"

namespace terravid::test {
namespace {

TEST(CloseWindow, EndsTheProcessWhileWorkersRun) {
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ProgramRun run = run_program(xvfb_command(CLOSE_PROBE), {}, {}, 30);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
}  // namespace terravid::test
