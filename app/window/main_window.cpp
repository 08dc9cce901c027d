// The widget tree of the main window, built once at start-up, top to bottom.
#include <string>
#include <vector>

#include "app/logic/texts.hpp"
#include "app/window/app.hpp"
#include "app/window/tooltip.hpp"

namespace terravid::app {

using tk::Obj;

namespace {

Obj font(const char* family, int size) { return Obj::list({family, size}); }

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
  ui.call({"pack", ".filebar.about", "-side", "right"});
  ui.call({"pack", ".filebar", "-fill", "x"});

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
void App::_build_warning_bar() {
  ui.call({"label", lbl_dane, "-text", "", "-anchor", "w", "-justify", "left", "-padx", 12, "-pady", 6,
           "-background", "#fdecea", "-foreground", "#b00020", "-font", font("Segoe UI", 9)});
  ui.bind_add(lbl_dane, "<Configure>", {"%w"}, [this](const tk::Args& a) {
    ui.call({lbl_dane, "configure", "-wraplength", warning_wraplength(a.integer(0))});
  });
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
  ui.call({"pack", ".selbar", "-fill", "x"});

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
  ui.call({"pack", ".panes", "-fill", "both", "-expand", 1, "-padx", 8, "-pady", 4});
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
  auto separator = [this](const char* path) {
    ui.call({"ttk::separator", path, "-orient", "vertical"});
    ui.call({"pack", path, "-side", "left", "-fill", "y", "-padx", 8});
  };
  ui.call({"ttk::frame", ".actions", "-padding", 8});
  _button(".actions.pdf_sel", "Generuj PDF (zaznaczone)", [this] { generate(false); });
  ui.call({"pack", ".actions.pdf_sel", "-side", "left"});
  _button(".actions.pdf_all", "Generuj PDF (wszystkie)", [this] { generate(true); });
  ui.call({"pack", ".actions.pdf_all", "-side", "left", "-padx", 6});
  separator(".actions.sep1");
  _button(".actions.split_jrg", "Split: 1 PDF / JRG", [this] { generate_split("jrg"); });
  ui.call({"pack", ".actions.split_jrg", "-side", "left"});
  _button(".actions.split_dz", "Split: 1 PDF / działkę", [this] { generate_split("dzialka"); });
  ui.call({"pack", ".actions.split_dz", "-side", "left", "-padx", 6});
  var_zip = tk::Var(ui, "::tv::zip");
  var_zip.set_bool(true);
  ui.call({"ttk::checkbutton", ".actions.zip", "-text", "spakuj do ZIP", "-variable", var_zip.name()});
  ui.call({"pack", ".actions.zip", "-side", "left"});
  separator(".actions.sep2");
  _button(".actions.xlsx", "Eksportuj listę (XLSX)", [this] { export_list(); });
  ui.call({"pack", ".actions.xlsx", "-side", "left"});
  _button(".actions.csv", "Eksportuj (CSV)", [this] { export_list_csv(); });
  ui.call({"pack", ".actions.csv", "-side", "left", "-padx", 6});
  separator(".actions.sep3");
  _button(".actions.updates", "Sprawdź aktualizacje", [this] { check_updates(); });
  ui.call({"pack", ".actions.updates", "-side", "left"});
  ui.call({"ttk::checkbutton", ".actions.autoupdate", "-text", "przy starcie", "-variable", var_autoupdate.name(),
           "-command", ui.callback([this] { _save_cfg(); })});
  ui.call({"pack", ".actions.autoupdate", "-side", "left", "-padx", Obj::list({4, 0})});
  ui.call({"ttk::label", status, "-text", "Gotowe."});
  ui.call({"pack", status, "-side", "right"});
  ui.call({"pack", ".actions", "-fill", "x"});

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

}  // namespace terravid::app
