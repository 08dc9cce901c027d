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

namespace terravid::app {

using tk::Obj;

namespace {

Obj font(const char* family, int size) { return Obj::list({family, size}); }

// The action bar: its padding, the blanks beside a separator, and the most rows its groups flow into.
constexpr int kActionPadding = 8;
constexpr int kSeparatorPad = 8;
constexpr int kActionRows = 4;

std::string action_row(int row) { return ".actions.row" + std::to_string(row); }

// Tk's own scroll link between two widgets, as a command prefix.
Obj widget_command(const std::string& widget, const char* sub) { return Obj::list({widget, sub}); }

}  // namespace

void App::_button(const std::string& path, const std::string& text, std::function<void()> fn) {
  ui.call({"ttk::button", path, "-text", text, "-command", ui.callback(std::move(fn))});
}

void App::_build_ui() {
  _build_file_bar();
  _build_warning_bar();
  _build_header_form();
  _build_selection_bar();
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
  int width = std::max({req(".filebar", "reqwidth"), req(".selbar", "reqwidth"), _action_bar_min_width(),
                        _form_min_width()});
  const int height = req(".filebar", "reqheight") + _action_bar_height(width) + _warning_bar_max_height() +
                     req(btn_feedback, "reqheight") + req(".form", "reqheight") + req(".selbar", "reqheight") +
                     kPanesMin;
  ui.call({"wm", "minsize", ".", width, height});
}

void App::_build_file_bar() {
  ui.call({"ttk::frame", ".filebar", "-padding", 8});
  _button(".filebar.open_gml", "Wczytaj GML…", [this] { open_gml(); });
  ui.call({"pack", ".filebar.open_gml", "-side", "left"});
  _button(".filebar.open_odt", "Wczytaj licencję .odt…", [this] { open_odt(); });
  ui.call({"pack", ".filebar.open_odt", "-side", "left", "-padx", 6});
  _button(".filebar.clear_gml", "Odłącz GML", [this] { clear_gml(); });
  ui.call({"pack", ".filebar.clear_gml", "-side", "left"});
  ui.call({"ttk::label", lbl_file, "-text", "(brak pliku)"});
  ui.call({"pack", lbl_file, "-side", "left", "-padx", 10});
  _button(".filebar.about", "O programie", [this] { show_about(); });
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
           "-height", 1, "-yscrollincrement",
           ui.call({"font", "metrics", bar_font, "-linespace"}).to_int(), "-yscrollcommand",
           widget_command(warn_box + ".vsb", "set")});
  ui.call({"ttk::scrollbar", warn_box + ".vsb", "-orient", "vertical", "-command", widget_command(warn_view, "yview")});
  ui.call({"pack", warn_view, "-side", "left", "-fill", "both", "-expand", 1});
  ui.call({"label", lbl_dane, "-text", "", "-anchor", "w", "-justify", "left", "-padx", 12, "-pady", 6,
           "-background", "#fdecea", "-foreground", "#b00020", "-font", bar_font});
  ui.call({warn_view, "create", "window", 0, 0, "-anchor", "nw", "-window", lbl_dane, "-tags", "bar"});
  // The label is as wide as the bar's view; its height follows its wrapped text.
  ui.bind_add(warn_view, "<Configure>", {"%w"},
              [this](const tk::Args& a) { ui.call({warn_view, "itemconfigure", "bar", "-width", a.integer(0)}); });
  ui.bind_add(lbl_dane, "<Configure>", {"%w"}, [this](const tk::Args& a) {
    ui.call({lbl_dane, "configure", "-wraplength", warning_wraplength(a.integer(0))});
    _schedule_warning_fit();
  });
  for (const auto& [sequence, units] : {std::pair{"<Button-4>", -1}, std::pair{"<Button-5>", 1}}) {
    ui.bind_add(lbl_dane, sequence, {},
                [this, units](const tk::Args&) { ui.call({warn_view, "yview", "scroll", units, "units"}); });
  }
  ui.call({"button", btn_feedback, "-text", "📨  Zapisz raport zgłoszeniowy (dla autora)", "-command",
           ui.callback([this] { save_feedback_report(); }), "-background", "#fdecea", "-foreground", "#b00020",
           "-relief", "groove", "-cursor", "hand2"});
}

