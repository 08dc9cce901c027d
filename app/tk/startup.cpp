#include "app/tk/startup.hpp"

#include <tk.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "app/tk/interp.hpp"
#include "app/tk/obj.hpp"
#include "app/tk/post.hpp"

namespace terravid::tk {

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
  return raw;
}

void run_loop_and_exit() {
  Tk_MainLoop();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace terravid::tk
