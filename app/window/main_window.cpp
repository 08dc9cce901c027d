// The widget tree of the main window, built once at start-up, top to bottom: the file bar and the panes
// here, the other regions by their parts.
#include <algorithm>
#include <string>
#include <vector>

#include "app/logic/texts.hpp"
#include "app/window/app.hpp"
#include "app/window/tooltip.hpp"
#include "app/window/widgets.hpp"

namespace terravid::app {

using tk::Obj;

namespace {

constexpr int kFileBarPadding = 8;
constexpr int kFileLabelPadX = 10;

// Sets the wrap length of the file label `label` to the room that the other controls of the file bar
// leave it at the bar's width `width`.
void fit_file_label(const tk::Interp& ui, const std::string& label, int width) {
  int room = width - 2 * kFileBarPadding - 2 * kFileLabelPadX;
  for (const Obj& w : ui.call({"pack", "slaves", ".filebar"}).elements()) {
    if (w.str() == label) continue;
    const std::vector<Obj> pad = ui.call({"dict", "get", ui.call({"pack", "info", w}), "-padx"}).elements();
    const int padx = pad.size() == 1 ? 2 * pad[0].to_int() : pad.at(0).to_int() + pad.at(1).to_int();
    room -= ui.call({"winfo", "reqwidth", w}).to_int() + padx;
  }
  // A wrap length of 0 would not wrap at all.
  const int wrap = std::max(room, 40);
  if (ui.call({label, "cget", "-wraplength"}).str() != std::to_string(wrap)) {
    ui.call({label, "configure", "-wraplength", wrap});
  }
}

}  // namespace

void App::_build_ui() {
  build_file_bar();
  warnings.build();
  form.build();
  list.build_selection_bar();
  build_panes();
  actions.build(var_autoupdate, updates.update_host());
  pack_regions();
}

// Pack gives room in packing order: the bars that must never be cut (the file bar at the top, the
// action bar and the status line at the bottom) come first, the warning bar and the report button
// after them (inserted after the action bar when shown), and the panes last, so that they are what
// shrinks on a small screen or under many warnings.
void App::pack_regions() {
  ui.call({"pack", ".filebar", "-side", "top", "-fill", "x"});
  ui.call({"pack", ".actions", "-side", "bottom", "-fill", "x"});
  ui.call({"pack", ".form", "-side", "top", "-fill", "x", "-padx", 8});
  ui.call({"pack", ".selbar", "-side", "top", "-fill", "x"});
  ui.call({"pack", ".panes", "-side", "top", "-fill", "both", "-expand", 1, "-padx", 8, "-pady", 4});
}

void App::apply_min_size() {
  // The smallest window in which every bar keeps all its controls: the widest bar at its narrowest
  // (the action bar one group a row at worst), and the bars' heights at that width with the warning bar
  // and the report button shown, above panes still large enough to use.
  constexpr int kPanesMin = 160;
  ui.eval("update idletasks");
  auto req = [this](const std::string& w, const char* what) { return ui.call({"winfo", what, w}).to_int(); };
  const int width =
      std::max({req(".filebar", "reqwidth"), req(".selbar", "reqwidth"), actions.min_width(), form.min_width()});
  const int height = req(".filebar", "reqheight") + actions.height(width) + warnings.max_height() +
                     req(".form", "reqheight") + req(".selbar", "reqheight") + kPanesMin;
  // A minimum beyond the screen would win over it and push the bottom bars off the edge; on a smaller
  // screen the panes, packed last, give up their room first.
  ui.call({"wm", "minsize", ".", std::min(width, req(".", "screenwidth")), std::min(height, req(".", "screenheight"))});
}

void App::build_file_bar() {
  ui.call({"ttk::frame", ".filebar", "-padding", kFileBarPadding});
  button(ui, ".filebar.open_gml", "Wczytaj GML…", [this] { open_gml(); });
  ui.call({"pack", ".filebar.open_gml", "-side", "left"});
  button(ui, ".filebar.open_odt", "Wczytaj licencję .odt…", [this] { open_odt(); });
  ui.call({"pack", ".filebar.open_odt", "-side", "left", "-padx", 6});
  button(ui, ".filebar.clear_gml", "Odłącz GML", [this] { clear_gml(); });
  ui.call({"pack", ".filebar.clear_gml", "-side", "left"});
  ui.call({"ttk::label", lbl_file, "-text", "(brak pliku)"});
  ui.call({"pack", lbl_file, "-side", "left", "-padx", kFileLabelPadX});
  button(ui, ".filebar.about", "O programie", [this] { show_about(); });
  // Before the file label in packing order, so that a long file name never pushes it out.
  ui.call({"pack", ".filebar.about", "-side", "right", "-before", lbl_file});
  // The file label wraps in the room the buttons leave it, so that its counts never go under
  // "O programie" on a narrow screen.
  ui.bind_add(".filebar", "<Configure>", {"%w"},
              [this](const tk::Args& a) { fit_file_label(ui, lbl_file, a.integer(0)); });

  Tooltip::attach(ui, ".filebar.open_gml",
                  "Wczytaj plik EGiB GML z PODGiK (eksport EWOPIS). Pokaże listę działek i automatycznie "
                  "ustawi województwo z kodu TERYT.");
  Tooltip::attach(ui, ".filebar.open_odt",
                  "Wczytaj plik licencji (.odt). Uzupełni nr licencji, organ, adres, powiat oraz datę "
                  "(„sporządzono dnia\") — tylko puste pola.");
  Tooltip::attach(ui, ".filebar.clear_gml",
                  "Czyści listę działek i odłącza wczytany plik GML (bez restartu aplikacji). Dane nagłówka i "
                  "licencja .odt zostają.");
  Tooltip::attach(ui, ".filebar.about", std::string(ABOUT_TOOLTIP));
}

void App::build_panes() {
  ui.call({"ttk::panedwindow", ".panes", "-orient", "horizontal"});
  ui.call({"ttk::frame", ".panes.list"});
  list.build_list_pane(".panes.list");
  ui.call({".panes", "add", ".panes.list", "-weight", 3});
  ui.call({"ttk::notebook", right_nb});
  preview.build_tab(right_nb);
  maps.build_tab(right_nb);
  ui.call({".panes", "add", right_nb, "-weight", 2});
}

}  // namespace terravid::app
