#include "app/tk/post.hpp"

#include <exception>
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

void when_idle(IdleProc proc, void* data) { Tcl_DoWhenIdle(proc, data); }

void cancel_idle(IdleProc proc, void* data) { Tcl_CancelIdleCall(proc, data); }

}  // namespace terravid::tk
