// The action bar: its controls in groups, their flow onto rows, and the status line.
#include "app/window/action_bar.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/logic/bar_flow.hpp"
#include "app/logic/texts.hpp"
#include "app/tk/font.hpp"
#include "app/window/tooltip.hpp"
#include "app/window/widgets.hpp"
#include "terravid/base/text.hpp"

namespace terravid::app {

using tk::Obj;

namespace {

// The bar's padding, the blanks beside a separator, and the most rows its groups flow into.
constexpr int kPadding = 8;
constexpr int kSeparatorPad = 8;
constexpr int kRows = 4;

}  // namespace

ActionBar::ActionBar(const tk::Interp& ui, Callbacks callbacks) : ui(ui), callbacks(std::move(callbacks)) {}

std::string ActionBar::row_frame(int row) const { return bar + ".row" + std::to_string(row); }

void ActionBar::build(const std::string& path, const tk::Var& autoupdate, const std::string& update_host) {
  bar = path;
  status = bar + ".status";
  auto at = [this](const char* name) { return bar + name; };
  ui.call({"ttk::frame", bar, "-padding", kPadding});
  // The rows that the groups flow into, made before the controls so that these stand above them.
  for (int row = 0; row < kRows; ++row) ui.call({"ttk::frame", row_frame(row)});
  auto separator = [this](const std::string& path) { ui.call({"ttk::separator", path, "-orient", "vertical"}); };
  button(ui, at(".pdf_sel"), "Generuj PDF (zaznaczone)", [this] { callbacks.generate(false); });
  button(ui, at(".pdf_all"), "Generuj PDF (wszystkie)", [this] { callbacks.generate(true); });
  separator(at(".sep1"));
  button(ui, at(".split_jrg"), "Split: 1 PDF / JRG", [this] { callbacks.generate_split("jrg"); });
  button(ui, at(".split_dz"), "Split: 1 PDF / działkę", [this] { callbacks.generate_split("dzialka"); });
  var_zip = tk::Var(ui, "::tv::zip");
  var_zip.set_bool(true);
  ui.call({"ttk::checkbutton", at(".zip"), "-text", "spakuj do ZIP", "-variable", var_zip.name()});
  separator(at(".sep2"));
  button(ui, at(".xlsx"), "Eksportuj listę (XLSX)", [this] { callbacks.export_list(); });
  button(ui, at(".csv"), "Eksportuj (CSV)", [this] { callbacks.export_list_csv(); });
  separator(at(".sep3"));
  button(ui, at(".updates"), "Sprawdź aktualizacje", [this] { callbacks.check_updates(); });
  ui.call({"ttk::checkbutton", at(".autoupdate"), "-text", "przy starcie", "-variable", autoupdate.name(), "-command",
           ui.callback([this] { callbacks.auto_check_toggled(); })});
  groups = {
      {"", {{at(".pdf_sel"), 0, 0}, {at(".pdf_all"), 6, 6}}},
      {at(".sep1"), {{at(".split_jrg"), 0, 0}, {at(".split_dz"), 6, 6}, {at(".zip"), 0, 0}}},
      {at(".sep2"), {{at(".xlsx"), 0, 0}, {at(".csv"), 6, 6}}},
      {at(".sep3"), {{at(".updates"), 0, 0}, {at(".autoupdate"), 4, 0}}},
  };
  // The status line has a full-width line of its own under the controls.
  ui.call({"ttk::label", status, "-text", "Gotowe.", "-anchor", "w"});
  // The label's own borders and padding: what its width holds beyond its text.
  status_chrome = ui.call({"winfo", "reqwidth", status}).to_int() -
                  ui.call({"font", "measure", "TkDefaultFont", "Gotowe."}).to_int();
  // The line asks for no width of its own: its text is cut to the width it gets.
  ui.call({status, "configure", "-width", 1});
  ui.call({"pack", status, "-side", "bottom", "-fill", "x", "-pady", Obj::list({4, 0})});
  ui.bind_add(status, "<Configure>", {}, [this](const tk::Args&) { show_status(false); });
  flow(std::numeric_limits<int>::max());
  ui.bind_add(bar, "<Configure>", {"%w"}, [this](const tk::Args& a) { flow(a.integer(0)); });

  Tooltip::attach(ui, at(".pdf_sel"),
                  "Tworzy jeden PDF zawierający wszystkie ZAZNACZONE działki (pogrupowane wg JRG).");
  Tooltip::attach(ui, at(".pdf_all"), "Tworzy jeden PDF ze WSZYSTKIMI działkami z wczytanego pliku.");
  Tooltip::attach(ui, at(".split_jrg"),
                  "Tworzy osobny plik PDF dla każdej JRG (jednostki rejestrowej) — zaznaczone, a gdy nic nie "
                  "zaznaczono: wszystkie. Zapis do wybranego katalogu.");
  Tooltip::attach(ui, at(".split_dz"),
                  "Tworzy osobny plik PDF dla każdej działki — zaznaczone, a gdy nic nie zaznaczono: wszystkie. "
                  "Zapis do wybranego katalogu.");
  Tooltip::attach(ui, at(".zip"), "Po wygenerowaniu plików „Split\" spakuje je dodatkowo do jednego archiwum ZIP.");
  Tooltip::attach(ui, at(".csv"),
                  "Eksport do KOMPLETU plików CSV (działki, użytki, władający, JRG, metadane) — łączone kluczem "
                  "Identyfikator/JRG.");
  Tooltip::attach(ui, at(".updates"), update_check_tooltip(update_host));
  Tooltip::attach(ui, at(".autoupdate"),
                  "Sprawdzaj aktualizacje automatycznie po uruchomieniu programu. Okno pojawi się TYLKO gdy jest "
                  "nowsza wersja; brak internetu nic nie zgłasza. Pobierane jest wyłącznie „jaka jest najnowsza "
                  "wersja\" — Twoje dane nigdy nie opuszczają komputera.");
}

void ActionBar::set_status(const std::string& text) {
  // A status may name a file: one line, cut where it would not fit any screen, then to the line's width.
  status_text = quoted_head(text, STATUS_CHARS, 1);
  show_status(true);
}

void ActionBar::show_status(bool always) {
  // Before the line is laid out it has no width yet; its <Configure> shows the text again.
  const int width = ui.call({"winfo", "width", status}).to_int();
  const tk::FontMeasure font(ui, "TkDefaultFont");
  const std::string shown = width <= 1 ? status_text
                                       : cut_to_fit(status_text, width - status_chrome,
                                                    [&font](std::string_view s) { return font.width(s); });
  // A new width seldom changes what fits.
  if (!always && shown == status_shown) return;
  ui.call({status, "configure", "-text", shown});
  status_shown = shown;
}

bool ActionBar::zip() const { return var_zip.get_bool(); }

std::vector<int> ActionBar::group_widths() const {
  std::vector<int> widths;
  for (const Group& g : groups) {
    int w = 0;
    for (const Control& c : g.controls) w += ui.call({"winfo", "reqwidth", c.path}).to_int() + c.pad_left + c.pad_right;
    widths.push_back(w);
  }
  return widths;
}

int ActionBar::gap() const { return ui.call({"winfo", "reqwidth", groups[1].separator}).to_int() + 2 * kSeparatorPad; }

void ActionBar::flow(int width) {
  std::vector<int> new_rows = flow_rows(group_widths(), gap(), width - 2 * kPadding);
  if (new_rows == rows) return;
  rows = std::move(new_rows);
  // Every control is taken out and packed again in order: a control packed into a row would otherwise
  // come after those already there.
  for (int row = 0; row < kRows; ++row) ui.call({"pack", "forget", row_frame(row)});
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const Group& g = groups[i];
    const std::string row = row_frame(std::min(rows[i], kRows - 1));
    if (!g.separator.empty()) ui.call({"pack", "forget", g.separator});
    for (const Control& c : g.controls) ui.call({"pack", "forget", c.path});
    if (i > 0 && rows[i] == rows[i - 1]) {
      ui.call({"pack", g.separator, "-in", row, "-side", "left", "-fill", "y", "-padx", kSeparatorPad});
    }
    for (const Control& c : g.controls) {
      ui.call({"pack", c.path, "-in", row, "-side", "left", "-padx", Obj::list({c.pad_left, c.pad_right})});
    }
  }
  for (int row = 0; row <= std::min(rows.back(), kRows - 1); ++row) {
    ui.call({"pack", row_frame(row), "-side", "top", "-fill", "x"});
  }
}

int ActionBar::min_width() const {
  const std::vector<int> widths = group_widths();
  return *std::max_element(widths.begin(), widths.end()) + 2 * kPadding;
}

int ActionBar::height(int width) const {
  const std::vector<int> flowed = flow_rows(group_widths(), gap(), width - 2 * kPadding);
  int row_height = 0;
  for (const Group& g : groups) {
    for (const Control& c : g.controls)
      row_height = std::max(row_height, ui.call({"winfo", "reqheight", c.path}).to_int());
  }
  return 2 * kPadding + (flowed.back() + 1) * row_height + ui.call({"winfo", "reqheight", status}).to_int() + 4;
}

}  // namespace terravid::app
