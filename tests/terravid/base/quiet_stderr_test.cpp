// A C library's prints on stderr dropped on the quiet thread only.
#include "terravid/base/quiet_stderr.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/test_files.hpp"

namespace terravid {
namespace {

TEST(QuietStderr, DropsWhatCPrintsOnItsThreadOnly) {
  const std::filesystem::path err = temp_dir() / "quiet-stderr.txt";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(3);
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
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(err), "before;other thread;cerr;after;");
}

}  // namespace
}  // namespace terravid
