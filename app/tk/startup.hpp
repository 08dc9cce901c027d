#pragma once
// Starting and ending a Tk program.
#include <stdexcept>
#include <string>
#include <utility>

struct Tcl_Interp;

namespace terravid::tk {

class Interp;

// A start that failed before the event loop: `what` is a Polish reason, `detail` Tcl's own text.
class StartError : public std::runtime_error {
 public:
  StartError(const std::string& reason, std::string detail) : std::runtime_error(reason), detail(std::move(detail)) {}
  std::string detail;
};

// Tcl's panic (it found no memory, or no thread for its notifier) calls `handler`, which ends the
// process. Before init_process.
void set_panic_handler(void (*handler)(const char* format, ...));

// Tells Tcl where the program is and makes UTF-8 the system encoding (so that file names with Polish
// letters survive whatever the locale says). First call of the program.
void init_process(const char* argv0);

// A new interpreter with Tcl and Tk loaded: the main window "." exists (not yet mapped). The calling
// thread becomes the event-loop thread and background errors go to the error stream. Throws StartError.
Tcl_Interp* create_tk_interp(const char* argv0);

// From now on closing the main window of `interp` ends the process at once, whatever the event loop is
// doing (a modal dialog's nested loop included): the window manager's close button, or the window being
// destroyed, runs `at_end` and exits with status 0. A worker that still runs is not waited for, and the
// interpreter is not torn down under it.
void end_process_on_close(const Interp& interp, void (*at_end)());

// Runs the event loop until the main window is gone, then runs `at_end` and ends the process at once.
[[noreturn]] void run_loop_and_exit(void (*at_end)());

}  // namespace terravid::tk
