// Closing the main window ends a Tk program at once, whatever its workers are doing and whatever loop
// the event loop is in.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/window/window_harness.hpp"

namespace terravid::test {
namespace {

TEST(CloseWindow, EndsTheProcessWhileWorkersRun) {
  // The window destroyed in the program's own loop, and inside a nested loop that never returns.
  for (const char* where : {"", "nested"}) {
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(std::string(where) + " " + std::to_string(i));
      std::vector<std::string> argv = xvfb_command(CLOSE_PROBE);
      if (*where != '\0') argv.emplace_back(where);
      ProgramRun run = run_program(argv, {}, {}, 30);
      EXPECT_FALSE(run.timed_out);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
    }
  }
}

}  // namespace
}  // namespace terravid::test
