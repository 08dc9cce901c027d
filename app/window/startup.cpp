#include "app/window/startup.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/logic/texts.hpp"
#include "app/tk/interp.hpp"
#include "app/tk/startup.hpp"
#include "app/window/app.hpp"
#include "app/window/update_flow.hpp"
#include "render_official/fonts.hpp"
#include "terravid/base/atomic_file.hpp"
#include "terravid/base/error.hpp"
#include "terravid/base/failure.hpp"
#include "terravid/base/threads.hpp"

namespace terravid::app {

namespace {

[[noreturn]] void end_process(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

// A start that failed before the event loop: its reason and what was being done on the error stream,
// and the reason in a box when Tk is up; the process ends with 1.
[[noreturn]] void fail_start(const tk::Interp* ui, const std::exception_ptr& failure,
                             const std::vector<std::string>& steps) {
  const std::string reason = failure_message(failure);
  std::cerr << "terravid-desktop: " << reason << '\n' << failure_chain(failure, steps);
  if (ui != nullptr) {
    try {
      ui->call({"tk_messageBox", "-icon", "error", "-type", "ok", "-title", "Terravid", "-message",
                start_failure_text(reason)});
    } catch (...) {
    }
  }
  end_process(1);
}

// Tcl ends the process through its panic when it cannot have memory or the thread of its notifier
// (a user at the limit of the threads the system gives, or no room for the thread's stack): the reason
// in one Polish line, status 1, and no temporary file of a request left behind.
[[noreturn]] void on_tcl_panic(const char* format, ...) {
  abandon_outputs();
  const char* reason = UNEXPECTED_FAILURE_TEXT;
  if (std::strstr(format, "thread") != nullptr)
    reason = thread_stack_fits() ? THREAD_LIMIT_TEXT : OUT_OF_MEMORY_TEXT;
  else if (std::strstr(format, "alloc") != nullptr)
    reason = OUT_OF_MEMORY_TEXT;
  std::fprintf(stderr, "terravid-desktop: %s\n", reason);
  std::fflush(stderr);
  _exit(1);
}

// Tk's own failure to start as the program's: its Polish reason is the message, Tcl's own text a line of
// what was being done.
tk::Interp start_tk(const char* argv0, std::vector<std::string>& steps) {
  try {
    return tk::Interp(tk::create_tk_interp(argv0));
  } catch (const tk::StartError& e) {
    if (!e.detail.empty()) steps.push_back("odpowiedź Tcl: " + e.detail);
    throw Error(e.what());
  }
}

// Test hook: when the environment names a Tcl file in TERRAVID_TEST_DRIVER, it is sourced into the
// interpreter once the window is built, so that tests can drive the real window with events and read
// it back. Only the user's own environment can name it; nothing that the program reads can.
void run_test_driver(const tk::Interp& ui) {
  const char* driver = std::getenv("TERRAVID_TEST_DRIVER");
  if (driver == nullptr || *driver == '\0') return;
  try {
    ui.call({"source", "-encoding", "utf-8", driver});
  } catch (const std::exception& e) {
    std::cerr << "terravid-desktop: sterownik testu " << driver << ": " << e.what() << '\n';
    std::cerr << ui.get_var("errorInfo").str() << '\n';
    end_process(2);
  }
}

}  // namespace

int run_desktop(int /*argc*/, char** argv) {
  share_heap_under_address_limit();
  tk::set_panic_handler(on_tcl_panic);
  take_over_library_failures();
  // Before Tk's fonts, which read fontconfig's configuration on the first widget.
  init_fontconfig();
  tk::init_process(argv[0]);
  // Before any thread: the HTTPS library is set up once for the whole run.
  UpdateFlow::prepare_network();
  remove_outputs_on_signals();
  const tk::Interp* ui = nullptr;
  std::vector<std::string> steps = {"operacja: przygotowanie programu"};
  try {
    Program program = program_values();
    steps = {"operacja: uruchamianie Tcl/Tk"};
    static const tk::Interp interp(start_tk(argv[0], steps));
    ui = &interp;
    steps = {"operacja: budowanie okna"};
    // The window lives until the process ends; it is never destroyed under a running worker.
    static App app(interp, std::move(program));
    // Workers still writing leave no temporary file behind, and no target half replaced.
    tk::end_process_on_close(interp, abandon_outputs);
    run_test_driver(interp);
  } catch (...) {
    fail_start(ui, std::current_exception(), steps);
  }
  tk::run_loop_and_exit(abandon_outputs);
}

}  // namespace terravid::app
