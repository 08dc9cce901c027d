// The label work's share of the cores: one worker waits while the event loop draws, and the workers
// are counted from the cores the program may run on, not from the machine's.
#include "app/logic/map_core_share.hpp"

#include <sched.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "terravid/base/threads.hpp"

namespace terravid::app {
namespace {

// Until `share` has `n` workers waiting for their turn.
void until_waiting(const MapCoreShare& share, unsigned n) {
  while (share.waiting() != n) std::this_thread::yield();
}

TEST(MapCoreShare, ADrawingKeepsOneWorkerOutUntilItEnds) {
  struct Case {
    const char* what;
    unsigned workers;
    bool drawing;
    unsigned running;  // pieces of work already taken
    bool waits;        // the next one waits (until the drawing ends or a piece is given back)
  };
  constexpr Case kCases[] = {
      {"three workers while a drawing runs: two at once", 3, true, 2, true},
      {"three workers while a drawing runs: the first two go", 3, true, 1, false},
      {"three workers, no drawing: three at once", 3, false, 3, true},
      {"three workers, no drawing: the third goes", 3, false, 2, false},
      {"one worker is never kept out", 1, true, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    MapCoreShare share(c.workers);
    if (c.drawing) share.hold();
    for (unsigned i = 0; i < c.running; ++i) share.take();
    std::atomic<bool> went{false};
    std::thread worker([&] {
      share.take();
      went = true;
      share.give();
    });
    if (c.waits) {
      until_waiting(share, 1);
      EXPECT_FALSE(went);
      if (c.drawing) {
        share.release();
      } else {
        share.give();
      }
    }
    worker.join();
    EXPECT_TRUE(went);
    EXPECT_EQ(share.waiting(), 0u);
  }
}

TEST(MapCoreShare, TheWorkersAreTheCoresTheProgramMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  EXPECT_EQ(map_usable_cores(), static_cast<unsigned>(CPU_COUNT(&all)));
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned usable = map_usable_cores();
  const unsigned workers = map_workers(8);
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(usable, 1u);
  // TERRAVID_THREADS, where a run sets it, counts instead.
  if (!threads_forced()) {
    EXPECT_EQ(workers, 1u);
  }
}

}  // namespace
}  // namespace terravid::app
