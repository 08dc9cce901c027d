#pragma once
// How many threads work that is shared out over the machine's cores may use.
//
// TERRAVID_THREADS, for tests and benchmarks only, sets the count: "1" keeps every such piece of work on
// the calling thread, a larger number uses that many workers and takes the parallel road even for
// inputs that are otherwise too small to be worth it.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <system_error>

namespace terravid {

// TERRAVID_THREADS when it holds a number from 1 to 256, otherwise the machine's hardware threads
// capped at `cap` (at least 1).
unsigned worker_threads(unsigned cap);

// True when TERRAVID_THREADS holds a number from 1 to 256.
bool threads_forced();

// Under an address-space limit, makes the threads allocate from the one heap of the process instead of
// each reserving an arena of its own (64 MB of address space apiece), so that the limit goes to the work
// itself. Programs call it once at start, before any thread.
void share_heap_under_address_limit();

// Work that runs in the background of the user's requests (the window's map and preview): while one
// lives on a thread, the ordered_work and parallel_chunks that the thread calls give their workers'
// threads to whatever waits for room (see RoomWait), a ThreadReservation made there gives way to a
// request that waits, and the thread itself counts as room that comes free when the work is done.
// Scopes nest.
class BackgroundWork {
 public:
  BackgroundWork();
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

 private:
  bool outer_;
};

// True while a BackgroundWork lives on the calling thread.
bool in_background_work();

// One worker thread of background work, counted while it lives: it gives its room back once its item
// is made.
class BackgroundWorker {
 public:
  BackgroundWorker();
  ~BackgroundWorker();
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;
};

// True while some thread waits for room (a RoomWait lives): background work then starts no worker, and
// each of its workers ends once the item it is making is made.
bool room_wanted();

// A wait for threads (or the address space of their stacks) that the system has no room for just now:
// while it lives, background work gives its workers' threads back. The waiter looks for room again and
// again and asks over(), once after each look, whether to stop: after ten looks and a second since the
// last background work or worker of another thread ended (a system that has no room once background
// work gave all of it back has none to give; on a slow machine the looks take longer and the wait with
// them), and after a minute in all whatever runs.
class RoomWait {
 public:
  RoomWait();
  ~RoomWait();
  RoomWait(const RoomWait&) = delete;
  RoomWait& operator=(const RoomWait&) = delete;

  bool over();

 private:
  bool request_;  // made outside background work
  int looks_ = 0;
  std::chrono::steady_clock::time_point until_;
  std::chrono::steady_clock::time_point last_;
};

// A thread that the system did not start: the std::system_error (resource_unavailable_try_again) that
// std::thread throws, which also says why, since the system gives the same code for both: the address
// space had no room left for the thread's stack (memory that ran out), or the user may run no more
// threads.
class ThreadUnavailable : public std::system_error {
 public:
  explicit ThreadUnavailable(bool memory);
  // True when memory, not the limit of threads, was what lacked.
  bool memory() const noexcept { return memory_; }

 private:
  bool memory_;
};

// Whether the stack of a new thread (the size the system gives new threads) fits in the address space
// just now: seen where a thread did not start, false means that memory ran out.
bool thread_stack_fits();

// For a library call that starts threads of its own and ends the process, or fails on its own, when a
// thread or memory cannot be had (GLib, fontconfig): while this lives, `count` threads could be started
// at once just now, with `memory` bytes of address space free beside them, and no other reservation
// runs. The call is made while it lives; the threads it checked with are gone, their room free.
// Without room it waits as a RoomWait (background work gives its threads back; others may start
// threads and make reservations between its tries), then throws ThreadUnavailable or,
// when only the memory beside them lacks, std::bad_alloc. Under a BackgroundWork it waits only while no
// request does: a request's wait makes it throw at once, so that its thread's room comes free.
class ThreadReservation {
 public:
  explicit ThreadReservation(unsigned count, std::size_t memory = 0);
  ThreadReservation(const ThreadReservation&) = delete;
  ThreadReservation& operator=(const ThreadReservation&) = delete;

  // Whether `count` more threads could be started at once just now, seen once, without waiting. Only
  // the holder starts threads meanwhile, so a thread it starts after a true answer has that room.
  bool room_for(unsigned count) const;

  // For a holder that found no room: whether `count` more threads could be started at once after
  // background work gave its threads back. False at once when no background worker runs; else they are
  // asked to end and waited for, this reservation's lock let go meanwhile, and the room is seen once.
  bool room_for_after_background(unsigned count);

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace terravid
