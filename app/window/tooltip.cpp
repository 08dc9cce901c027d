/*
 * Shows a delayed hint window for a widget, driven by Tk events. Entering the widget starts a
 * timer whose callback opens the window; leaving it or pressing a button cancels the timer and
 * closes the window. Each hint is a heap object that its event handlers point to, so it deletes
 * itself once its widget is destroyed.
 */
#include "app/window/tooltip.hpp"

#include <utility>

namespace terravid::app {

void Tooltip::attach(const tk::Interp& ui, std::string widget, std::string text, int delay) {
  // Owned by its bindings: deleted when the widget is destroyed.
  auto* t = new Tooltip(ui, std::move(widget), std::move(text), delay);
  t->commands.push_back(ui.bind_add(t->widget, "<Enter>", {}, [t](const tk::Args&) { t->_schedule(); }));
  t->commands.push_back(ui.bind_add(t->widget, "<Leave>", {}, [t](const tk::Args&) { t->_hide(); }));
  t->commands.push_back(ui.bind_add(t->widget, "<ButtonPress>", {}, [t](const tk::Args&) { t->_hide(); }));
  // A binding on a toplevel also receives the events of its descendants, so %W is compared to
  // ignore a child's destruction.
  t->commands.push_back(ui.bind_add(t->widget, "<Destroy>", {"%W"}, [t](const tk::Args& a) {
    if (a.str(0) == t->widget) t->forget();
  }));
}

Tooltip::Tooltip(const tk::Interp& ui, std::string widget_path, std::string hint, int delay_ms)
    : widget(std::move(widget_path)), text(std::move(hint)), delay(delay_ms), ui(ui) {}

void Tooltip::_schedule() {
  _cancel();
  _after = tk::after(delay, [this] { _show(); });
}

void Tooltip::_show() {
  if (!tip.empty() || text.empty()) return;
  const int x = ui.call({"winfo", "rootx", widget}).to_int() + 12;
  const int y = ui.call({"winfo", "rooty", widget}).to_int() + ui.call({"winfo", "height", widget}).to_int() + 4;
  // The root's path is itself a dot, so "." gives ".tooltip" while ".a" gives ".a.tooltip"; as a
  // child, the window goes with its widget.
  const std::string path = (widget == "." ? std::string() : widget) + ".tooltip";
  ui.call({"toplevel", path});
  tip = path;
  ui.call({"wm", "overrideredirect", path, 1});
  ui.call({"wm", "geometry", path, "+" + std::to_string(x) + "+" + std::to_string(y)});
  const std::string label = path + ".text";
  ui.call({"label",       label,   "-text",        text,
           "-justify",    "left",  "-background",  "#FFFFE0",
           "-relief",     "solid", "-borderwidth", 1,
           "-padx",       6,       "-pady",        3,
           "-wraplength", 360,     "-font",        tk::Obj::list({"Segoe UI", 9})});
  ui.call({"pack", label, "-fill", "both", "-expand", 1});
}

void Tooltip::_hide() {
  _cancel();
  if (!tip.empty()) {
    if (ui.call({"winfo", "exists", tip}).to_bool()) ui.call({"destroy", tip});
    tip.clear();
  }
}

void Tooltip::_cancel() {
  if (_after != 0) {
    tk::cancel(_after);
    _after = 0;
  }
}

// The timer and the commands hold this object's address, so both go before the delete.
void Tooltip::forget() {
  _cancel();
  for (const tk::Obj& c : commands) ui.delete_command(c);
  delete this;
}

}  // namespace terravid::app
