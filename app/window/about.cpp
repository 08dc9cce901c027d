// The about box and the status line.
#include "app/logic/texts.hpp"
#include "app/window/app.hpp"
#include "app/window/message_box.hpp"
#include "terravid/base/text.hpp"

namespace terravid::app {

void App::show_about() { message_box(ui, "info", "ok", "O programie", prog.APP_LICENSE); }

void App::set_status(const std::string& text) {
  // A status may name a file: one line, cut where it would not fit any screen. The window keeps its
  // size; the line shows what its width holds.
  ui.call({status, "configure", "-text", quoted_head(text, STATUS_CHARS, 1)});
}

}  // namespace terravid::app
