// The offer window of the silent start-up check: it only offers; the user may download the version or
// ask not to be reminded of it again.
#include <string>
#include <string_view>

#include "app/logic/updates.hpp"
#include "app/tk/font.hpp"
#include "app/window/update_flow.hpp"
#include "app/window/widgets.hpp"

namespace terravid::app {

using tk::Obj;

namespace {

// The notes box in characters of TkDefaultFont and in lines: fixed, so that no text from the server
// makes the window larger; longer notes scroll.
constexpr int kNotesWidth = 60;
constexpr int kNotesHeight = 8;
constexpr int kPadding = 14;

// The width the offer's version line may take: half the screen's, less the window's padding, so that
// no version makes the offer wider than the screen.
int version_line_px(const tk::Interp& ui, const std::string& win) {
  return ui.call({"winfo", "screenwidth", win}).to_int() / 2 - 2 * kPadding;
}

}  // namespace

void UpdateFlow::_offer_update(const updater::UpdateInfo& info) {
  // The version as the manifest gives it is what may be silenced; the windows show it cut.
  const std::string ver = info.version;
  const std::string shown = shown_version(ver);
  callbacks_.status("Dostępna aktualizacja " + shown);

  const std::string win = ".update_offer";
  if (ui.call({"winfo", "exists", win}).to_bool()) ui.call({"destroy", win});
  var_skip = tk::Var(ui, "::tv::update_skip");
  var_skip.set_bool(false);

  ui.call({"toplevel", win});
  // The offer is the silent check's question: the check lasts while it is open, however it closes.
  _check = Check::offer;
  ui.bind_add(win, "<Destroy>", {"%W"}, [this, win](const tk::Args& a) {
    if (a.str(0) == win) _check = Check::none;
  });
  ui.call({"wm", "transient", win, "."});
  ui.call({"wm", "title", win, "Dostępna aktualizacja"});
  ui.call({"wm", "resizable", win, 0, 0});

  const std::string f = win + ".body";
  ui.call({"ttk::frame", f, "-padding", kPadding});
  ui.call({"pack", f, "-fill", "both", "-expand", 1});
  // A version of wide characters would make the window wider than the screen, its buttons beyond it.
  const Obj head_font = Obj::list({"Segoe UI", 11, "bold"});
  const tk::FontMeasure head_measure(ui, head_font.str());
  const std::string head = cut_to_width("Jest nowsza wersja: " + shown, version_line_px(ui, win),
                                        [&](std::string_view text) { return head_measure.width(text); });
  ui.call({"ttk::label", f + ".new", "-text", head, "-font", head_font});
  ui.call({"pack", f + ".new", "-anchor", "w"});
  ui.call({"ttk::label", f + ".have", "-text", "Masz zainstalowaną: " + prog.APP_VERSION});
  ui.call({"pack", f + ".have", "-anchor", "w", "-pady", Obj::list({2, 8})});
  if (!info.notes.empty()) {
    ui.call({"ttk::labelframe", f + ".notes", "-text", "Co nowego", "-padding", 8});
    ui.call({"pack", f + ".notes", "-anchor", "w", "-fill", "x", "-pady", Obj::list({0, 10})});
    const std::string text = f + ".notes.text";
    const std::string bar = f + ".notes.scroll";
    ui.call({"text",
             text,
             "-width",
             kNotesWidth,
             "-height",
             kNotesHeight,
             "-wrap",
             "word",
             "-font",
             "TkDefaultFont",
             "-relief",
             "flat",
             "-borderwidth",
             0,
             "-highlightthickness",
             0,
             "-padx",
             0,
             "-pady",
             0,
             "-cursor",
             "",
             "-yscrollcommand",
             Obj::list({bar, "set"})});
    // Read-only and in the frame's colour, so that it reads as the window's text rather than a field.
    const std::string background = ui.call({"ttk::style", "lookup", "TFrame", "-background"}).str();
    if (!background.empty()) ui.call({text, "configure", "-background", background});
    ui.call({"ttk::scrollbar", bar, "-orient", "vertical", "-command", Obj::list({text, "yview"})});
    ui.call({text, "insert", "1.0", offer_notes(info.notes)});
    ui.call({text, "configure", "-state", "disabled"});
    ui.call({"pack", bar, "-side", "right", "-fill", "y"});
    ui.call({"pack", text, "-side", "left", "-fill", "both", "-expand", 1});
  }
  ui.call({"ttk::checkbutton", f + ".skip", "-text", "Nie przypominaj mi o tej wersji", "-variable", var_skip.name()});
  ui.call({"pack", f + ".skip", "-anchor", "w", "-pady", Obj::list({0, 10})});
  ui.call({"ttk::frame", f + ".buttons"});
  ui.call({"pack", f + ".buttons", "-anchor", "w", "-fill", "x"});

  auto zamknij = [this, win, ver] {
    if (!ui.call({"winfo", "exists", win}).to_bool()) return;
    if (var_skip.get_bool()) {
      _skip_version = ver;
      callbacks_.save_settings();
    }
    ui.call({"destroy", win});
  };
  // Installing never silences the version: the check box is not read.
  auto instaluj = [this, win, info] {
    if (!ui.call({"winfo", "exists", win}).to_bool()) return;
    ui.call({"destroy", win});
    _download_and_install(info);
  };
  button(ui, f + ".buttons.install", "Pobierz i zainstaluj", instaluj);
  ui.call({"pack", f + ".buttons.install", "-side", "right"});
  button(ui, f + ".buttons.later", "Później", zamknij);
  ui.call({"pack", f + ".buttons.later", "-side", "right", "-padx", 6});

  const Obj close = ui.callback(zamknij);
  ui.call({"wm", "protocol", win, "WM_DELETE_WINDOW", close});
  ui.call({"bind", win, "<Escape>", close});
}

}  // namespace terravid::app
