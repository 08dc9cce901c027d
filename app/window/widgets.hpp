#pragma once
// Small helpers that every part of the window uses to make its widgets.
#include <functional>
#include <string>

#include "app/tk/interp.hpp"

namespace terravid::app {

// A themed button at `path` with `text`, running `fn`.
inline void button(const tk::Interp& ui, const std::string& path, const std::string& text, std::function<void()> fn) {
  ui.call({"ttk::button", path, "-text", text, "-command", ui.callback(std::move(fn))});
}

// Tk's own link between two widgets (a scroll bar and its view), as a command prefix.
inline tk::Obj widget_command(const std::string& widget, const char* sub) { return tk::Obj::list({widget, sub}); }

// A font description: family and size in points.
inline tk::Obj font(const char* family, int size) { return tk::Obj::list({family, size}); }

}  // namespace terravid::app
