// The parcel maps. Built so far: the map controls of a bar. Not built yet: drawing, navigation and the
// separate windows, whose operations do nothing.
#include "app/window/app.hpp"
#include "app/window/tooltip.hpp"

namespace terravid::app {

void App::_add_map_controls(const std::string& bar, const std::string& canvas) {
  const std::string zoom_in = bar + ".zoom_in";
  const std::string zoom_out = bar + ".zoom_out";
  const std::string fit = bar + ".fit";
  ui.call({"ttk::button", zoom_in, "-text", "＋", "-width", 3, "-command",
           ui.callback([this, canvas] { _map_zoom_step(canvas, 1.25); })});
  ui.call({"pack", zoom_in, "-side", "left", "-padx", tk::Obj::list({4, 0}), "-pady", 2});
  ui.call({"ttk::button", zoom_out, "-text", "－", "-width", 3, "-command",
           ui.callback([this, canvas] { _map_zoom_step(canvas, 0.8); })});
  ui.call({"pack", zoom_out, "-side", "left", "-padx", 2, "-pady", 2});
  ui.call({"ttk::button", fit, "-text", "Dopasuj", "-command", ui.callback([this, canvas] { _map_fit(canvas); })});
  ui.call({"pack", fit, "-side", "left", "-padx", 4, "-pady", 2});
  Tooltip::attach(ui, fit, "Wraca do widoku całości (wszystkie działki w oknie). To samo robi dwuklik na mapie.");
}

void App::_bind_map_nav(const std::string& /*canvas*/) {}

void App::_map_zoom_step(const std::string& /*canvas*/, double /*factor*/) {}

void App::_map_fit(const std::string& /*canvas*/) {}

void App::_redraw_maps() {}

void App::open_map_window() {}

}  // namespace terravid::app
