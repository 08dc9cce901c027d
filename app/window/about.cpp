// The about box and the status line.
#include "app/window/app.hpp"

namespace terravid::app {

void App::show_about() {
  ui.call({"tk_messageBox", "-parent", ".", "-icon", "info", "-type", "ok", "-title", "O programie", "-message",
           prog.APP_LICENSE});
}

void App::set_status(const std::string& text) { ui.call({status, "configure", "-text", text}); }

}  // namespace terravid::app
