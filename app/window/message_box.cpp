#include "app/window/message_box.hpp"

namespace terravid::app {

std::string message_box(const tk::Interp& ui, const char* icon, const char* type, const std::string& title,
                        const std::string& text) {
  return ui.call({"tk_messageBox", "-parent", ".", "-icon", icon, "-type", type, "-title", title, "-message", text})
      .str();
}

}  // namespace terravid::app
