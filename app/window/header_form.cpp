// The header form "Dane do nagłówka wykazu": its grid of labelled entries and the eIDAS box.
#include "app/window/header_form.hpp"

#include <algorithm>
#include <string>

#include "app/window/tooltip.hpp"

namespace terravid::app {

using tk::Obj;

HeaderFormView::HeaderFormView(const tk::Interp& ui) : ui(ui) {}

void HeaderFormView::build(const std::string& path) {
  frame = path;
  ui.call({"ttk::labelframe", frame, "-text", "Dane do nagłówka wykazu", "-padding", 8});
  // On a screen narrower than the form the entries give up width, the labels keep theirs; on a wider one
  // the spare width goes to the empty last column, so the fields keep their size and place.
  ui.call({"grid", "columnconfigure", frame, Obj::list({1, 3}), "-weight", 1});
  ui.call({"grid", "columnconfigure", frame, 4, "-weight", 1000});
  // A label keeps its column's width and wraps onto a second line where its text is longer, so that the
  // whole of it shows (the example of the accusative case included).
  constexpr int kLabelChars = 28;
  const int label_px = kLabelChars * ui.call({"font", "measure", "TkDefaultFont", "0"}).to_int();
  for (std::size_t i = 0; i < HEADER_FIELDS.size(); ++i) {
    const HeaderField& f = HEADER_FIELDS[i];
    const int row = static_cast<int>(i / 2);
    const int col = static_cast<int>(i % 2) * 2;
    const std::string key(f.key);
    tk::Var var(ui, "::tv::form(" + key + ")");
    var.set("");
    vars.emplace(key, var);
    const std::string label = frame + ".l_" + key;
    const std::string entry = frame + ".e_" + key;
    ui.call({"ttk::label", label, "-text", f.label, "-width", kLabelChars, "-wraplength", label_px});
    ui.call({"grid", label, "-row", row, "-column", col, "-sticky", "w", "-pady", 2});
    ui.call({"ttk::entry", entry, "-textvariable", var.name(), "-width", 44});
    ui.call({"grid", entry, "-row", row, "-column", col + 1, "-sticky", "w", "-padx", 4});
  }
  Tooltip::attach(ui, frame + ".e_zrodlo",
                  "Organ udostępniający dane (PODGiK / Starosta) — wpisz w bierniku, np. „Starostę "
                  "Wierzbińskiego\". Trafia do adnotacji o pochodzeniu w PDF („…udostępnionego przez "
                  "{źródło}\"). Bez wymuszania odmiany — to tylko podpowiedź.");

  var_eidas = tk::Var(ui, "::tv::eidas");
  var_eidas.set_bool(false);
  const std::string eidas = frame + ".eidas";
  ui.call({"ttk::checkbutton", eidas, "-text", "Dodaj klauzulę eIDAS (gdy realnie podpisujesz)", "-variable",
           var_eidas.name()});
  ui.call({"grid", eidas, "-row", 4, "-column", 0, "-columnspan", 2, "-sticky", "w", "-pady", 2});
  Tooltip::attach(ui, eidas,
                  "Dodaje do PDF klauzulę o kwalifikowanym podpisie elektronicznym (eIDAS). Zaznacz TYLKO jeśli "
                  "faktycznie podpisujesz dokument podpisem kwalifikowanym.");
}

HeaderForm HeaderFormView::values() const {
  HeaderForm form;
  for (const HeaderField& f : HEADER_FIELDS) form.*f.text = vars.find(f.key)->second.get();
  form.eidas = var_eidas.get_bool();
  return form;
}

void HeaderFormView::set_values(const HeaderForm& form) {
  for (const HeaderField& f : HEADER_FIELDS) vars.find(f.key)->second.set(form.*f.text);
  var_eidas.set_bool(form.eidas);
}

void HeaderFormView::write_changed(const HeaderForm& form) {
  const HeaderForm now = values();
  for (const HeaderField& f : HEADER_FIELDS) {
    if (form.*f.text != now.*f.text) vars.find(f.key)->second.set(form.*f.text);
  }
}

void HeaderFormView::fill_if_empty(std::string HeaderForm::*field, const std::string& text) {
  const tk::Var& var = var_of(field);
  if (!text.empty() && var.get().empty()) var.set(text);
}

const tk::Var& HeaderFormView::var_of(std::string HeaderForm::*field) const {
  const auto f = std::find_if(HEADER_FIELDS.begin(), HEADER_FIELDS.end(),
                              [field](const HeaderField& h) { return h.text == field; });
  return vars.find(f->key)->second;
}

int HeaderFormView::min_width() const {
  // The entries may shrink to this; the labels keep their width.
  constexpr int kEntryMin = 120;
  const int entry = ui.call({"winfo", "reqwidth", frame + ".e_organ"}).to_int();
  return ui.call({"winfo", "reqwidth", frame}).to_int() - 2 * std::max(0, entry - kEntryMin) + 16;
}

}  // namespace terravid::app
