#pragma once
// Items made on a pool of worker threads and used on the calling thread in their own order, and work
// split into chunks over such a pool.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "terravid/base/threads.hpp"

namespace terravid {

namespace detail {

// Whether `error` is a thread that could not be had (the system's, or a ThreadReservation's refusal).
inline bool for_want_of_a_thread(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {
    return e.code() == std::errc::resource_unavailable_try_again;
  } catch (...) {
    return false;
  }
}

}  // namespace detail

// Calls make(i) for every i in [0, n) on up to `threads` worker threads, and use(i, item) on the calling
// thread in the order of i, with at most `window` items made ahead of the one used next. Once make(i)
// has thrown, no further item is begun; the items before i are used, then the exception reaches the
// caller.
// When use throws, the workers finish the items they are making and the exception reaches the caller;
// items made and not used are dropped. With one thread every call is made on the calling thread, one
// item after the other, and so it is when the system gives no worker thread at all; when it gives fewer
// than `threads`, those it gives make every item.
// A worker whose make throws for want of a thread (std::system_error, resource_unavailable_try_again:
// a ThreadReservation that saw no room) gives its item back and ends, so that its room goes to the
// others; the item is made again by another worker, or by the calling thread once no worker is left.
// Only a make on the calling thread that fails so fails the work. So a make must be one that can be
// made again after it threw.
// `spare` is the number of threads that a make may need beside its own for a while (a library's helper
// threads, asked for under a ThreadReservation): a worker is started only while that many could still
// start beside it, so that under a thread limit fewer workers run and each item still finds its room.
template <class Item, class Make, class Use>
void ordered_work(std::size_t n, unsigned threads, std::size_t window, Make make, Use use, unsigned spare = 0) {
  if (threads <= 1 || n <= 1) {
    for (std::size_t i = 0; i < n; ++i) use(i, make(i));
    return;
  }
  struct Slot {
    std::optional<Item> item;
    std::exception_ptr error;
  };
  std::vector<Slot> slots(n);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0, used = 0;
  // Items given back by workers that ended for want of a thread, made again before any new one.
  std::vector<std::size_t> given_back;
  // Workers that have not ended.
  std::size_t active = 0;
  bool failed = false, stop = false, started = false;
  if (window < 1) window = 1;

  auto work = [&] {
    // However it ends, a worker that is gone takes no item again.
    struct Leaving {
      std::mutex& mutex;
      std::condition_variable& changed;
      std::size_t& active;
      ~Leaving() {
        {
          std::lock_guard lock(mutex);
          --active;
        }
        changed.notify_all();
      }
    } leaving{mutex, changed, active};
    for (;;) {
      std::size_t i;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] {
          return stop || (started && (failed || !given_back.empty() || next >= n || next < used + window));
        });
        if (stop || failed) return;
        if (!given_back.empty()) {
          const auto first = std::min_element(given_back.begin(), given_back.end());
          i = *first;
          given_back.erase(first);
        } else if (next >= n) {
          return;
        } else {
          i = next++;
        }
      }
      std::optional<Item> item;
      std::exception_ptr error;
      try {
        item.emplace(make(i));
      } catch (...) {
        error = std::current_exception();
      }
      // This worker's room is what the item lacked: it goes, and another makes the item.
      const bool give_back = error && detail::for_want_of_a_thread(error);
      {
        std::lock_guard lock(mutex);
        if (give_back) {
          given_back.push_back(i);
        } else if (error) {
          slots[i].error = error;
          failed = true;
        } else {
          slots[i].item = std::move(item);
        }
      }
      changed.notify_all();
      if (give_back) return;
    }
  };

  std::vector<std::thread> workers;
  auto finish = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& t : workers) t.join();
    workers.clear();
  };
  try {
    const std::size_t count = std::min<std::size_t>(threads, n);
    workers.reserve(count);
    {
      // Started while no library call runs in the room a reservation saw for its own threads, which
      // these would otherwise take from under it.
      const ThreadReservation starting(0);
      for (std::size_t t = 0; t < count; ++t) {
        if (spare != 0 && !starting.room_for(spare + 1)) break;
        {
          std::lock_guard lock(mutex);
          ++active;
        }
        try {
          workers.emplace_back(work);
        } catch (const std::system_error&) {
          // The system can start no more threads now; the workers are a speed-up, not a need.
          std::lock_guard lock(mutex);
          --active;
          break;
        }
      }
    }
    // The items begin once every worker is there: a library that an item calls and that starts threads
    // of its own finds the threads it was shown room for still free.
    {
      std::lock_guard lock(mutex);
      started = true;
    }
    changed.notify_all();
    for (std::size_t i = 0; i < n; ++i) {
      std::optional<Item> item;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return slots[i].item || slots[i].error || active == 0; });
        if (slots[i].error) std::rethrow_exception(slots[i].error);
        if (slots[i].item) {
          item = std::move(slots[i].item);
          slots[i].item.reset();
        }
        used = i + 1;
      }
      changed.notify_all();
      // No worker started, or every one has ended and none makes anything: the calling thread makes
      // what they did not.
      if (!item) item.emplace(make(i));
      use(i, std::move(*item));
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// Calls work(begin, end) once for each chunk [begin, end) of [0, n), chunks of `chunk` indices (the last
// one shorter), on up to `threads` worker threads as ordered_work makes its items: with the workers that
// started, or on the calling thread when none did. Calls on different chunks run at the same time, so each
// may write only what its own indices name. Returns when every chunk is done; an exception thrown by
// work reaches the caller once the chunks begun are done, and no further chunk is begun.
template <class Work>
void parallel_chunks(std::size_t n, std::size_t chunk, unsigned threads, Work work) {
  if (chunk < 1) chunk = 1;
  const std::size_t chunks = n / chunk + (n % chunk != 0);
  ordered_work<bool>(
      chunks, threads, 4 * static_cast<std::size_t>(threads),
      [&](std::size_t i) {
        work(i * chunk, std::min(n, (i + 1) * chunk));
        return true;
      },
      [](std::size_t, bool) {});
}

}  // namespace terravid
