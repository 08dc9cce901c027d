#pragma once
// Handing work from worker threads back to the event loop.
#include <exception>
#include <functional>

namespace terravid::tk {

// Records the calling thread as the event-loop thread; called once at start, before any worker exists.
void set_event_thread();

// Queues `fn` to run on the event-loop thread, after the functions posted before it, like a zero-delay
// timer callback. Safe from any thread: it touches neither the interpreter nor any Tcl object, so `fn`
// must capture plain C++ values only.
void post(std::function<void()> fn);

// Runs `fn` on a detached worker thread that does not keep the program alive, started while no
// ThreadReservation holds its room. An exception that leaves `fn` is posted to the event loop as a
// background error; std::system_error when the system gives no thread.
void start_worker(std::function<void()> fn);

// Runs `fn` on a worker as start_worker does, for a request of the user, which may wait for its thread:
// when the system gives none just now, the start is tried again from the event loop every few
// milliseconds while background work gives its threads back (a RoomWait), and once that wait is over
// `no_thread` runs on the event loop with the system's refusal (at once for any other failure).
// Event-loop thread only.
void start_request(std::function<void()> fn, std::function<void(std::exception_ptr)> no_thread);

// A function the event loop calls with its `data` once it has nothing else to do.
using IdleProc = void (*)(void* data);

// Asks the event loop to call `proc(data)` once, when it is next idle, as Tk's widgets ask for their
// redisplay; event-loop thread only.
void when_idle(IdleProc proc, void* data);

// Takes back every call of `proc(data)` that `when_idle` asked for and that has not run yet.
void cancel_idle(IdleProc proc, void* data);

}  // namespace terravid::tk
