// The widget tree of the main window, built once at start-up, top to bottom.
#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/logic/bar_flow.hpp"
#include "app/logic/texts.hpp"
#include "app/window/app.hpp"
#include "app/window/tooltip.hpp"
#include "app/window/widgets.hpp"

namespace terravid::app {

using tk::Obj;

namespace {

// The action bar: its padding, the blanks beside a separator, and the most rows its groups flow into.
constexpr int kActionPadding = 8;
constexpr int kSeparatorPad = 8;
constexpr int kActionRows = 4;

std::string action_row(int row) { return ".actions.row" + std::to_string(row); }

}  // namespace

void App::_build_ui() {
  _build_file_bar();
  _build_warning_bar();
  _build_header_form();
  list.build_selection_bar();
  _build_panes();
  _build_action_bar();
  _pack_regions();
}

// Pack gives room in packing order: the bars that must never be cut (the file bar at the top, the
// action bar and the status line at the bottom) come first, the warning bar and the report button
// after them (inserted after the action bar when shown), and the panes last, so that they are what
// shrinks on a small screen or under many warnings.
void App::_pack_regions() {
  ui.call({"pack", ".filebar", "-side", "top", "-fill", "x"});
  ui.call({"pack", ".actions", "-side", "bottom", "-fill", "x"});
  ui.call({"pack", ".form", "-side", "top", "-fill", "x", "-padx", 8});
  ui.call({"pack", ".selbar", "-side", "top", "-fill", "x"});
  ui.call({"pack", ".panes", "-side", "top", "-fill", "both", "-expand", 1, "-padx", 8, "-pady", 4});
}

void App::_apply_min_size() {
  // The smallest window in which every bar keeps all its controls: the widest bar at its narrowest
  // (the action bar one group a row at worst), and the bars' heights at that width with the warning bar
  // and the report button shown, above panes still large enough to use.
  constexpr int kPanesMin = 160;
  ui.eval("update idletasks");
  auto req = [this](const std::string& w, const char* what) { return ui.call({"winfo", what, w}).to_int(); };
  const int width =
      std::max({req(".filebar", "reqwidth"), req(".selbar", "reqwidth"), _action_bar_min_width(), _form_min_width()});
  const int height = req(".filebar", "reqheight") + _action_bar_height(width) + _warning_bar_max_height() +
                     req(btn_feedback, "reqheight") + req(".form", "reqheight") + req(".selbar", "reqheight") +
                     kPanesMin;
  // A minimum beyond the screen would win over it and push the bottom bars off the edge; on a smaller
  // screen the panes, packed last, give up their room first.
  ui.call({"wm", "minsize", ".", std::min(width, req(".", "screenwidth")), std::min(height, req(".", "screenheight"))});
}

void App::_build_file_bar() {
  ui.call({"ttk::frame", ".filebar", "-padding", 8});
  button(ui, ".filebar.open_gml", "Wczytaj GML…", [this] { open_gml(); });
  ui.call({"pack", ".filebar.open_gml", "-side", "left"});
  button(ui, ".filebar.open_odt", "Wczytaj licencję .odt…", [this] { open_odt(); });
  ui.call({"pack", ".filebar.open_odt", "-side", "left", "-padx", 6});
  button(ui, ".filebar.clear_gml", "Odłącz GML", [this] { clear_gml(); });
  ui.call({"pack", ".filebar.clear_gml", "-side", "left"});
  ui.call({"ttk::label", lbl_file, "-text", "(brak pliku)"});
  ui.call({"pack", lbl_file, "-side", "left", "-padx", 10});
  button(ui, ".filebar.about", "O programie", [this] { show_about(); });
  // Before the file label in packing order, so that a long file name never pushes it out.
  ui.call({"pack", ".filebar.about", "-side", "right", "-before", lbl_file});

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

// The warning bar and the report button are made here but shown only while a loaded file has warnings.
// The bar's label stands in a canvas that shows a few lines of it and scrolls the rest, so that any
// number of warnings leaves the rest of the window its room.
void App::_build_warning_bar() {
  const Obj bar_font = font("Segoe UI", 9);
  ui.call({"frame", warn_box, "-background", "#fdecea"});
  ui.call({"canvas", warn_view, "-background", "#fdecea", "-highlightthickness", 0, "-borderwidth", 0, "-width", 1,
           "-height", 1, "-yscrollincrement", ui.call({"font", "metrics", bar_font, "-linespace"}).to_int(),
           "-yscrollcommand", widget_command(warn_box + ".vsb", "set")});
  ui.call({"ttk::scrollbar", warn_box + ".vsb", "-orient", "vertical", "-command", widget_command(warn_view, "yview")});
  ui.call({"pack", warn_view, "-side", "left", "-fill", "both", "-expand", 1});
  ui.call({"label", lbl_dane, "-text", "", "-anchor", "w", "-justify", "left", "-padx", 12, "-pady", 6, "-background",
           "#fdecea", "-foreground", "#b00020", "-font", bar_font});
  ui.call({warn_view, "create", "window", 0, 0, "-anchor", "nw", "-window", lbl_dane, "-tags", "bar"});
  // The label is as wide as the bar's view; its height follows its wrapped text.
  ui.bind_add(warn_view, "<Configure>", {"%w"}, [this](const tk::Args& a) {
    ui.call({warn_view, "itemconfigure", "bar", "-width", a.integer(0)});
  });
  ui.bind_add(lbl_dane, "<Configure>", {"%w"}, [this](const tk::Args& a) {
    ui.call({lbl_dane, "configure", "-wraplength", warning_wraplength(a.integer(0))});
    _schedule_warning_fit();
  });
  for (const auto& [sequence, units] : {std::pair{"<Button-4>", -1}, std::pair{"<Button-5>", 1}}) {
    ui.bind_add(lbl_dane, sequence, {}, [this, units](const tk::Args&) {
      ui.call({warn_view, "yview", "scroll", units, "units"});
    });
  }
  ui.call({"button", btn_feedback, "-text", "📨  Zapisz raport zgłoszeniowy (dla autora)", "-command",
           ui.callback([this] { save_feedback_report(); }), "-background", "#fdecea", "-foreground", "#b00020",
           "-relief", "groove", "-cursor", "hand2"});
}

void App::_build_panes() {
  ui.call({"ttk::panedwindow", ".panes", "-orient", "horizontal"});
  ui.call({"ttk::frame", ".panes.list"});
  list.build_list_pane(".panes.list");
  ui.call({".panes", "add", ".panes.list", "-weight", 3});
  ui.call({"ttk::notebook", right_nb});
  preview.build_tab(right_nb);
  maps.build_tab(right_nb);
  ui.call({".panes", "add", right_nb, "-weight", 2});
}

void App::_build_action_bar() {
  ui.call({"ttk::frame", ".actions", "-padding", 8});
  // The rows that the groups flow into, made before the controls so that these stand above them.
  for (int row = 0; row < kActionRows; ++row) ui.call({"ttk::frame", action_row(row)});
  auto separator = [this](const char* path) { ui.call({"ttk::separator", path, "-orient", "vertical"}); };
  button(ui, ".actions.pdf_sel", "Generuj PDF (zaznaczone)", [this] { generate(false); });
  button(ui, ".actions.pdf_all", "Generuj PDF (wszystkie)", [this] { generate(true); });
  separator(".actions.sep1");
  button(ui, ".actions.split_jrg", "Split: 1 PDF / JRG", [this] { generate_split("jrg"); });
  button(ui, ".actions.split_dz", "Split: 1 PDF / działkę", [this] { generate_split("dzialka"); });
  var_zip = tk::Var(ui, "::tv::zip");
  var_zip.set_bool(true);
  ui.call({"ttk::checkbutton", ".actions.zip", "-text", "spakuj do ZIP", "-variable", var_zip.name()});
  separator(".actions.sep2");
  button(ui, ".actions.xlsx", "Eksportuj listę (XLSX)", [this] { export_list(); });
  button(ui, ".actions.csv", "Eksportuj (CSV)", [this] { export_list_csv(); });
  separator(".actions.sep3");
  button(ui, ".actions.updates", "Sprawdź aktualizacje", [this] { updates.check_updates(); });
  ui.call({"ttk::checkbutton", ".actions.autoupdate", "-text", "przy starcie", "-variable", var_autoupdate.name(),
           "-command", ui.callback([this] { _save_cfg(); })});
  _action_groups = {
      {"", {{".actions.pdf_sel", 0, 0}, {".actions.pdf_all", 6, 6}}},
      {".actions.sep1", {{".actions.split_jrg", 0, 0}, {".actions.split_dz", 6, 6}, {".actions.zip", 0, 0}}},
      {".actions.sep2", {{".actions.xlsx", 0, 0}, {".actions.csv", 6, 6}}},
      {".actions.sep3", {{".actions.updates", 0, 0}, {".actions.autoupdate", 4, 0}}},
  };
  // The status line has a full-width line of its own under the controls.
  ui.call({"ttk::label", status, "-text", "Gotowe.", "-anchor", "w"});
  ui.call({"pack", status, "-side", "bottom", "-fill", "x", "-pady", Obj::list({4, 0})});
  _flow_action_bar(std::numeric_limits<int>::max());
  ui.bind_add(".actions", "<Configure>", {"%w"}, [this](const tk::Args& a) { _flow_action_bar(a.integer(0)); });

  Tooltip::attach(ui, ".actions.pdf_sel",
                  "Tworzy jeden PDF zawierający wszystkie ZAZNACZONE działki (pogrupowane wg JRG).");
  Tooltip::attach(ui, ".actions.pdf_all", "Tworzy jeden PDF ze WSZYSTKIMI działkami z wczytanego pliku.");
  Tooltip::attach(ui, ".actions.split_jrg",
                  "Tworzy osobny plik PDF dla każdej JRG (jednostki rejestrowej) — zaznaczone, a gdy nic nie "
                  "zaznaczono: wszystkie. Zapis do wybranego katalogu.");
  Tooltip::attach(ui, ".actions.split_dz",
                  "Tworzy osobny plik PDF dla każdej działki — zaznaczone, a gdy nic nie zaznaczono: wszystkie. "
                  "Zapis do wybranego katalogu.");
  Tooltip::attach(ui, ".actions.zip", "Po wygenerowaniu plików „Split\" spakuje je dodatkowo do jednego archiwum ZIP.");
  Tooltip::attach(ui, ".actions.csv",
                  "Eksport do KOMPLETU plików CSV (działki, użytki, władający, JRG, metadane) — łączone kluczem "
                  "Identyfikator/JRG.");
  Tooltip::attach(ui, ".actions.updates", update_check_tooltip(updates._update_host()));
  Tooltip::attach(ui, ".actions.autoupdate",
                  "Sprawdzaj aktualizacje automatycznie po uruchomieniu programu. Okno pojawi się TYLKO gdy jest "
                  "nowsza wersja; brak internetu nic nie zgłasza. Pobierane jest wyłącznie „jaka jest najnowsza "
                  "wersja\" — Twoje dane nigdy nie opuszczają komputera.");
}

std::vector<int> App::_action_group_widths() const {
  std::vector<int> widths;
  for (const ActionGroup& g : _action_groups) {
    int w = 0;
    for (const ActionControl& c : g.controls)
      w += ui.call({"winfo", "reqwidth", c.path}).to_int() + c.pad_left + c.pad_right;
    widths.push_back(w);
  }
  return widths;
}

int App::_action_gap() const {
  return ui.call({"winfo", "reqwidth", _action_groups[1].separator}).to_int() + 2 * kSeparatorPad;
}

void App::_flow_action_bar(int width) {
  std::vector<int> rows = flow_rows(_action_group_widths(), _action_gap(), width - 2 * kActionPadding);
  if (rows == _action_rows) return;
  _action_rows = std::move(rows);
  // Every control is taken out and packed again in order: a control packed into a row would otherwise
  // come after those already there.
  for (int row = 0; row < kActionRows; ++row) ui.call({"pack", "forget", action_row(row)});
  for (std::size_t i = 0; i < _action_groups.size(); ++i) {
    const ActionGroup& g = _action_groups[i];
    const std::string row = action_row(std::min(_action_rows[i], kActionRows - 1));
    if (!g.separator.empty()) ui.call({"pack", "forget", g.separator});
    for (const ActionControl& c : g.controls) ui.call({"pack", "forget", c.path});
    if (i > 0 && _action_rows[i] == _action_rows[i - 1]) {
      ui.call({"pack", g.separator, "-in", row, "-side", "left", "-fill", "y", "-padx", kSeparatorPad});
    }
    for (const ActionControl& c : g.controls) {
      ui.call({"pack", c.path, "-in", row, "-side", "left", "-padx", Obj::list({c.pad_left, c.pad_right})});
    }
  }
  for (int row = 0; row <= std::min(_action_rows.back(), kActionRows - 1); ++row) {
    ui.call({"pack", action_row(row), "-side", "top", "-fill", "x"});
  }
}

int App::_action_bar_min_width() const {
  const std::vector<int> widths = _action_group_widths();
  return *std::max_element(widths.begin(), widths.end()) + 2 * kActionPadding;
}

int App::_action_bar_height(int width) const {
  const std::vector<int> rows = flow_rows(_action_group_widths(), _action_gap(), width - 2 * kActionPadding);
  int row_height = 0;
  for (const ActionGroup& g : _action_groups) {
    for (const ActionControl& c : g.controls)
      row_height = std::max(row_height, ui.call({"winfo", "reqheight", c.path}).to_int());
  }
  return 2 * kActionPadding + (rows.back() + 1) * row_height + ui.call({"winfo", "reqheight", status}).to_int() + 4;
}

int App::_form_min_width() const {
  // The entries may shrink to this; the labels keep their width.
  constexpr int kEntryMin = 120;
  const int entry = ui.call({"winfo", "reqwidth", ".form.e_organ"}).to_int();
  return ui.call({"winfo", "reqwidth", ".form"}).to_int() - 2 * std::max(0, entry - kEntryMin) + 16;
}

int App::_warning_bar_padding() const {
  return ui.call({lbl_dane, "cget", "-pady"}).to_int() + ui.call({lbl_dane, "cget", "-borderwidth"}).to_int();
}

int App::_warning_bar_max_height() const {
  const int linespace = ui.call({"font", "metrics", ui.call({lbl_dane, "cget", "-font"}), "-linespace"}).to_int();
  return WARNING_BAR_VIEW_LINES * linespace + 2 * _warning_bar_padding();
}

void App::_schedule_warning_fit() {
  if (_warning_fit_pending) return;
  _warning_fit_pending = true;
  tk::after(0, [this] {
    _warning_fit_pending = false;
    _fit_warning_bar();
  });
}

void App::_fit_warning_bar() {
  const int height = ui.call({"winfo", "reqheight", lbl_dane}).to_int();
  const bool scrolls = height > _warning_bar_max_height();
  const std::string vsb = warn_box + ".vsb";
  if (!scrolls) {
    ui.call({warn_view, "coords", "bar", 0, 0});
    ui.call({warn_view, "configure", "-height", height, "-scrollregion", Obj::list({0, 0, 1, height})});
    ui.call({"pack", "configure", warn_view, "-pady", 0});
    ui.call({"pack", "forget", vsb});
    return;
  }
  // A scrolled view holds whole lines at every position: the label's padding stands outside it, in the
  // bar's own frame of the same colour, and its first line starts at 0, so that the view's top, which
  // the canvas keeps at a multiple of its scroll increment (one line), always falls between two lines.
  const int pad = _warning_bar_padding();
  const int linespace = ui.call({warn_view, "cget", "-yscrollincrement"}).to_int();
  ui.call({warn_view, "coords", "bar", 0, -pad});
  ui.call({warn_view, "configure", "-height", WARNING_BAR_VIEW_LINES * linespace, "-scrollregion",
           Obj::list({0, 0, 1, height - 2 * pad})});
  ui.call({"pack", "configure", warn_view, "-pady", pad});
  ui.call({"pack", vsb, "-side", "right", "-fill", "y", "-before", warn_view});
}

}  // namespace terravid::app
