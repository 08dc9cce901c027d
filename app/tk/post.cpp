#include "app/tk/post.hpp"

#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <tcl.h>

#include "app/tk/interp.hpp"
#include "terravid/base/failure.hpp"
#include "terravid/base/threads.hpp"

namespace terravid::tk {

namespace {

Tcl_ThreadId event_thread = nullptr;

// Tcl frees the event itself (it must come from Tcl_Alloc); the function is ours to delete.
struct PostedEvent {
  Tcl_Event header;
  std::function<void()>* fn;
};

int run_posted(Tcl_Event* ev, int flags) {
  // Serviced with the timers, as `after 0` is: not inside `update idletasks`.
  if ((flags & TCL_TIMER_EVENTS) == 0) return 0;
  std::function<void()>* fn = reinterpret_cast<PostedEvent*>(ev)->fn;
  try {
    (*fn)();
  } catch (...) {
    report_background_error(failure_message(std::current_exception()));
  }
  delete fn;
  return 1;
}

}  // namespace

void set_event_thread() { event_thread = Tcl_GetCurrentThread(); }

void post(std::function<void()> fn) {
  auto* ev = reinterpret_cast<PostedEvent*>(Tcl_Alloc(sizeof(PostedEvent)));
  ev->header.proc = run_posted;
  ev->header.nextPtr = nullptr;
  ev->fn = new std::function<void()>(std::move(fn));
  Tcl_ThreadQueueEvent(event_thread, &ev->header, TCL_QUEUE_TAIL);
  Tcl_ThreadAlert(event_thread);
}

void start_worker(std::function<void()> fn) {
  // Started while no library call runs in the room a reservation saw for its own threads: a worker
  // started there (a preview's, the map's) would take that room, and GLib ends the process when the
  // library's thread then cannot start.
  const ThreadReservation starting(0);
  try {
    std::thread([fn = std::move(fn)] {
      try {
        fn();
      } catch (...) {
        post([msg = failure_message(std::current_exception())] { report_background_error(msg); });
      }
    }).detach();
  } catch (const std::system_error& e) {
    // Why it did not start is seen here, before anything that the caller frees makes room.
    if (e.code() == std::errc::resource_unavailable_try_again) throw ThreadUnavailable(!thread_stack_fits());
    throw;
  }
}

namespace {

// Between two tries of a request's start: short beside a request's work, long beside a try.
constexpr int kStartRetryMs = 10;

struct PendingStart {
  PendingStart(std::function<void()> fn, std::function<void(std::exception_ptr)> no_thread)
      : fn(std::move(fn)), no_thread(std::move(no_thread)) {}
  std::function<void()> fn;
  std::function<void(std::exception_ptr)> no_thread;
  RoomWait waiting;
};

// One try of a request's start: true once it is settled, the worker started or `no_thread` told. A
// first try (no `waiting` yet) that finds no thread is never the last.
bool settled(const std::function<void()>& fn, const std::function<void(std::exception_ptr)>& no_thread,
             RoomWait* waiting) {
  try {
    start_worker(fn);
    return true;
  } catch (const std::system_error& e) {
    if (e.code() == std::errc::resource_unavailable_try_again && (waiting == nullptr || !waiting->over())) {
      return false;
    }
    no_thread(std::current_exception());
  } catch (...) {
    no_thread(std::current_exception());
  }
  return true;
}

void retry_start(const std::shared_ptr<PendingStart>& pending) {
  if (settled(pending->fn, pending->no_thread, &pending->waiting)) return;
  after(kStartRetryMs, [pending] { retry_start(pending); });
}

}  // namespace

void start_request(std::function<void()> fn, std::function<void(std::exception_ptr)> no_thread) {
  if (settled(fn, no_thread, nullptr)) return;
  // The wait for room begins now: background work gives its threads back from this moment.
  auto pending = std::make_shared<PendingStart>(std::move(fn), std::move(no_thread));
  after(kStartRetryMs, [pending] { retry_start(pending); });
}

void when_idle(IdleProc proc, void* data) { Tcl_DoWhenIdle(proc, data); }

void cancel_idle(IdleProc proc, void* data) { Tcl_CancelIdleCall(proc, data); }

}  // namespace terravid::tk
