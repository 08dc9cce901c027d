#include "terravid/base/threads.hpp"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace terravid {

namespace {

unsigned forced() {
  const char* v = std::getenv("TERRAVID_THREADS");
  if (!v || !*v) return 0;
  unsigned n = 0;
  for (std::string_view s(v); char c : s) {
    if (c < '0' || c > '9' || n > 256) return 0;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n >= 1 && n <= 256 ? n : 0;
}

}  // namespace

unsigned worker_threads(unsigned cap) {
  if (unsigned n = forced()) return n;
  return std::clamp(std::thread::hardware_concurrency(), 1u, std::max(cap, 1u));
}

bool threads_forced() { return forced() != 0; }

void share_heap_under_address_limit() {
#ifdef __GLIBC__
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) ::mallopt(M_ARENA_MAX, 1);
#endif
}

namespace {

std::mutex g_reservations;

// How long a wait for room lasts once no background work is left to give some back, and at most, and
// how often it looks for room at least.
constexpr std::chrono::seconds kRoomWait{1};
constexpr std::chrono::seconds kLongestRoomWait{60};
constexpr int kLeastLooks = 10;

thread_local bool t_background_work = false;
thread_local bool t_background_worker = false;
std::atomic<int> g_background_work{0};
std::atomic<int> g_background_workers{0};
std::atomic<int> g_room_waits{0};
std::atomic<int> g_request_waits{0};

// The background workers that may still give room back to the calling thread: not itself.
int background_workers_besides_this() { return g_background_workers.load() - (t_background_worker ? 1 : 0); }

// The threads of background work, its workers and the threads that do it, that will give room back to
// the calling thread.
int background_besides_this() {
  return background_workers_besides_this() + g_background_work.load() - (t_background_work ? 1 : 0);
}

// True when `count` threads could run at once. They are waited for until the system has let them go
// (a joined thread still counts against the user's limit for a moment), so that their room is free.
// When one did not start, `no_stack` (when given) tells whether its stack was what did not fit.
bool threads_can_start(unsigned count, bool* no_stack = nullptr) {
  std::mutex mutex;
  std::condition_variable changed;
  bool go = false;
  std::vector<pid_t> ids(count, 0);
  std::vector<std::thread> trial;
  bool ok = true;
  for (unsigned i = 0; i < count; ++i) {
    try {
      trial.emplace_back([&, i] {
        std::unique_lock lock(mutex);
        ids[i] = ::gettid();
        changed.notify_all();
        changed.wait(lock, [&] { return go; });
      });
    } catch (const std::system_error&) {
      ok = false;
      // Seen at once, while the threads that did start still hold their stacks.
      if (no_stack) *no_stack = !thread_stack_fits();
      break;
    }
  }
  {
    std::unique_lock lock(mutex);
    // Every thread that started has its id before any is let go.
    changed.wait(lock, [&] {
      for (std::size_t i = 0; i < trial.size(); ++i)
        if (ids[i] == 0) return false;
      return true;
    });
    go = true;
  }
  changed.notify_all();
  for (std::thread& t : trial) t.join();
  for (std::size_t i = 0; i < trial.size(); ++i) {
    const std::string task = "/proc/self/task/" + std::to_string(ids[i]);
    struct stat st {};
    for (int k = 0; k < 10'000 && ::stat(task.c_str(), &st) == 0; ++k) ::usleep(100);
  }
  return ok;
}

// True when `bytes` of address space could be mapped just now (an address-space limit counts every
// mapping, the heap's included).
bool memory_free(std::size_t bytes) {
  if (bytes == 0) return true;
  void* p = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  ::munmap(p, bytes);
  return true;
}

}  // namespace

BackgroundWork::BackgroundWork() : outer_(!t_background_work) {
  if (!outer_) return;
  t_background_work = true;
  ++g_background_work;
}

BackgroundWork::~BackgroundWork() {
  if (!outer_) return;
  --g_background_work;
  t_background_work = false;
}

bool in_background_work() { return t_background_work; }

BackgroundWorker::BackgroundWorker() {
  t_background_worker = true;
  ++g_background_workers;
}

BackgroundWorker::~BackgroundWorker() {
  --g_background_workers;
  t_background_worker = false;
}

bool room_wanted() { return g_room_waits.load() > 0; }

RoomWait::RoomWait()
    : request_(!t_background_work),
      until_(std::chrono::steady_clock::now() + kRoomWait),
      last_(std::chrono::steady_clock::now() + kLongestRoomWait) {
  ++g_room_waits;
  if (request_) ++g_request_waits;
}

RoomWait::~RoomWait() {
  if (request_) --g_request_waits;
  --g_room_waits;
}

bool RoomWait::over() {
  const auto now = std::chrono::steady_clock::now();
  // Background workers end once their items are made, and the work's own thread once it is done: the
  // second begins when the last has gone.
  if (background_besides_this() > 0) until_ = std::max(until_, now + kRoomWait);
  return now >= last_ || (++looks_ >= kLeastLooks && now >= until_);
}

ThreadUnavailable::ThreadUnavailable(bool memory)
    : std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                        memory ? "no room for a thread's stack" : "no more threads for this user"),
      memory_(memory) {}

bool thread_stack_fits() {
  std::size_t stack = std::size_t{8} << 20;
  pthread_attr_t attr;
  if (::pthread_getattr_default_np(&attr) == 0) {
    std::size_t size = 0;
    if (::pthread_attr_getstacksize(&attr, &size) == 0 && size != 0) stack = size;
    ::pthread_attr_destroy(&attr);
  }
  // With its guard page, as the thread library maps it.
  return memory_free(stack + static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
}

ThreadReservation::ThreadReservation(unsigned count, std::size_t memory) : lock_(g_reservations) {
  std::optional<RoomWait> waiting;
  auto wait = std::chrono::microseconds(200);
  for (;;) {
    bool no_stack = false;
    const bool threads = threads_can_start(count, &no_stack);
    const bool room = threads && memory_free(memory);
    if (room) break;
    // Threads of an earlier call (a library's helpers) end within moments, and background work gives
    // its own back when asked.
    if (!waiting) waiting.emplace();
    // Background work gives way to a request that waits for room: its thread ends sooner.
    const bool give_way = t_background_work && g_request_waits.load() > 0;
    if (give_way || waiting->over()) {
      if (!threads) throw ThreadUnavailable(no_stack);
      throw std::bad_alloc();
    }
    // Threads started under the lock (the window's workers, from its event loop) wait for a check and a
    // call, not for a whole wait for room: the room is seen again once the lock is back.
    lock_.unlock();
    std::this_thread::sleep_for(wait);
    lock_.lock();
    wait = std::min(wait * 2, std::chrono::microseconds(100'000));
  }
}

bool ThreadReservation::room_for(unsigned count) const { return threads_can_start(count); }

bool ThreadReservation::room_for_after_background(unsigned count) {
  if (background_workers_besides_this() == 0) return false;
  const RoomWait waiting;
  auto wait = std::chrono::microseconds(200);
  while (background_workers_besides_this() > 0) {
    lock_.unlock();
    std::this_thread::sleep_for(wait);
    lock_.lock();
    wait = std::min(wait * 2, std::chrono::microseconds(10'000));
  }
  return threads_can_start(count);
}

}  // namespace terravid
