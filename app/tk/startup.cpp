#include "app/tk/startup.hpp"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include <tk.h>

#include "app/tk/interp.hpp"
#include "app/tk/obj.hpp"
#include "app/tk/post.hpp"

namespace terravid::tk {

namespace {

// Tk's own dialogs (file, folder, message box) take their texts from its message catalog, whose
// language follows the environment; the window speaks Polish under any locale. Tk's Polish catalog
// lacks one text of the open dialog, written there with two blanks.
void speak_polish(const Interp& interp) {
  interp.eval(R"(
    ::msgcat::mclocale pl
    namespace eval ::tk {
      ::msgcat::mcset pl "File \"%1\$s\"  does not exist." "Plik „%1\$s\" nie istnieje."
    }
  )");
}

// Xlib's default handler ends the process on any protocol error, such as a pixmap too large for the
// server; one failed drawing must not take the user's work with it.
int log_x_error(ClientData, XErrorEvent* event) {
  std::fprintf(stderr, "terravid-desktop: błąd protokołu X (kod %d, żądanie %d.%d) pominięty\n",
               static_cast<int>(event->error_code), static_cast<int>(event->request_code),
               static_cast<int>(event->minor_code));
  return 0;
}

void survive_x_errors(Tcl_Interp* raw) {
  Tk_Window main = Tk_MainWindow(raw);
  if (main != nullptr) Tk_CreateErrorHandler(Tk_Display(main), -1, -1, -1, log_x_error, nullptr);
}

void (*g_at_end)() = nullptr;

[[noreturn]] void end_now(void (*at_end)()) {
  if (at_end != nullptr) {
    try {
      at_end();
    } catch (...) {
      // The process ends either way; what could not be cleaned up is left to the next run.
    }
  }
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(0);
}

// Destroying the main window ("destroy .") ends the process as soon as the first of its widgets goes:
// the rest of the tree is not torn down, and a nested event loop that is still running (a modal
// dialog's, a "vwait") never gets to run another handler. Tk marks the main window dead before it
// destroys its children.
int on_any_event(ClientData main, XEvent* event) {
  if (event->type == DestroyNotify && (reinterpret_cast<Tk_FakeWin*>(main)->flags & TK_ALREADY_DEAD) != 0) {
    end_now(g_at_end);
  }
  return 0;
}

}  // namespace

void set_panic_handler(void (*handler)(const char* format, ...)) { Tcl_SetPanicProc(handler); }

void init_process(const char* argv0) {
  Tcl_FindExecutable(argv0);
  Tcl_SetSystemEncoding(nullptr, "utf-8");
}

Tcl_Interp* create_tk_interp(const char* argv0) {
  set_event_thread();
  Tcl_Interp* raw = Tcl_CreateInterp();
  Interp interp(raw);
  // Tk reads its options from argv; the program takes none.
  interp.set_var("argv0", Obj(argv0));
  interp.set_var("argv", Obj(""));
  interp.set_var("argc", Obj(0));
  if (Tcl_Init(raw) != TCL_OK) {
    throw StartError("nie udało się uruchomić interpretera Tcl", text_of(Tcl_GetObjResult(raw)));
  }
  if (Tk_Init(raw) != TCL_OK) {
    throw StartError("nie udało się otworzyć okna (brak ekranu lub biblioteki Tk)", text_of(Tcl_GetObjResult(raw)));
  }
  route_background_errors(interp);
  speak_polish(interp);
  survive_x_errors(raw);
  return raw;
}

void end_process_on_close(const Interp& interp, void (*at_end)()) {
  g_at_end = at_end;
  Tk_Window main = Tk_MainWindow(interp.raw());
  if (main == nullptr) return;
  Tk_CreateGenericHandler(on_any_event, main);
  // The close button asks the program to close; it ends at once, without tearing the widgets down
  // first. Posted progress and timers that a nested loop would still run never run after it.
  interp.call({"wm", "protocol", ".", "WM_DELETE_WINDOW", interp.callback([] { end_now(g_at_end); })});
}

void run_loop_and_exit(void (*at_end)()) {
  Tk_MainLoop();
  end_now(at_end);
}

}  // namespace terravid::tk
