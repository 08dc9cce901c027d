// The header form "Dane do nagłówka wykazu" and the render context built from it.
#include <string>

#include "app/logic/form_context.hpp"
#include "app/window/app.hpp"
#include "app/window/tooltip.hpp"

namespace terravid::app {

using tk::Obj;

namespace {

const std::string kForm = ".form";

}  // namespace

void App::_build_header_form() {
  ui.call({"ttk::labelframe", kForm, "-text", "Dane do nagłówka wykazu", "-padding", 8});
  // On a screen narrower than the form the entries give up width, the labels keep theirs; on a wider one
  // the spare width goes to the empty last column, so the fields keep their size and place.
  ui.call({"grid", "columnconfigure", kForm, Obj::list({1, 3}), "-weight", 1});
  ui.call({"grid", "columnconfigure", kForm, 4, "-weight", 1000});
  for (std::size_t i = 0; i < HEADER_FIELDS.size(); ++i) {
    const HeaderField& f = HEADER_FIELDS[i];
    const int row = static_cast<int>(i / 2);
    const int col = static_cast<int>(i % 2) * 2;
    const std::string key(f.key);
    tk::Var var(ui, "::tv::form(" + key + ")");
    var.set("");
    vars.emplace(key, var);
    const std::string label = kForm + ".l_" + key;
    const std::string entry = kForm + ".e_" + key;
    ui.call({"ttk::label", label, "-text", f.label, "-width", 28});
    ui.call({"grid", label, "-row", row, "-column", col, "-sticky", "w", "-pady", 2});
    ui.call({"ttk::entry", entry, "-textvariable", var.name(), "-width", 44});
    ui.call({"grid", entry, "-row", row, "-column", col + 1, "-sticky", "w", "-padx", 4});
  }
  Tooltip::attach(ui, kForm + ".e_zrodlo",
                  "Organ udostępniający dane (PODGiK / Starosta) — wpisz w bierniku, np. „Starostę "
                  "Wierzbińskiego\". Trafia do adnotacji o pochodzeniu w PDF („…udostępnionego przez "
                  "{źródło}\"). Bez wymuszania odmiany — to tylko podpowiedź.");

  var_eidas = tk::Var(ui, "::tv::eidas");
  var_eidas.set_bool(false);
  const std::string eidas = kForm + ".eidas";
  ui.call({"ttk::checkbutton", eidas, "-text", "Dodaj klauzulę eIDAS (gdy realnie podpisujesz)", "-variable",
           var_eidas.name()});
  ui.call({"grid", eidas, "-row", 4, "-column", 0, "-columnspan", 2, "-sticky", "w", "-pady", 2});
  Tooltip::attach(ui, eidas,
                  "Dodaje do PDF klauzulę o kwalifikowanym podpisie elektronicznym (eIDAS). Zaznacz TYLKO jeśli "
                  "faktycznie podpisujesz dokument podpisem kwalifikowanym.");
}

HeaderForm App::_form() const {
  HeaderForm form;
  for (const HeaderField& f : HEADER_FIELDS) form.*f.text = vars.find(f.key)->second.get();
  form.eidas = var_eidas.get_bool();
  return form;
}

void App::_set_form(const HeaderForm& form) {
  for (const HeaderField& f : HEADER_FIELDS) vars.find(f.key)->second.set(form.*f.text);
  var_eidas.set_bool(form.eidas);
}

RenderContext App::_ctx() const { return form_context(_form(), lic_date); }

}  // namespace terravid::app
