#pragma once
// Keeping a toplevel, with the frame its window manager draws around it, inside the part of the screen
// that windows may cover.
#include <string>

namespace terravid::tk {

class Interp;

// A rectangle of the root window, in pixels.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The window manager's work area (the screen without its panels, _NET_WORKAREA of the current desktop),
// else the whole screen of the main window.
ScreenRect work_area(const Interp& interp);

// From its first mapping on (at once where it is mapped already), the toplevel `path` keeps its frame inside the work
// area: where the frame (title bar and borders included) is taller or wider than the area, the window and its minimum
// size give up the difference and the frame moves into the area. A window that fits is left as it is.
void keep_within_work_area(const Interp& interp, const std::string& path);

}  // namespace terravid::tk
