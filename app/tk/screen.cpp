#include "app/tk/screen.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <tk.h>

#include "app/tk/interp.hpp"
#include "app/tk/obj.hpp"

namespace terravid::tk {

namespace {

// One long-valued property of `window`, or none; `want` is how many values are needed from `offset`.
bool read_cardinals(Display* display, Window window, const char* name, long offset, long want, long* out) {
  const Atom atom = XInternAtom(display, name, True);
  if (atom == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, atom, offset, want, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success) {
    return false;
  }
  const bool whole = type == XA_CARDINAL && format == 32 && count >= static_cast<unsigned long>(want);
  // Xlib hands 32-bit values back as longs, whatever the size of long.
  if (whole) std::copy_n(reinterpret_cast<long*>(data), want, out);
  if (data != nullptr) XFree(data);
  return whole;
}

// The frame's outer rectangle on the root window: the window manager's window around the toplevel,
// or the toplevel itself where no window manager frames it.
bool frame_rect(const Interp& interp, Tk_Window toplevel, const std::string& path, ScreenRect& out) {
  Display* display = Tk_Display(toplevel);
  const Window frame = std::strtoul(interp.call({"wm", "frame", path}).str().c_str(), nullptr, 0);
  if (frame == 0) return false;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, frame, &attributes) == 0) return false;
  int root_x = 0;
  int root_y = 0;
  Window child = None;
  if (!XTranslateCoordinates(display, frame, RootWindowOfScreen(Tk_Screen(toplevel)), 0, 0, &root_x, &root_y, &child)) {
    return false;
  }
  const int border = attributes.border_width;
  out = {root_x - border, root_y - border, attributes.width + 2 * border, attributes.height + 2 * border};
  return true;
}

void fit(const Interp& interp, const std::string& path) {
  Tk_Window toplevel = Tk_NameToWindow(interp.raw(), path.c_str(), Tk_MainWindow(interp.raw()));
  if (toplevel == nullptr) return;
  ScreenRect frame;
  if (!frame_rect(interp, toplevel, path, frame)) return;
  // The window's size as the server has it now (Tk's own record may not have caught up yet).
  XWindowAttributes inner{};
  if (Tk_WindowId(toplevel) == None || XGetWindowAttributes(Tk_Display(toplevel), Tk_WindowId(toplevel), &inner) == 0) {
    return;
  }
  const int decoration_width = std::max(0, frame.width - inner.width);
  const int decoration_height = std::max(0, frame.height - inner.height);
  const ScreenRect area = work_area(interp);
  // The title bar and borders stay as the window manager draws them; the window gives up the rest.
  const int most_width = area.width - decoration_width;
  const int most_height = area.height - decoration_height;
  if (most_width <= 0 || most_height <= 0) return;
  // A minimum beyond what fits would win over the window manager's own fitting.
  const std::vector<Obj> minimum = interp.call({"wm", "minsize", path}).elements();
  if (minimum.size() == 2 && (minimum[0].to_int() > most_width || minimum[1].to_int() > most_height)) {
    interp.call(
        {"wm", "minsize", path, std::min(minimum[0].to_int(), most_width), std::min(minimum[1].to_int(), most_height)});
  }
  // The size Tk asks the window manager for, which it keeps asking for, not only the size granted now.
  int asked_width = 0;
  int asked_height = 0;
  const std::string geometry = interp.call({"wm", "geometry", path}).str();
  if (std::sscanf(geometry.c_str(), "%dx%d", &asked_width, &asked_height) != 2) return;
  const int new_width = std::min(asked_width, most_width);
  const int new_height = std::min(asked_height, most_height);
  if (new_width == asked_width && new_height == asked_height && frame.x >= area.x && frame.y >= area.y &&
      frame.x + frame.width <= area.x + area.width && frame.y + frame.height <= area.y + area.height) {
    return;
  }
  const int x = std::clamp(frame.x, area.x, area.x + area.width - (decoration_width + new_width));
  const int y = std::clamp(frame.y, area.y, area.y + area.height - (decoration_height + new_height));
  interp.call({"wm", "geometry", path,
               std::to_string(new_width) + "x" + std::to_string(new_height) + "+" + std::to_string(x) + "+" +
                   std::to_string(y)});
}

}  // namespace

ScreenRect work_area(const Interp& interp) {
  Tk_Window main = Tk_MainWindow(interp.raw());
  Screen* screen = Tk_Screen(main);
  const ScreenRect whole{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
  Display* display = Tk_Display(main);
  const Window root = RootWindowOfScreen(screen);
  long desktop = 0;
  if (!read_cardinals(display, root, "_NET_CURRENT_DESKTOP", 0, 1, &desktop) || desktop < 0) desktop = 0;
  long area[4] = {};
  if (!read_cardinals(display, root, "_NET_WORKAREA", desktop * 4, 4, area)) return whole;
  const ScreenRect found{static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                         static_cast<int>(area[3])};
  // A work area that is not inside the screen is a window manager's mistake: the screen serves.
  if (found.width <= 0 || found.height <= 0 || found.x < 0 || found.y < 0 || found.x + found.width > whole.width ||
      found.y + found.height > whole.height) {
    return whole;
  }
  return found;
}

void keep_within_work_area(const Interp& interp, const std::string& path) {
  if (interp.call({"winfo", "ismapped", path}).to_bool()) {
    fit(interp, path);
    return;
  }
  auto done = std::make_shared<bool>(false);
  // The window manager frames a toplevel before it maps it, so the frame is known at the first <Map>.
  // A toplevel's binding also sees the <Map> of each of its widgets: only its own counts.
  interp.bind_add(path, "<Map>", {"%W"}, [ui = interp, path, done](const Args& args) {
    if (*done || args.str(0) != path) return;
    *done = true;
    fit(ui, path);
  });
}

}  // namespace terravid::tk
