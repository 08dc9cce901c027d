#include "terravid/base/ordered_work.hpp"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "terravid/base/threads.hpp"
#include "tests/support/refused_threads.hpp"
#include "tests/test_files.hpp"

namespace terravid {
namespace {

struct Failure : std::runtime_error {
  explicit Failure(std::size_t i) : std::runtime_error(std::to_string(i)), at(i) {}
  std::size_t at;
};

// Items that take longer the earlier they come, so that workers finish them out of order.
std::size_t slow_early(std::size_t i, std::size_t n) {
  std::this_thread::sleep_for(std::chrono::microseconds(50 * (n - i)));
  return i * 10;
}

TEST(OrderedWork, UsesEveryItemInOrderOnTheCallingThread) {
  for (unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    const std::size_t n = 100;
    std::atomic<int> ahead{0}, most_ahead{0};
    std::vector<std::size_t> used;
    bool on_caller = true;
    const auto caller = std::this_thread::get_id();
    ordered_work<std::size_t>(
        n, threads, 5,
        [&](std::size_t i) {
          most_ahead = std::max(most_ahead.load(), ++ahead);
          return slow_early(i, n);
        },
        [&](std::size_t, std::size_t item) {
          --ahead;
          used.push_back(item);
          on_caller = on_caller && std::this_thread::get_id() == caller;
        });
    ASSERT_EQ(used.size(), n);
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(used[i], i * 10);
    EXPECT_TRUE(on_caller);
    EXPECT_LE(most_ahead, 6);  // the window and the one being used
  }
  ordered_work<int>(
      0, 4, 4, [](std::size_t) -> int { throw Failure(0); }, [](std::size_t, int) { FAIL(); });
}

// Workers that the system will not start leave the items to those it did start, or, with none, to the
// calling thread: every item is made and used in order all the same.
TEST(OrderedWork, MakesEveryItemWithTheThreadsTheSystemGives) {
  struct Case {
    int threads_left;         // threads the system still starts
    std::size_t most_makers;  // threads that made items
    bool on_caller;           // the items made on the calling thread
  };
  constexpr Case kCases[] = {{0, 1, true}, {1, 1, false}, {3, 3, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.threads_left);
    const std::size_t n = 100;
    std::mutex mutex;
    std::set<std::thread::id> makers;
    std::vector<std::size_t> used;
    try {
      const test::RefusedThreads refused(c.threads_left);
      ordered_work<std::size_t>(
          n, 8, 5,
          [&](std::size_t i) {
            {
              std::lock_guard lock(mutex);
              makers.insert(std::this_thread::get_id());
            }
            return slow_early(i, n);
          },
          [&](std::size_t, std::size_t item) { used.push_back(item); });
    } catch (const std::system_error& e) {
      ADD_FAILURE() << e.what();
    }
    ASSERT_EQ(used.size(), n);
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(used[i], i * 10);
    EXPECT_LE(makers.size(), c.most_makers);
    EXPECT_EQ(makers.count(std::this_thread::get_id()) == 1, c.on_caller);
  }
}

// A make that finds no room for a thread (a reservation's refusal) on a worker gives its item back and
// that worker ends; the others, or the calling thread once no worker is left, make the item, and every
// item is used in order. Only the calling thread's refusal fails the work.
TEST(OrderedWork, AWorkerWithoutRoomForItsItemGivesItBackAndEnds) {
  enum class Refused { first_three_on_workers, every_worker, every_thread };
  struct Case {
    const char* what;
    Refused refused;
    bool whole;      // every item is used
    bool on_caller;  // some item was made on the calling thread
  };
  const Case kCases[] = {
      {"three refusals on workers", Refused::first_three_on_workers, true, false},
      {"every worker refused", Refused::every_worker, true, true},
      {"the calling thread refused too", Refused::every_thread, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::size_t n = 50;
    const auto caller = std::this_thread::get_id();
    std::mutex mutex;
    int refusals = 0;
    std::set<std::thread::id> refused_workers;
    bool made_on_caller = false;
    std::vector<std::size_t> used;
    try {
      ordered_work<std::size_t>(
          n, 4, 8,
          [&](std::size_t i) {
            const bool on_caller = std::this_thread::get_id() == caller;
            {
              std::lock_guard lock(mutex);
              const bool refuse = c.refused == Refused::every_thread ||
                                  (!on_caller && (c.refused == Refused::every_worker || refusals < 3));
              // A worker that was refused once never makes an item again.
              EXPECT_EQ(refused_workers.count(std::this_thread::get_id()), 0u);
              if (refuse) {
                ++refusals;
                if (!on_caller) refused_workers.insert(std::this_thread::get_id());
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
              }
              made_on_caller = made_on_caller || on_caller;
            }
            return slow_early(i, n);
          },
          [&](std::size_t, std::size_t item) { used.push_back(item); });
      EXPECT_TRUE(c.whole) << "no failure";
    } catch (const std::system_error& e) {
      EXPECT_FALSE(c.whole) << e.what();
      EXPECT_EQ(e.code(), std::errc::resource_unavailable_try_again);
    }
    if (c.whole) {
      ASSERT_EQ(used.size(), n);
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(used[i], i * 10);
    } else {
      EXPECT_TRUE(used.empty());
    }
    EXPECT_EQ(made_on_caller || c.refused == Refused::every_thread, c.on_caller);
  }
}

// Any other failure of a worker's make stays a failure of the work, even when it is a system error.
TEST(OrderedWork, OtherSystemErrorsOfAWorkerFailTheWork) {
  std::vector<std::size_t> used;
  EXPECT_THROW(ordered_work<std::size_t>(
                   50, 4, 8,
                   [&](std::size_t i) -> std::size_t {
                     if (i == 5) throw std::system_error(std::make_error_code(std::errc::no_space_on_device));
                     return i;
                   },
                   [&](std::size_t, std::size_t item) { used.push_back(item); }),
               std::system_error);
  EXPECT_EQ(used.size(), 5u);
}

// A reservation holds when the threads asked for can run at once, and refuses (as a thread that the
// system would not start) when fewer can.
TEST(ThreadReservation, HoldsWhenTheThreadsCanRunAtOnceAndRefusesWhenFewerCan) {
  struct Case {
    int threads_left;  // threads the system still starts
    unsigned asked;
    bool holds;
  };
  constexpr Case kCases[] = {{-1, 2, true}, {4, 2, true}, {0, 1, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.threads_left);
    std::optional<test::RefusedThreads> refused;
    if (c.threads_left >= 0) refused.emplace(c.threads_left);
    try {
      const ThreadReservation room(c.asked);
      EXPECT_TRUE(c.holds);
    } catch (const std::system_error& e) {
      EXPECT_FALSE(c.holds);
      EXPECT_EQ(e.code(), std::errc::resource_unavailable_try_again);
    }
  }
}

// A reservation that waits for room does not hold others back for its whole wait: a thread started
// meanwhile under the reservations' lock (a window's worker, from its event loop) starts between its
// tries, and the reservation tries again after it.
TEST(ThreadReservation, WaitingForRoomLetsOthersStartThreadsMeanwhile) {
  std::atomic<bool> go{false};
  std::thread waiter([&] {
    while (!go) std::this_thread::yield();
    EXPECT_THROW(ThreadReservation(1), std::system_error);
  });
  {
    const test::RefusedThreads refused(0);
    go = true;
    // The waiter has made its first try and waits for room.
    EXPECT_TRUE(eventually([&] { return refused.refused() > 0; }));
    int tries = 0;
    {
      const ThreadReservation starting(0);
      tries = refused.refused();
    }
    EXPECT_TRUE(eventually([&] { return refused.refused() > tries; }));
    waiter.join();
  }
}

// Work done under a BackgroundWork gives its workers' threads to a wait for room: none starts while
// something waits, and each ends once its item is made, the calling thread making the rest; a request's
// work keeps its workers. Every item is used in order either way.
TEST(OrderedWork, BackgroundWorkGivesItsWorkersToAWaitForRoom) {
  struct Case {
    const char* what;
    bool background;
    bool wanted_at_start;               // else from the make of item 10 on
    std::size_t most_on_workers_after;  // items that workers begin once room is wanted
    bool on_caller;                     // the calling thread makes some
  };
  constexpr unsigned kThreads = 4;
  constexpr std::size_t n = 100;
  constexpr Case kCases[] = {
      {"background work, room wanted before it starts", true, true, 0, true},
      // A worker that took its item before the wait began makes it.
      {"background work, room wanted while it runs", true, false, kThreads, true},
      {"a request's work, room wanted before it starts", false, true, n, false},
      {"a request's work, room wanted while it runs", false, false, n, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto caller = std::this_thread::get_id();
    std::optional<RoomWait> wait;
    if (c.wanted_at_start) wait.emplace();
    std::optional<BackgroundWork> background;
    if (c.background) background.emplace();
    std::mutex mutex;
    bool wanted = c.wanted_at_start;
    std::size_t on_workers_after = 0;
    bool on_caller = false;
    std::vector<std::size_t> used;
    ordered_work<std::size_t>(
        n, kThreads, 8,
        [&](std::size_t i) {
          {
            std::lock_guard lock(mutex);
            const bool here = std::this_thread::get_id() == caller;
            on_caller = on_caller || here;
            if (wanted && !here) ++on_workers_after;
            if (i == 10 && !wanted) {
              wait.emplace();
              wanted = true;
            }
          }
          return slow_early(i, n);
        },
        [&](std::size_t, std::size_t item) { used.push_back(item); });
    ASSERT_EQ(used.size(), n);
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(used[i], i * 10);
    EXPECT_LE(on_workers_after, c.most_on_workers_after);
    EXPECT_EQ(on_caller, c.on_caller);
  }
}

// A reservation that finds no room looks for it again and again, ten times at least however soon its
// second has passed, except one under background work while a request waits for room: that one gives
// way at once, so that the room of its thread comes free.
TEST(ThreadReservation, LooksTenTimesUnlessBackgroundWorkGivesWayToARequest) {
  struct Case {
    const char* what;
    bool background;
    bool request_waits;
    bool gives_way;  // after its first look
  };
  constexpr Case kCases[] = {
      {"a request", false, false, false},
      {"a request beside another that waits", false, true, false},
      {"background work", true, false, false},
      {"background work while a request waits", true, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::optional<RoomWait> request;
    if (c.request_waits) request.emplace();
    int looks = 0;
    std::thread asker([&] {
      std::optional<BackgroundWork> background;
      if (c.background) background.emplace();
      // Each look starts one thread to see the room, and is refused.
      const test::RefusedThreads refused(0);
      EXPECT_THROW(ThreadReservation(1), std::system_error);
      looks = refused.refused();
    });
    asker.join();
    if (c.gives_way) {
      EXPECT_EQ(looks, 1);
    } else {
      EXPECT_GE(looks, 10);
    }
  }
}

// Under a thread limit that background work has filled, what waits for room gets it: from the
// background workers, which end after their items (a reservation, and the workers of a request's
// ordered_work that spares room for a library's threads), or, for room that only the work's own thread
// holds, once the work is done however long it takes. Work that is not background keeps its workers,
// and the reservation is refused once its wait is over.
TEST(ThreadReservation, GetsTheRoomThatBackgroundWorkGivesBack) {
  enum class Asks { reservation, request_workers };
  enum class Room { from_workers, at_the_works_end, refused };
  struct Case {
    const char* what;
    bool background;
    Asks asks;
    unsigned threads;  // that the reservation asks for
    Room room;
  };
  constexpr Case kCases[] = {
      {"a reservation beside background work", true, Asks::reservation, 2, Room::from_workers},
      {"a request's workers beside background work", true, Asks::request_workers, 2, Room::from_workers},
      {"a reservation of the work's own thread too", true, Asks::reservation, 4, Room::at_the_works_end},
      {"a reservation beside other work", false, Asks::reservation, 2, Room::refused},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const test::ThreadLimit limit(4);
    // Work that lasts until the test has seen what it checks, or, on the work's own thread alone, well
    // beyond a second.
    const bool until_seen = c.room != Room::at_the_works_end;
    const std::size_t total = until_seen ? 100'000 : 15'000;
    std::atomic<bool> seen{false};
    std::atomic<std::size_t> chunks{0};
    std::thread holder([&] {
      std::optional<BackgroundWork> background;
      if (c.background) background.emplace();
      parallel_chunks(total, 1, 8, [&](std::size_t, std::size_t) {
        ++chunks;
        if (!until_seen || !seen) std::this_thread::sleep_for(std::chrono::microseconds(100));
      });
    });
    // The holder and its workers fill the limit: a fifth thread was refused.
    EXPECT_TRUE(eventually([&] { return limit.refused() > 0; }));
    bool got = false;
    // The chunks made when the room came.
    std::size_t made = 0;
    if (c.asks == Asks::reservation) {
      try {
        const ThreadReservation room(c.threads);
        made = chunks;
        got = true;
      } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::resource_unavailable_try_again);
      }
    } else {
      const auto caller = std::this_thread::get_id();
      std::atomic<bool> on_worker{false};
      ordered_work<int>(
          20, 4, 8,
          [&](std::size_t) {
            if (std::this_thread::get_id() != caller && !on_worker.exchange(true)) made = chunks;
            return 0;
          },
          [](std::size_t, int) {}, c.threads - 1);
      got = on_worker;
    }
    seen = true;
    holder.join();
    EXPECT_EQ(got, c.room != Room::refused);
    if (c.room == Room::from_workers) {
      EXPECT_LT(made, total / 2);
    }
    if (c.room == Room::at_the_works_end) {
      EXPECT_EQ(made, total);
    }
  }
}

TEST(OrderedWork, TheFirstFailingItemInOrderIsReportedAfterTheItemsBeforeIt) {
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    const std::size_t n = 60;
    std::atomic<std::size_t> made{0};
    std::vector<std::size_t> used;
    try {
      ordered_work<std::size_t>(
          n, threads, 64,
          [&](std::size_t i) {
            ++made;
            // The later failure comes first in time.
            if (i == 30) throw Failure(i);
            if (i == 20) {
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
              throw Failure(i);
            }
            return i;
          },
          [&](std::size_t, std::size_t item) { used.push_back(item); });
      ADD_FAILURE() << "no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.at, 20u);
    }
    ASSERT_EQ(used.size(), 20u);
    for (std::size_t i = 0; i < used.size(); ++i) EXPECT_EQ(used[i], i);
    // One thread stops at the failure.
    if (threads == 1) {
      EXPECT_EQ(made.load(), 21u);
    }
  }
}

TEST(OrderedWork, AFailureOfUseStopsTheWork) {
  std::atomic<std::size_t> made{0};
  std::size_t used = 0;
  EXPECT_THROW(ordered_work<std::size_t>(
                   1000, 4, 4,
                   [&](std::size_t i) {
                     ++made;
                     return i;
                   },
                   [&](std::size_t i, std::size_t) {
                     if (i == 10) throw Failure(i);
                     ++used;
                   }),
               Failure);
  EXPECT_EQ(used, 10u);
  // Nothing is made beyond the window.
  EXPECT_LE(made.load(), 10u + 4u + 1u);
}

// Every index in exactly one chunk of the size asked, whatever threads the system gives.
TEST(ParallelChunks, CoversEveryIndexOnceInChunksWithTheThreadsTheSystemGives) {
  struct Case {
    std::size_t n;
    std::size_t chunk;
    int threads_left;  // threads the system still starts; -1: as many as asked
  };
  constexpr Case kCases[] = {{1000, 64, -1}, {1000, 64, 0}, {1000, 64, 1}, {1024, 64, -1},
                             {5, 64, -1},    {0, 64, -1},   {7, 1, 3},     {7, 0, -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.n << " by " << c.chunk << ", threads left " << c.threads_left);
    std::mutex mutex;
    std::vector<int> seen(c.n, 0);
    std::set<std::thread::id> workers;
    std::size_t calls = 0;
    auto work = [&](std::size_t begin, std::size_t end) {
      std::lock_guard lock(mutex);
      ++calls;
      workers.insert(std::this_thread::get_id());
      EXPECT_LT(begin, end);
      EXPECT_EQ(begin % std::max<std::size_t>(c.chunk, 1), 0u);
      EXPECT_TRUE(end - begin == std::max<std::size_t>(c.chunk, 1) || end == c.n);
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
    };
    try {
      if (c.threads_left >= 0) {
        const test::RefusedThreads refused(c.threads_left);
        parallel_chunks(c.n, c.chunk, 8, work);
      } else {
        parallel_chunks(c.n, c.chunk, 8, work);
      }
    } catch (const std::system_error& e) {
      ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(seen, std::vector<int>(c.n, 1));
    const std::size_t size = std::max<std::size_t>(c.chunk, 1);
    EXPECT_EQ(calls, (c.n + size - 1) / size);
    if (c.threads_left == 0 && c.n > 0) {
      EXPECT_EQ(workers, std::set<std::thread::id>{std::this_thread::get_id()});
    }
  }
}

TEST(ParallelChunks, AFailingChunkReachesTheCaller) {
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    EXPECT_THROW(parallel_chunks(1000, 10, threads,
                                 [](std::size_t begin, std::size_t) {
                                   if (begin == 500) throw Failure(begin);
                                 }),
                 Failure);
  }
}

}  // namespace
}  // namespace terravid
