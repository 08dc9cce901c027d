#include "tests/support/refused_threads.hpp"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <new>

namespace {

// Threads that may still start; below zero, any number.
std::atomic<int> g_threads_left{-1};
std::atomic<int> g_refused{0};
// Threads that may run at once under a ThreadLimit, and those of its threads that run; below zero, no
// limit. `g_limit` numbers the limits, so that a thread of an earlier one does not count at its end.
std::atomic<int> g_running_cap{-1};
std::atomic<int> g_running{0};
std::atomic<int> g_limit{0};

// A thread started under a ThreadLimit: its own start routine, and the limit it counts in.
struct Counted {
  void* (*start)(void*);
  void* arg;
  int limit;
};

void* run_counted(void* data) {
  const Counted c = *static_cast<Counted*>(data);
  delete static_cast<Counted*>(data);
  void* result = c.start(c.arg);
  if (c.limit == g_limit.load()) --g_running;
  return result;
}

}  // namespace

// Stands in for the C library's in the program that links this file: std::thread starts its threads
// through it, and the program's own definition comes before the library's.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) noexcept {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (const int cap = g_running_cap.load(); cap >= 0) {
    int running = g_running.load();
    do {
      if (running >= cap) {
        ++g_refused;
        return EAGAIN;
      }
    } while (!g_running.compare_exchange_weak(running, running + 1));
    // pthread_create fails, it never throws: no memory for the record is no thread.
    auto* counted = new (std::nothrow) Counted{start, arg, g_limit.load()};
    if (counted == nullptr) {
      --g_running;
      return EAGAIN;
    }
    const int rc = real(thread, attr, run_counted, counted);
    if (rc != 0) {
      delete counted;
      --g_running;
    }
    return rc;
  }
  int left = g_threads_left.load();
  while (left > 0 && !g_threads_left.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) {
    ++g_refused;
    return EAGAIN;
  }
  return real(thread, attr, start, arg);
}

namespace terravid::test {

RefusedThreads::RefusedThreads(int allowed) {
  g_refused = 0;
  g_threads_left = allowed < 0 ? 0 : allowed;
}

int RefusedThreads::refused() const { return g_refused.load(); }

RefusedThreads::~RefusedThreads() { g_threads_left = -1; }

ThreadLimit::ThreadLimit(int running) {
  g_refused = 0;
  ++g_limit;
  g_running = 0;
  g_running_cap = running < 0 ? 0 : running;
}

int ThreadLimit::refused() const { return g_refused.load(); }

ThreadLimit::~ThreadLimit() {
  g_running_cap = -1;
  ++g_limit;
}

}  // namespace terravid::test
