#include "app/window/message_box.hpp"

#include <algorithm>

#include "app/logic/texts.hpp"
#include "terravid/base/text.hpp"

namespace terravid::app {

namespace {

// Room a box leaves the window manager's frame around it and a panel at the screen's edge.
constexpr int kFrameRoom = 64;
// What a box needs beside its message: the icon, Tk's blanks of 2m around it and the message, and the
// frame.
constexpr int kBoxSides = 160;

// The height a box's message may take on the screen: the screen's, less the box's blanks around its
// message and its row of buttons (Tk's box: 2m above and below each) and the frame's room.
int message_height_limit(const tk::Interp& ui) {
  const int screen = ui.call({"winfo", "screenheight", "."}).to_int();
  const int blank = ui.call({"winfo", "pixels", ".", "2m"}).to_int();
  ui.call({"ttk::button", ".__tv_box_button", "-text", "OK"});
  const int button = ui.call({"winfo", "reqheight", ".__tv_box_button"}).to_int();
  ui.call({"destroy", ".__tv_box_button"});
  return screen - 4 * blank - button - kFrameRoom;
}

}  // namespace

std::string message_box(const tk::Interp& ui, const char* icon, const char* type, const std::string& title,
                        const std::string& text) {
  // Tk's box grows with its text: a message naming a value from a file could outgrow the screen.
  const std::string head = quoted_head(text, BOX_CHARS, BOX_LINES);
  // Tk wraps the box's text in TkCaptionFont at 3 inches, and a word wider than that wherever it likes:
  // a path is broken between its folders instead, and a name too wide for a line after a letter.
  const auto measure = [&ui](std::string_view s) { return ui.call({"font", "measure", "TkCaptionFont", s}).to_int(); };
  // The message's height as Tk lays it out, read from a label like the box's that is never shown.
  const std::string probe = ".__tv_box_probe";
  ui.call({"destroy", probe});
  ui.call({"ttk::label", probe, "-font", "TkCaptionFont", "-justify", "left"});
  const auto height = [&ui, &probe](std::string_view s) {
    ui.call({probe, "configure", "-text", s});
    return ui.call({"winfo", "reqheight", probe}).to_int();
  };
  // A message too tall for the screen at 3 inches is wrapped wider, by half of that at a time, up to
  // the screen's width; one still too tall is cut, so that the box's buttons stay on the screen.
  const int limit = message_height_limit(ui);
  const int narrow = ui.call({"winfo", "pixels", ".", "3i"}).to_int();
  const int widest = std::max(narrow, ui.call({"winfo", "screenwidth", "."}).to_int() - kBoxSides);
  int wrap = narrow;
  std::string shown;
  for (;;) {
    ui.call({probe, "configure", "-wraplength", wrap});
    shown = break_long_paths(head, wrap, measure);
    if (height(shown) <= limit) break;
    if (wrap == widest) {
      shown = cut_to_fit(shown, limit, height);
      break;
    }
    wrap = std::min(widest, wrap + narrow / 2);
  }
  ui.call({"destroy", probe});
  // Above Tk's own default of the box's wrap length, for this box only: Tk's own boxes keep 3 inches.
  struct WrapOption {
    const tk::Interp& ui;
    ~WrapOption() {
      try {
        ui.call({"option", "add", "*Dialog.msg.wrapLength", "3i", "userDefault"});
      } catch (const tk::TclError&) {
      }
    }
  } restore{ui};
  ui.call({"option", "add", "*Dialog.msg.wrapLength", wrap, "userDefault"});
  return ui.call({"tk_messageBox", "-parent", ".", "-icon", icon, "-type", type, "-title", title, "-message", shown})
      .str();
}

}  // namespace terravid::app
