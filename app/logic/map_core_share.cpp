/*
 * Counts running pieces of work under one mutex against a limit that a drawing lowers, and sizes
 * the worker pool from the cores the process may use.
 */
#include "app/logic/map_core_share.hpp"

#include <sched.h>

#include <algorithm>
#include <thread>

#include "terravid/base/threads.hpp"

namespace terravid::app {

MapCoreShare::MapCoreShare(unsigned workers) : workers_(std::max(workers, 1u)) {}

void MapCoreShare::hold() {
  const std::lock_guard lock(mutex_);
  // Running pieces are not interrupted: with 4 workers all busy, two must give() before another
  // take() passes.
  held_ = true;
}

void MapCoreShare::release() {
  {
    const std::lock_guard lock(mutex_);
    held_ = false;
  }
  turn_.notify_all();
}

void MapCoreShare::take() {
  std::unique_lock lock(mutex_);
  ++waiting_;
  turn_.wait(lock, [this] { return running_ < limit(); });
  --waiting_;
  ++running_;
}

void MapCoreShare::give() {
  {
    const std::lock_guard lock(mutex_);
    --running_;
  }
  // One slot came free, so one waiter is enough; it rechecks the limit and may sleep again.
  turn_.notify_one();
}

unsigned MapCoreShare::waiting() const {
  const std::lock_guard lock(mutex_);
  return waiting_;
}

unsigned map_usable_cores() {
  // The machine's count ignores a narrower set the program was started on (taskset, a container).
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  return std::max(std::thread::hardware_concurrency(), 1u);
}

unsigned map_workers(unsigned cap) {
  if (threads_forced()) return worker_threads(cap);
  // A cap of 0 counts as 1, since clamp needs its upper bound no lower than its lower.
  return std::clamp(map_usable_cores(), 1u, std::max(cap, 1u));
}

}  // namespace terravid::app
