// Start-up of the main window and its state.
#include "app/window/app.hpp"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "app/logic/texts.hpp"
#include "app/tk/screen.hpp"
#include "terravid/register/slownik.hpp"

namespace terravid::app {

App::App(const tk::Interp& interp, Program program)
    : ui(interp),
      prog(std::move(program)),
      list(ui, session,
           {.rebuilt = [this] { maps._redraw_maps(); },
            .chosen = [this](std::optional<std::string> iid) { preview._schedule_preview(std::move(iid)); }}),
      preview(ui, prog, session, [this] { return _ctx(); }),
      maps(ui, session,
           {.toggled =
                [this](const std::string& iid) {
                  list.refresh_tree();
                  preview._schedule_preview(iid);
                }}),
      updates(ui, prog,
              {.status = [this](const std::string& text) { set_status(text); },
               .save_settings = [this] { _save_cfg(); },
               .auto_check = [this] { return var_autoupdate.get_bool(); }}) {
  ui.call({"wm", "title", ".", _title_text()});
  // 1180×720, or the screen where it is smaller; the window never changes its own size after this.
  const int width = std::min(1180, ui.call({"winfo", "screenwidth", "."}).to_int());
  const int height = std::min(720, ui.call({"winfo", "screenheight", "."}).to_int());
  ui.call({"wm", "geometry", ".", std::to_string(width) + "x" + std::to_string(height)});
  ui.call({"ttk::style", "theme", "use", "clam"});
  // The window's layout is drawn for a 9-point interface font, the size of the office systems it is
  // made for; Tk's default on X11 is 10 points.
  for (const char* font : {"TkDefaultFont", "TkTextFont", "TkHeadingFont", "TkMenuFont", "TkTooltipFont"})
    ui.call({"font", "configure", font, "-size", "9"});
  // clam pads its buttons wider than the native themes the layout was measured with.
  ui.call({"ttk::style", "configure", "TButton", "-padding", "3 3"});
  // The check box "przy starcie" binds to this, so it exists before the widgets.
  var_autoupdate = tk::Var(ui, "::tv::autoupdate");
  var_autoupdate.set_bool(true);
  // A missing or malformed slownik.json is reported on the error stream; the built-in labels stay.
  load_slownik({}, std::cerr);
  _build_ui();
  _apply_min_size();
  // A window as tall as the screen is taller than it once the window manager adds its title bar; the
  // minimum size above may ask for the whole screen.
  tk::keep_within_work_area(ui, ".");
  _load_cfg();
  tk::after(1500, [this] { updates._maybe_autocheck_updates(); });
}

std::string App::_title_text() const { return title_text(prog.APP_VERSION); }

}  // namespace terravid::app
