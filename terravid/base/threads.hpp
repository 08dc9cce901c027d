#pragma once
// How many threads work that is shared out over the machine's cores may use.
//
// TERRAVID_THREADS, for tests and benchmarks only, sets the count: "1" keeps every such piece of work on
// the calling thread, a larger number uses that many workers and takes the parallel road even for
// inputs that are otherwise too small to be worth it.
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
// Waits up to a second for threads that are ending to make room (others may start threads and make
// reservations between its tries), then throws ThreadUnavailable or, when only the memory beside them
// lacks, std::bad_alloc.
class ThreadReservation {
 public:
  explicit ThreadReservation(unsigned count, std::size_t memory = 0);
  ThreadReservation(const ThreadReservation&) = delete;
  ThreadReservation& operator=(const ThreadReservation&) = delete;

  // Whether `count` more threads could be started at once just now, seen once, without waiting. Only
  // the holder starts threads meanwhile, so a thread it starts after a true answer has that room.
  bool room_for(unsigned count) const;

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace terravid
