#include "app/window/message_box.hpp"

#include "app/logic/texts.hpp"
#include "terravid/base/text.hpp"

namespace terravid::app {

std::string message_box(const tk::Interp& ui, const char* icon, const char* type, const std::string& title,
                        const std::string& text) {
  // Tk's box grows with its text: a message naming a value from a file could outgrow the screen.
  const std::string head = quoted_head(text, BOX_CHARS, BOX_LINES);
  // Tk wraps the box's text at 3 inches in TkCaptionFont, and a word wider than that inside it: a path
  // is broken between its folders instead.
  const int wrap = ui.call({"winfo", "pixels", ".", "3i"}).to_int();
  const std::string shown = break_long_paths(head, wrap, [&ui](std::string_view s) {
    return ui.call({"font", "measure", "TkCaptionFont", s}).to_int();
  });
  return ui.call({"tk_messageBox", "-parent", ".", "-icon", icon, "-type", type, "-title", title, "-message", shown})
      .str();
}

}  // namespace terravid::app
