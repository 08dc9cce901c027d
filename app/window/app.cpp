// Start-up of the main window and its state.
#include "app/window/app.hpp"

#include <iostream>

#include "app/logic/texts.hpp"
#include "terravid/register/slownik.hpp"
#include "version/version.hpp"

namespace terravid::app {

Program program_values() {
  Program p;
  probe_preview(p);
  p.APP_VERSION = std::string(terravid::APP_VERSION);
  p.APP_LICENSE = about_text(p.APP_VERSION);
  p.CONFIG = config_path();
  return p;
}

App::App(const tk::Interp& interp, Program program)
    : ui(interp),
      prog(std::move(program)),
      dzialki(std::make_shared<const std::vector<Parcel>>()),
      meta(std::make_shared<const RegisterMeta>()),
      problem(std::make_shared<const ProblemSet>()) {
  ui.call({"wm", "title", ".", _title_text()});
  ui.call({"wm", "geometry", ".", "1180x720"});
  ui.call({"ttk::style", "theme", "use", "clam"});
  // The check box "przy starcie" binds to this, so it exists before the widgets.
  var_autoupdate = tk::Var(ui, "::tv::autoupdate");
  var_autoupdate.set_bool(true);
  // A missing or malformed slownik.json is reported on the error stream; the built-in labels stay.
  load_slownik({}, std::cerr);
  _build_ui();
  _load_cfg();
  tk::after(1500, [this] { _maybe_autocheck_updates(); });
}

std::string App::_title_text() const { return title_text(prog.APP_VERSION); }

}  // namespace terravid::app
