#include "tests/support/refused_threads.hpp"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace {

// Threads that may still start; below zero, any number.
std::atomic<int> g_threads_left{-1};
std::atomic<int> g_refused{0};

}  // namespace

// Stands in for the C library's in the program that links this file: std::thread starts its threads
// through it, and the program's own definition comes before the library's.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) noexcept {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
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

}  // namespace terravid::test
