#pragma once
// The render context that the window hands to the core, built from its header form.
#include <string_view>

#include "app/logic/app_config.hpp"
#include "render_official/render_context.hpp"

namespace terravid::app {

// A fresh context of the twelve keys that the window fills: the authority and address lines, the form's
// texts unchanged, the eIDAS box, and `lic_date` (the date of the last data-licence document) as both the
// extract's date and the licence date. `znak` and `tytul` are empty and `stopka` is left out, so the
// extract prints the standard title and the default footer.
RenderContext form_context(const HeaderForm& form, std::string_view lic_date);

}  // namespace terravid::app
