// Start-up of the main window and its state; the about box, the status line, the default application
// and the render context of a request.
#include "app/window/app.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "app/logic/form_context.hpp"
#include "app/logic/start_program.hpp"
#include "app/logic/test_setting.hpp"
#include "app/logic/texts.hpp"
#include "app/tk/screen.hpp"
#include "app/window/message_box.hpp"
#include "terravid/register/slownik.hpp"

namespace terravid::app {

namespace {

// For a test run (TERRAVID_TEST_DRIVER set) with TERRAVID_TEST_HOLD_SILENT_CHECK set, the silent check
// is due when the driver calls ::tv::silent_check_due instead of 1500 ms after the start: a test puts
// it among its own steps (during a manual check, a download) without racing the start's timer.
bool holds_silent_check() {
  const char* value = test_setting("TERRAVID_TEST_HOLD_SILENT_CHECK");
  return value != nullptr && *value != '\0';
}

}  // namespace

App::App(const tk::Interp& interp, Program program)
    : ui(interp),
      prog(std::move(program)),
      form(ui),
      warnings(ui, {.report = [this] { save_feedback_report(); }}),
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
      actions(ui, {.generate = [this](bool all_rows) { generate(all_rows); },
                   .generate_split = [this](const std::string& mode) { generate_split(mode); },
                   .export_list = [this] { export_list(); },
                   .export_list_csv = [this] { export_list_csv(); },
                   .check_updates = [this] { updates.check_updates(); },
                   .auto_check_toggled = [this] { _save_cfg(); }}),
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
  apply_min_size();
  // A window as tall as the screen is taller than it once the window manager adds its title bar; the
  // minimum size above may ask for the whole screen.
  tk::keep_within_work_area(ui, ".");
  _load_cfg();
  if (holds_silent_check()) {
    ui.command("::tv::silent_check_due", [this](const tk::Args&) {
      updates._maybe_autocheck_updates();
      return tk::Obj();
    });
  } else {
    tk::after(1500, [this] { updates._maybe_autocheck_updates(); });
  }
}

std::string App::_title_text() const { return title_text(prog.APP_VERSION); }

void App::show_about() { message_box(ui, "info", "ok", "O programie", prog.APP_LICENSE); }

void App::set_status(const std::string& text) { actions.set_status(text); }

// This system has no shell open action of its own: the path goes straight to xdg-open.
void App::_open_file(const std::string& path) { start_program({"xdg-open", path}); }

RenderContext App::_ctx() const { return form_context(form.values(), lic_date); }

}  // namespace terravid::app