void App::_build_selection_bar() {
  ui.call({"ttk::frame", ".selbar", "-padding", Obj::list({8, 4})});
  _button(".selbar.all", "Zaznacz wszystkie", [this] { select_all(true); });
  ui.call({"pack", ".selbar.all", "-side", "left"});
  _button(".selbar.none", "Odznacz", [this] { select_all(false); });
  ui.call({"pack", ".selbar.none", "-side", "left", "-padx", 6});
  ui.call({"ttk::label", ".selbar.filter_label", "-text", "Filtr:"});
  ui.call({"pack", ".selbar.filter_label", "-side", "left", "-padx", Obj::list({16, 2})});
  var_filter = tk::Var(ui, "::tv::filter");
  var_filter.set("");
  ui.call({"ttk::entry", ".selbar.filter", "-textvariable", var_filter.name(), "-width", 24});
  ui.call({"pack", ".selbar.filter", "-side", "left"});
  ui.bind_add(".selbar.filter", "<KeyRelease>", {}, [this](const tk::Args&) { refresh_tree(); });
  ui.call({"ttk::label", lbl_count, "-text", ""});
  ui.call({"pack", lbl_count, "-side", "right"});

  Tooltip::attach(ui, ".selbar.all", "Zaznacza wszystkie działki widoczne na liście (z uwzględnieniem filtra).");
  Tooltip::attach(ui, ".selbar.none", "Odznacza wszystkie widoczne działki.");
  Tooltip::attach(ui, ".selbar.filter",
                  "Wpisz fragment (nr działki, obręb, JRG, użytek, władający), aby zawęzić listę. Działa z "
                  "przyciskiem „Zaznacz wszystkie\".");
}

void App::_build_panes() {
  ui.call({"ttk::panedwindow", ".panes", "-orient", "horizontal"});
  ui.call({"ttk::frame", ".panes.list"});
  _build_list_pane(".panes.list");
  ui.call({".panes", "add", ".panes.list", "-weight", 3});
  ui.call({"ttk::notebook", right_nb});
  _build_preview_tab();
  _build_map_tab();
  ui.call({".panes", "add", right_nb, "-weight", 2});
}

