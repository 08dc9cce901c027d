#pragma once
// The cores that the map's label work shares with the event loop. The work runs on as many workers as
// the cores the program may run on (up to a cap), and while the event loop draws a map one of those
// workers waits, so that the drawing in view keeps a core of its own instead of a share of one among
// the workers.
#include <condition_variable>
#include <mutex>

namespace terravid::app {

class MapCoreShare {
 public:
  // A share among `workers` workers (at least 1).
  explicit MapCoreShare(unsigned workers);
  MapCoreShare(const MapCoreShare&) = delete;
  MapCoreShare& operator=(const MapCoreShare&) = delete;

  unsigned workers() const { return workers_; }

  // The event loop begins a drawing, and ends it once the drawing is on the screen. While a drawing
  // runs, at most workers() − 1 pieces of work (at least one) run at once.
  void hold();
  void release();

  // A worker's piece of work runs between take(), which waits for its turn, and give().
  void take();
  void give();

  // The workers waiting in take() just now.
  unsigned waiting() const;

 private:
  unsigned limit() const { return held_ && workers_ > 1 ? workers_ - 1 : workers_; }

  unsigned workers_;
  mutable std::mutex mutex_;
  std::condition_variable turn_;
  unsigned running_ = 0;
  unsigned waiting_ = 0;
  bool held_ = false;
};

// The number of cores the program may run on: those the system lets its threads run on (fewer than the
// machine's when it was started on some of them only), at least 1.
unsigned map_usable_cores();

// The workers of the map's work: one per core the program may run on, at most `cap`, or as many as
// TERRAVID_THREADS says where it is set (terravid/base/threads.hpp).
unsigned map_workers(unsigned cap);

}  // namespace terravid::app
