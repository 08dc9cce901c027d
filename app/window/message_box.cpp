#include "app/window/message_box.hpp"

#include "app/logic/texts.hpp"
#include "terravid/base/text.hpp"

namespace terravid::app {

std::string message_box(const tk::Interp& ui, const char* icon, const char* type, const std::string& title,
                        const std::string& text) {
  // Tk's box grows with its text: a message naming a value from a file could outgrow the screen.
  return ui
      .call({"tk_messageBox", "-parent", ".", "-icon", icon, "-type", type, "-title", title, "-message",
             quoted_head(text, BOX_CHARS, BOX_LINES)})
      .str();
}

}  // namespace terravid::app