// The parcel list's columns, headings, styles, row tags and events; its content comes with each rebuild.
void App::_build_list_pane(const std::string& parent) {
  cols = {"sel", "nr", "obreb", "jrg", "uzytki", "pow", "wlad"};
  heads = {{"sel", "☐  zazn."},   {"nr", "Nr działki"}, {"obreb", "Obręb"},        {"jrg", "JRG"},
           {"uzytki", "Użytki"}, {"pow", "Pow. [ha]"}, {"wlad", "Władający"}};
  std::vector<Obj> col_ids(cols.begin(), cols.end());
  const std::string vsb = parent + ".vsb";
  const std::string hsb = parent + ".hsb";
  ui.call({"ttk::treeview", tree, "-columns", Obj::list(col_ids), "-show", "headings", "-selectmode", "none"});
  ui.call({"ttk::scrollbar", vsb, "-orient", "vertical", "-command", widget_command(tree, "yview")});
  ui.call({"ttk::scrollbar", hsb, "-orient", "horizontal", "-command", widget_command(tree, "xview")});
  ui.call({tree, "configure", "-yscrollcommand", widget_command(vsb, "set"), "-xscrollcommand",
           widget_command(hsb, "set")});
  ui.call({"pack", vsb, "-side", "right", "-fill", "y"});
  ui.call({"pack", hsb, "-side", "bottom", "-fill", "x"});
  ui.call({"pack", tree, "-side", "left", "-fill", "both", "-expand", 1});

  for (const std::string& c : cols) {
    std::function<void()> command;
    if (c == "sel") {
      command = [this] { toggle_all_visible(); };
    } else {
      command = [this, c] { sort_by(c); };
    }
    ui.call({tree, "heading", c, "-text", heads[c], "-command", ui.callback(command)});
    ui.call({tree, "column", c, "-width", 90, "-anchor", "w", "-stretch", 0});
  }
  ui.call({tree, "column", "sel", "-anchor", "center"});
  ui.call({tree, "column", "pow", "-anchor", "e"});

  const int linespace = ui.call({"font", "metrics", _cellfont, "-linespace"}).to_int();
  ui.call({"ttk::style", "configure", "Treeview", "-rowheight", tree_row_height(linespace), "-borderwidth", 0,
           "-relief", "flat"});
  ui.call({"ttk::style", "configure", "Treeview.Heading", "-font", _headfont, "-relief", "flat", "-padding",
           Obj::list({4, 4})});
  const std::pair<const char*, const char*> tags[] = {
      {"selrow", "#CDEFCD"}, {"warn", "#FFF2CC"}, {"even", "#FFFFFF"}, {"odd", "#EEF3F8"}, {"hover", "#9EC9FF"}};
  for (const auto& [tag, colour] : tags) ui.call({tree, "tag", "configure", tag, "-background", colour});

  ui.bind_add(tree, "<Button-1>", {"%x", "%y"}, [this](const tk::Args& a) { on_click(a.integer(0), a.integer(1)); });
  ui.bind_add(tree, "<Motion>", {"%x", "%y"}, [this](const tk::Args& a) { on_motion(a.integer(0), a.integer(1)); });
  ui.bind_add(tree, "<Leave>", {}, [this](const tk::Args&) { on_leave(); });
  Tooltip::attach(ui, tree,
                  "Kliknij kwadrat w pierwszej kolumnie, aby zaznaczyć/odznaczyć działkę. Kliknij nagłówek "
                  "„☐ zazn.\" aby zaznaczyć/odznaczyć wszystkie widoczne. Kliknij inny nagłówek, aby sortować. "
                  "Zaznaczone wiersze są zielone.");
}

void App::_build_preview_tab() {
  const std::string page = right_nb + ".preview";
  const std::string vsb = page + ".vsb";
  ui.call({"ttk::frame", page});
  ui.call({"canvas", pv_canvas, "-background", "#9AA0A6", "-highlightthickness", 0});
  ui.call({"ttk::scrollbar", vsb, "-orient", "vertical", "-command", widget_command(pv_canvas, "yview")});
  ui.call({pv_canvas, "configure", "-yscrollcommand", widget_command(vsb, "set")});
  ui.call({"pack", vsb, "-side", "right", "-fill", "y"});
  ui.call({"pack", pv_canvas, "-side", "left", "-fill", "both", "-expand", 1});
  _bind_preview_scroll();
  ui.call({right_nb, "add", page, "-text", "Podgląd PDF"});
  if (!prog.PREVIEW_OK) {
    ui.call({pv_canvas, "create", "text", 12, 12, "-text", prog.preview_notice, "-anchor", "nw", "-fill", "#fff"});
  }
}

void App::_build_map_tab() {
  const std::string b_mapwin = map_bar + ".window";
  const std::string lbl_map = map_bar + ".label";
  ui.call({"ttk::frame", tab_map});
  ui.call({"ttk::frame", map_bar});
  ui.call({"pack", map_bar, "-side", "top", "-fill", "x"});
  ui.call({"canvas", map_canvas, "-background", "#FFFFFF", "-highlightthickness", 0});
  _add_map_controls(map_bar, map_canvas);
  _button(b_mapwin, "⧉ Osobne okno", [this] { open_map_window(); });
  ui.call({"pack", b_mapwin, "-side", "right", "-padx", 4, "-pady", 2});
  ui.call({"ttk::label", lbl_map, "-text", "podgląd orientacyjny", "-foreground", "#666", "-font",
           font("Segoe UI", 8), "-anchor", "w"});
  ui.call({"pack", lbl_map, "-side", "left", "-fill", "x", "-expand", 1, "-padx", 6});
  ui.call({"pack", map_canvas, "-fill", "both", "-expand", 1});
  _bind_map_nav(map_canvas);
  ui.call({right_nb, "add", tab_map, "-text", "Mapa"});

  Tooltip::attach(ui, b_mapwin, "Otwiera mapę w osobnym, skalowalnym oknie — lista i mapa widoczne naraz.");
  Tooltip::attach(ui, lbl_map,
                  "Mapa rysowana z geometrii zapisanej w pliku GML. Służy do orientacji w położeniu działek — "
                  "NIE jest materiałem kartograficznym i nie nadaje się do pomiarów. Rozbicie użytków bierzemy "
                  "z danych, nie z geometrii.");
  Tooltip::attach(ui, map_canvas,
                  "Kółko myszy = powiększanie, przeciąganie = przesuwanie, dwuklik = dopasuj widok. Klik na "
                  "działce zaznacza ją na liście.");
}

