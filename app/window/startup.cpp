#include "app/window/startup.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "app/tk/interp.hpp"
#include "app/tk/startup.hpp"
#include "app/window/app.hpp"
#include "app/window/update_flow.hpp"
#include "terravid/base/atomic_file.hpp"
#include "terravid/base/error.hpp"

namespace terravid::app {

namespace {

[[noreturn]] void end_process(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

[[noreturn]] void fail_start(const tk::Interp* ui, const std::string& reason, const std::string& detail) {
  std::cerr << "terravid-desktop: " << reason << '\n';
  if (!detail.empty()) std::cerr << detail << '\n';
  if (ui != nullptr) {
    try {
      ui->call({"tk_messageBox", "-icon", "error", "-type", "ok", "-title", "Terravid", "-message",
                "Nie udało się uruchomić programu: " + reason + "."});
    } catch (...) {
    }
  }
  end_process(1);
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
  tk::init_process(argv[0]);
  // Before any thread: the HTTPS library is set up once for the whole run.
  UpdateFlow::prepare_network();
  remove_outputs_on_signals();
  const tk::Interp* ui = nullptr;
  try {
    Program program = program_values();
    static const tk::Interp interp(tk::create_tk_interp(argv[0]));
    ui = &interp;
    // The window lives until the process ends; it is never destroyed under a running worker.
    static App app(interp, std::move(program));
    // Workers still writing leave no temporary file behind, and no target half replaced.
    tk::end_process_on_close(interp, abandon_outputs);
    run_test_driver(interp);
  } catch (const tk::StartError& e) {
    fail_start(ui, e.what(), e.detail);
  } catch (const Error& e) {
    fail_start(ui, e.what(), "");
  } catch (const std::exception& e) {
    fail_start(ui, "błąd podczas budowania okna", e.what());
  }
  tk::run_loop_and_exit(abandon_outputs);
}

}  // namespace terravid::app
