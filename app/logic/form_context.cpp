/*
 * Copies the header form into a new render context: organ and adres are combined into the
 * authority lines by the context's own helper, and the one licence date fills both date members.
 */
#include "app/logic/form_context.hpp"

#include <string>

namespace terravid::app {

RenderContext form_context(const HeaderForm& form, std::string_view lic_date) {
  RenderContext ctx;
  ctx.organ_lines = RenderContext::organ_lines_from(form.organ, form.adres);
  ctx.woj = form.woj;
  ctx.powiat = form.powiat;
  ctx.znak.clear();
  ctx.data = std::string(lic_date);
  ctx.sporzadzil = form.sporzadzil;
  ctx.stanowisko = form.stanowisko;
  ctx.eidas = form.eidas;
  ctx.licencja = form.licencja;
  ctx.licencja_data = std::string(lic_date);
  ctx.zrodlo = form.zrodlo;
  ctx.tytul.clear();
  return ctx;
}

}  // namespace terravid::app
