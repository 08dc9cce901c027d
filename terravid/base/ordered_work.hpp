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

// The shared state of one ordered_work with workers: the items in their slots, what the workers take
// next, and the workers themselves. Each rule of ordered_work stands beside the member that keeps it.
template <class Item, class Make>
class OrderedWork {
 public:
  OrderedWork(std::size_t n, std::size_t window, Make& make)
      : slots_(n), window_(std::max<std::size_t>(window, 1)), make_(make), background_(in_background_work()) {}
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;
  ~OrderedWork() { finish(); }

  // Starts up to `count` workers. The workers are a speed-up, not a need: when the system starts no
  // more, those that started make every item. With `spare`, a worker is started only while that many
  // threads could still start beside it, so that under a thread limit fewer workers run and each item
  // still finds the room its library asks for; room that background work holds is asked back first.
  // Background work starts none while something waits for room.
  void start(std::size_t count, unsigned spare) {
    workers_.reserve(count);
    {
      // Started while no library call runs in the room a reservation saw for its own threads, which
      // these would otherwise take from under it.
      ThreadReservation starting(0);
      bool asked = false;
      for (std::size_t t = 0; t < count; ++t) {
        if (yielding()) break;
        if (spare != 0 && !starting.room_for(spare + 1)) {
          // Background work gives its room back once, for the first worker that lacks it.
          if (asked || !starting.room_for_after_background(spare + 1)) break;
          asked = true;
        }
        {
          std::lock_guard lock(mutex_);
          ++active_;
        }
        try {
          workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
          std::lock_guard lock(mutex_);
          --active_;
          break;
        }
      }
    }
    // The items begin once every worker is there: a library that an item calls and that starts threads
    // of its own finds the threads it was shown room for still free.
    {
      std::lock_guard lock(mutex_);
      started_ = true;
    }
    changed_.notify_all();
  }

  // Item i for the calling thread, which takes the items in the order of i. A worker's failure at i
  // reaches the caller here, after every item before it. When no worker started, or every one has ended
  // without making item i, the calling thread makes it; a failure of that make is the work's.
  Item take_in_order(std::size_t i) {
    std::optional<Item> item;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return slots_[i].item || slots_[i].error || active_ == 0; });
      if (slots_[i].error) std::rethrow_exception(slots_[i].error);
      if (slots_[i].item) {
        item = std::move(slots_[i].item);
        slots_[i].item.reset();
      }
      // The window moves on: the workers may begin the item `window` places ahead.
      used_ = i + 1;
    }
    changed_.notify_all();
    if (!item) item.emplace(make_(i));
    return std::move(*item);
  }

  // Stops the workers and waits for them: each finishes the item it is making and begins no other.
  // Items made and not taken are dropped.
  void finish() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
  }

 private:
  struct Slot {
    std::optional<Item> item;
    std::exception_ptr error;
  };

  // One worker: takes items and makes them until none is left for it.
  void work() {
    std::optional<BackgroundWorker> counted;
    if (background_) counted.emplace();
    // However it ends, a worker that is gone takes no item again, and the calling thread no longer
    // waits for it.
    struct Leaving {
      OrderedWork& w;
      ~Leaving() {
        {
          std::lock_guard lock(w.mutex_);
          --w.active_;
        }
        w.changed_.notify_all();
      }
    } leaving{*this};
    while (const std::optional<std::size_t> i = take()) {
      std::optional<Item> item;
      std::exception_ptr error;
      try {
        item.emplace(make_(*i));
      } catch (...) {
        error = std::current_exception();
      }
      if (error && for_want_of_a_thread(error)) {
        give_back(*i);
        return;
      }
      put(*i, std::move(item), error);
    }
  }

  // The index a worker makes next, once the items have begun: an item given back first, the earliest
  // of them, then the next new one, but none more than `window` ahead of the one the caller takes next.
  // None when the work is over for workers: stopped, failed, or every item begun; and for a worker of
  // background work while something waits for room, which its thread gives (the caller makes what is
  // left).
  std::optional<std::size_t> take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      return stop_ || yielding() ||
             (started_ && (failed_ || !given_back_.empty() || next_ >= slots_.size() || next_ < used_ + window_));
    });
    if (stop_ || failed_ || yielding()) return std::nullopt;
    if (!given_back_.empty()) {
      const auto first = std::min_element(given_back_.begin(), given_back_.end());
      const std::size_t i = *first;
      given_back_.erase(first);
      return i;
    }
    if (next_ >= slots_.size()) return std::nullopt;
    return next_++;
  }

  // A worker whose make found no thread for its item (a ThreadReservation that saw no room) gives the
  // item back and ends, so that its room goes to the others: another worker makes the item again, or
  // the calling thread once no worker is left. So a make must be one that can be made again after it
  // threw.
  void give_back(std::size_t i) {
    {
      std::lock_guard lock(mutex_);
      given_back_.push_back(i);
    }
    changed_.notify_all();
  }

  // What a worker's make gave: the item, kept for the caller, or its failure, after which no further
  // item is begun.
  void put(std::size_t i, std::optional<Item> item, const std::exception_ptr& error) {
    {
      std::lock_guard lock(mutex_);
      if (error) {
        slots_[i].error = error;
        failed_ = true;
      } else {
        slots_[i].item = std::move(item);
      }
    }
    changed_.notify_all();
  }

  // Background work gives its workers' threads to whatever waits for room.
  bool yielding() const { return background_ && room_wanted(); }

  std::vector<Slot> slots_;
  const std::size_t window_;
  Make& make_;
  const bool background_;  // called under a BackgroundWork
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;  // the first item no worker has begun
  std::size_t used_ = 0;  // the items the caller has taken
  std::vector<std::size_t> given_back_;
  std::size_t active_ = 0;  // workers that have not ended
  bool failed_ = false, stop_ = false, started_ = false;
  std::vector<std::thread> workers_;
};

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
// start beside it, so that under a thread limit fewer workers run and each item still finds its room;
// when background work holds that room, it is asked to give it back first.
// Called under a BackgroundWork, the work gives way to whatever waits for room (a RoomWait): no worker
// starts while something waits, and each ends once its item is made; the calling thread makes the rest.
template <class Item, class Make, class Use>
void ordered_work(std::size_t n, unsigned threads, std::size_t window, Make make, Use use, unsigned spare = 0) {
  if (threads <= 1 || n <= 1) {
    for (std::size_t i = 0; i < n; ++i) use(i, make(i));
    return;
  }
  // However the loop ends, the workers are stopped and joined before the exception, if any, leaves.
  detail::OrderedWork<Item, Make> work(n, window, make);
  work.start(std::min<std::size_t>(threads, n), spare);
  for (std::size_t i = 0; i < n; ++i) use(i, work.take_in_order(i));
  work.finish();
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
