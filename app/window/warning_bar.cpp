// The warning bar: its label in a canvas view that shows a few lines and scrolls the rest, and the
// report button under it.
#include "app/window/warning_bar.hpp"

#include <string>
#include <utility>

#include "app/logic/texts.hpp"
#include "app/window/widgets.hpp"

namespace terravid::app {

using tk::Obj;

WarningBar::WarningBar(const tk::Interp& ui, Callbacks callbacks) : ui(ui), callbacks(std::move(callbacks)) {}

void WarningBar::build(const std::string& after) {
  packed_after = after;
  const Obj bar_font = font("Segoe UI", 9);
  ui.call({"frame", warn_box, "-background", "#fdecea"});
  ui.call({"canvas", warn_view, "-background", "#fdecea", "-highlightthickness", 0, "-borderwidth", 0, "-width", 1,
           "-height", 1, "-yscrollincrement", ui.call({"font", "metrics", bar_font, "-linespace"}).to_int(),
           "-yscrollcommand", widget_command(warn_box + ".vsb", "set")});
  ui.call({"ttk::scrollbar", warn_box + ".vsb", "-orient", "vertical", "-command", widget_command(warn_view, "yview")});
  ui.call({"pack", warn_view, "-side", "left", "-fill", "both", "-expand", 1});
  ui.call({"label", lbl_dane, "-text", "", "-anchor", "w", "-justify", "left", "-padx", 12, "-pady", 6, "-background",
           "#fdecea", "-foreground", "#b00020", "-font", bar_font});
  ui.call({warn_view, "create", "window", 0, 0, "-anchor", "nw", "-window", lbl_dane, "-tags", "bar"});
  // The label is as wide as the bar's view; its height follows its wrapped text.
  ui.bind_add(warn_view, "<Configure>", {"%w"}, [this](const tk::Args& a) {
    ui.call({warn_view, "itemconfigure", "bar", "-width", a.integer(0)});
  });
  ui.bind_add(lbl_dane, "<Configure>", {"%w"}, [this](const tk::Args& a) {
    ui.call({lbl_dane, "configure", "-wraplength", warning_wraplength(a.integer(0))});
    schedule_fit();
  });
  for (const auto& [sequence, units] : {std::pair{"<Button-4>", -1}, std::pair{"<Button-5>", 1}}) {
    ui.bind_add(lbl_dane, sequence, {}, [this, units = units](const tk::Args&) {
      ui.call({warn_view, "yview", "scroll", units, "units"});
    });
  }
  ui.call({"button", btn_feedback, "-text", "📨  Zapisz raport zgłoszeniowy (dla autora)", "-command",
           ui.callback([this] { callbacks.report(); }), "-background", "#fdecea", "-foreground", "#b00020", "-relief",
           "groove", "-cursor", "hand2"});
}

void WarningBar::show(const std::string& text, bool report) {
  ui.call({lbl_dane, "configure", "-text", text});
  ui.call({warn_view, "yview", "moveto", 0});
  schedule_fit();
  // Shown below the file bar; in packing order after the region it follows, which keeps its room first.
  ui.call({"pack", warn_box, "-side", "top", "-fill", "x", "-after", packed_after});
  if (report) {
    ui.call({"pack", btn_feedback, "-side", "top", "-fill", "x", "-after", warn_box});
  } else {
    ui.call({"pack", "forget", btn_feedback});
  }
}

void WarningBar::hide() { ui.call({"pack", "forget", warn_box, btn_feedback}); }

int WarningBar::max_height() const {
  return view_max_height() + ui.call({"winfo", "reqheight", btn_feedback}).to_int();
}

int WarningBar::padding() const {
  return ui.call({lbl_dane, "cget", "-pady"}).to_int() + ui.call({lbl_dane, "cget", "-borderwidth"}).to_int();
}

int WarningBar::view_max_height() const {
  const int linespace = ui.call({"font", "metrics", ui.call({lbl_dane, "cget", "-font"}), "-linespace"}).to_int();
  return WARNING_BAR_VIEW_LINES * linespace + 2 * padding();
}

void WarningBar::schedule_fit() {
  if (fit_pending) return;
  fit_pending = true;
  tk::after(0, [this] {
    fit_pending = false;
    fit();
  });
}

void WarningBar::fit() {
  const int height = ui.call({"winfo", "reqheight", lbl_dane}).to_int();
  const bool scrolls = height > view_max_height();
  const std::string vsb = warn_box + ".vsb";
  if (!scrolls) {
    ui.call({warn_view, "coords", "bar", 0, 0});
    ui.call({warn_view, "configure", "-height", height, "-scrollregion", Obj::list({0, 0, 1, height})});
    ui.call({"pack", "configure", warn_view, "-pady", 0});
    ui.call({"pack", "forget", vsb});
    return;
  }
  // A scrolled view holds whole lines at every position: the label's padding stands outside it, in the
  // bar's own frame of the same colour, and its first line starts at 0, so that the view's top, which
  // the canvas keeps at a multiple of its scroll increment (one line), always falls between two lines.
  const int pad = padding();
  const int linespace = ui.call({warn_view, "cget", "-yscrollincrement"}).to_int();
  ui.call({warn_view, "coords", "bar", 0, -pad});
  ui.call({warn_view, "configure", "-height", WARNING_BAR_VIEW_LINES * linespace, "-scrollregion",
           Obj::list({0, 0, 1, height - 2 * pad})});
  ui.call({"pack", "configure", warn_view, "-pady", pad});
  ui.call({"pack", vsb, "-side", "right", "-fill", "y", "-before", warn_view});
}

}  // namespace terravid::app
