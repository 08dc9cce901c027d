// A thread that the system does not start, told apart by why: the user's limit of threads, or no room
// for its stack.
#include "terravid/base/threads.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "terravid/base/failure.hpp"
#include "tests/support/refused_threads.hpp"

namespace terravid {
namespace {

// The address space that this process maps now, in bytes.
std::size_t mapped_now() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7)) * 1024;
  return 0;
}

// What a reservation of one thread ends with in a child process whose address space leaves room for
// less than a thread's stack: 0 when it is ThreadUnavailable for memory, 1 for the limit of threads,
// 2 for anything else, 3 when it holds.
[[maybe_unused]] int reservation_under_address_limit() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit limit{mapped_now() + (std::size_t{2} << 20), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(4);
    try {
      const ThreadReservation room(1);
      ::_exit(3);
    } catch (const ThreadUnavailable& e) {
      ::_exit(e.memory() ? 0 : 1);
    } catch (...) {
      ::_exit(2);
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ThreadUnavailable, AThreadRefusedByTheSystemIsTheLimitOfThreads) {
  const test::RefusedThreads refused;
  try {
    const ThreadReservation room(1);
    FAIL() << "the reservation held";
  } catch (const ThreadUnavailable& e) {
    EXPECT_FALSE(e.memory());
    EXPECT_EQ(e.code(), std::errc::resource_unavailable_try_again);
    EXPECT_EQ(failure_message(std::current_exception()), THREAD_LIMIT_TEXT);
  }
}

TEST(ThreadUnavailable, AThreadWhoseStackFindsNoRoomIsMemoryThatRanOut) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#else
  EXPECT_TRUE(thread_stack_fits());
  EXPECT_EQ(reservation_under_address_limit(), 0);
#endif
}

}  // namespace
}  // namespace terravid
