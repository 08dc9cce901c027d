// The about box and the status line.
#include "app/window/app.hpp"

#include <algorithm>

namespace terravid::app {

void App::show_about() {
  ui.call({"tk_messageBox", "-parent", ".", "-icon", "info", "-type", "ok", "-title", "O programie", "-message",
           prog.APP_LICENSE});
}

void App::set_status(const std::string& text) {
  ui.call({status, "configure", "-text", text});
  // A status longer than its room widens the window (up to the screen) rather than being cut off.
  if (!ui.call({"winfo", "ismapped", "."}).to_int()) return;
  const int missing = ui.call({"winfo", "reqwidth", status}).to_int() - ui.call({"winfo", "width", status}).to_int();
  if (missing <= 0) return;
  const int width = ui.call({"winfo", "width", "."}).to_int();
  const int screen = ui.call({"winfo", "screenwidth", "."}).to_int();
  const int wanted = std::min(width + missing, screen);
  if (wanted > width)
    ui.call({"wm", "geometry", ".", std::to_string(wanted) + "x" + std::to_string(ui.call({"winfo", "height", "."}).to_int())});
}

}  // namespace terravid::app