void App::_build_action_bar() {
  ui.call({"ttk::frame", ".actions", "-padding", 8});
  // The rows that the groups flow into, made before the controls so that these stand above them.
  for (int row = 0; row < kActionRows; ++row) ui.call({"ttk::frame", action_row(row)});
  auto separator = [this](const char* path) { ui.call({"ttk::separator", path, "-orient", "vertical"}); };
  _button(".actions.pdf_sel", "Generuj PDF (zaznaczone)", [this] { generate(false); });
  _button(".actions.pdf_all", "Generuj PDF (wszystkie)", [this] { generate(true); });
  separator(".actions.sep1");
  _button(".actions.split_jrg", "Split: 1 PDF / JRG", [this] { generate_split("jrg"); });
  _button(".actions.split_dz", "Split: 1 PDF / działkę", [this] { generate_split("dzialka"); });
  var_zip = tk::Var(ui, "::tv::zip");
  var_zip.set_bool(true);
  ui.call({"ttk::checkbutton", ".actions.zip", "-text", "spakuj do ZIP", "-variable", var_zip.name()});
  separator(".actions.sep2");
  _button(".actions.xlsx", "Eksportuj listę (XLSX)", [this] { export_list(); });
  _button(".actions.csv", "Eksportuj (CSV)", [this] { export_list_csv(); });
  separator(".actions.sep3");
  _button(".actions.updates", "Sprawdź aktualizacje", [this] { check_updates(); });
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
  Tooltip::attach(ui, ".actions.zip",
                  "Po wygenerowaniu plików „Split\" spakuje je dodatkowo do jednego archiwum ZIP.");
  Tooltip::attach(ui, ".actions.csv",
                  "Eksport do KOMPLETU plików CSV (działki, użytki, władający, JRG, metadane) — łączone kluczem "
                  "Identyfikator/JRG.");
  Tooltip::attach(ui, ".actions.updates", update_check_tooltip(_update_host()));
  Tooltip::attach(ui, ".actions.autoupdate",
                  "Sprawdzaj aktualizacje automatycznie po uruchomieniu programu. Okno pojawi się TYLKO gdy jest "
                  "nowsza wersja; brak internetu nic nie zgłasza. Pobierane jest wyłącznie „jaka jest najnowsza "
                  "wersja\" — Twoje dane nigdy nie opuszczają komputera.");
}

std::vector<int> App::_action_group_widths() const {
  std::vector<int> widths;
  for (const ActionGroup& g : _action_groups) {
    int w = 0;
    for (const ActionControl& c : g.controls) w += ui.call({"winfo", "reqwidth", c.path}).to_int() + c.pad_left + c.pad_right;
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
    for (const ActionControl& c : g.controls) row_height = std::max(row_height, ui.call({"winfo", "reqheight", c.path}).to_int());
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
  const int whole = _warning_bar_max_height();
  const bool scrolls = height > whole;
  // A scrolled view ends after the padding above the first line, so that no line of it shows cut.
  const int view = scrolls ? whole - _warning_bar_padding() : height;
  ui.call({warn_view, "configure", "-height", view, "-scrollregion", Obj::list({0, 0, 1, height})});
  const std::string vsb = warn_box + ".vsb";
  if (scrolls) {
    ui.call({"pack", vsb, "-side", "right", "-fill", "y", "-before", warn_view});
  } else {
    ui.call({"pack", "forget", vsb});
  }
}

}  // namespace terravid::app
