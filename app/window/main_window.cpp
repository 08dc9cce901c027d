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

// The window's regions, named here alone: each part makes its widgets inside the path it is given.
const std::string kFileBar = ".filebar";
const std::string kForm = ".form";
const std::string kSelectionBar = ".selbar";
const std::string kPanes = ".panes";
const std::string kActions = ".actions";

// Sets the wrap length of the file label `label` to the room that the other controls of the file bar
// `bar` leave it at the bar's width `width`.
void fit_file_label(const tk::Interp& ui, const std::string& bar, const std::string& label, int width) {
  int room = width - 2 * kFileBarPadding - 2 * kFileLabelPadX;
  for (const Obj& w : ui.call({"pack", "slaves", bar}).elements()) {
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
  // In packing order after the action bar, which keeps its room first.
  warnings.build(kActions);
  form.build(kForm);
  ui.call({"ttk::frame", kSelectionBar, "-padding", Obj::list({8, 4})});
  list.build_selection_bar(kSelectionBar);
  build_panes();
  actions.build(kActions, var_autoupdate, updates.update_host());
  pack_regions();
}

// Pack gives room in packing order: the bars that must never be cut (the file bar at the top, the
// action bar and the status line at the bottom) come first, the warning bar and the report button
// after them (inserted after the action bar when shown), and the panes last, so that they are what
// shrinks on a small screen or under many warnings.
void App::pack_regions() {
  ui.call({"pack", kFileBar, "-side", "top", "-fill", "x"});
  ui.call({"pack", kActions, "-side", "bottom", "-fill", "x"});
  ui.call({"pack", kForm, "-side", "top", "-fill", "x", "-padx", 8});
  ui.call({"pack", kSelectionBar, "-side", "top", "-fill", "x"});
  ui.call({"pack", kPanes, "-side", "top", "-fill", "both", "-expand", 1, "-padx", 8, "-pady", 4});
}

void App::apply_min_size() {
  // The smallest window in which every bar keeps all its controls: the widest bar at its narrowest
  // (the action bar one group a row at worst), and the bars' heights at that width with the warning bar
  // and the report button shown, above panes still large enough to use.
  constexpr int kPanesMin = 160;
  ui.eval("update idletasks");
  auto req = [this](const std::string& w, const char* what) { return ui.call({"winfo", what, w}).to_int(); };
  const int width =
      std::max({req(kFileBar, "reqwidth"), req(kSelectionBar, "reqwidth"), actions.min_width(), form.min_width()});
  const int height = req(kFileBar, "reqheight") + actions.height(width) + warnings.max_height() +
                     req(kForm, "reqheight") + req(kSelectionBar, "reqheight") + kPanesMin;
  // A minimum beyond the screen would win over it and push the bottom bars off the edge; on a smaller
  // screen the panes, packed last, give up their room first.
  ui.call({"wm", "minsize", ".", std::min(width, req(".", "screenwidth")), std::min(height, req(".", "screenheight"))});
}

void App::build_file_bar() {
  const std::string gml_button = kFileBar + ".open_gml";
  const std::string odt_button = kFileBar + ".open_odt";
  const std::string clear_button = kFileBar + ".clear_gml";
  const std::string about_button = kFileBar + ".about";
  lbl_file = kFileBar + ".file";
  ui.call({"ttk::frame", kFileBar, "-padding", kFileBarPadding});
  button(ui, gml_button, "Wczytaj GML…", [this] { open_gml(); });
  ui.call({"pack", gml_button, "-side", "left"});
  button(ui, odt_button, "Wczytaj licencję .odt…", [this] { open_odt(); });
  ui.call({"pack", odt_button, "-side", "left", "-padx", 6});
  button(ui, clear_button, "Odłącz GML", [this] { clear_gml(); });
  ui.call({"pack", clear_button, "-side", "left"});
  ui.call({"ttk::label", lbl_file, "-text", "(brak pliku)"});
  ui.call({"pack", lbl_file, "-side", "left", "-padx", kFileLabelPadX});
  button(ui, about_button, "O programie", [this] { show_about(); });
  // Before the file label in packing order, so that a long file name never pushes it out.
  ui.call({"pack", about_button, "-side", "right", "-before", lbl_file});
  // The file label wraps in the room the buttons leave it, so that its counts never go under
  // "O programie" on a narrow screen.
  ui.bind_add(kFileBar, "<Configure>", {"%w"},
              [this](const tk::Args& a) { fit_file_label(ui, kFileBar, lbl_file, a.integer(0)); });

  Tooltip::attach(ui, gml_button,
                  "Wczytaj plik EGiB GML z PODGiK (eksport EWOPIS). Pokaże listę działek i automatycznie "
                  "ustawi województwo z kodu TERYT.");
  Tooltip::attach(ui, odt_button,
                  "Wczytaj plik licencji (.odt). Uzupełni nr licencji, organ, adres, powiat oraz datę "
                  "(„sporządzono dnia\") — tylko puste pola.");
  Tooltip::attach(ui, clear_button,
                  "Czyści listę działek i odłącza wczytany plik GML (bez restartu aplikacji). Dane nagłówka i "
                  "licencja .odt zostają.");
  Tooltip::attach(ui, about_button, std::string(ABOUT_TOOLTIP));
}

void App::build_panes() {
  const std::string list_pane = kPanes + ".list";
  const std::string notebook = kPanes + ".nb";
  ui.call({"ttk::panedwindow", kPanes, "-orient", "horizontal"});
  ui.call({"ttk::frame", list_pane});
  list.build_list_pane(list_pane);
  ui.call({kPanes, "add", list_pane, "-weight", 3});
  ui.call({"ttk::notebook", notebook});
  preview.build_tab(notebook);
  maps.build_tab(notebook);
  ui.call({kPanes, "add", notebook, "-weight", 2});
}

}  // namespace terravid::app
