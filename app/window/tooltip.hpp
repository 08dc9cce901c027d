#pragma once
// The hover hint of the window's controls.
#include <string>
#include <vector>

#include "app/tk/interp.hpp"

namespace terravid::app {

// A small borderless window with `text` that opens `delay` ms after the pointer entered `widget`, 12 px
// right of its left edge and 4 px below it; leaving the widget or pressing a mouse button on it takes it
// away. Its handlers are added beside the widget's own. It lives as long as its widget.
class Tooltip {
 public:
  static constexpr int DEFAULT_DELAY = 1800;

  // Attaches a hint to `widget`; the hint lives as long as its widget and the caller keeps no handle.
  static void attach(const tk::Interp& ui, std::string widget, std::string text, int delay = DEFAULT_DELAY);

 private:
  Tooltip(const tk::Interp& ui, std::string widget, std::string text, int delay);
  void _schedule();
  void _show();
  void _hide();
  void _cancel();
  void forget();

  std::string widget;
  std::string text;
  int delay;
  std::string tip;         // the hint window's path while shown, else empty
  tk::TimerId _after = 0;  // the pending timer, else 0
  const tk::Interp& ui;
  std::vector<tk::Obj> commands;
};

}  // namespace terravid::app
