// A C library's prints on stderr dropped on the quiet thread only.
#include "terravid/base/quiet_stderr.hpp"

#include <cstdio>
#include <iostream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/processes.hpp"

namespace terravid {
namespace {

TEST(QuietStderr, DropsWhatCPrintsOnItsThreadOnly) {
  const ChildRun r = run_in_child([] {
    std::fprintf(stderr, "before;");
    {
      const QuietStderr quiet;
      std::fprintf(stderr, "[ERROR] dropped;");
      std::fputs("dropped too;", stderr);
      // Another thread prints while this one is quiet; so does the C++ stream on this thread.
      std::thread([] { std::fprintf(stderr, "other thread;"); }).join();
      std::cerr << "cerr;" << std::flush;
      { const QuietStderr nested; }
      std::fprintf(stderr, "[ERROR] still dropped;");
    }
    std::fprintf(stderr, "after;");
    return 0;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "before;other thread;cerr;after;");
}

}  // namespace
}  // namespace terravid
