// The live preview. Not built yet: the probe finds no rasteriser, so the pane shows its notice for the
// whole run and no preview is ever asked for.
#include "app/window/app.hpp"

namespace terravid::app {

void probe_preview(Program& program) {
  program.PREVIEW_OK = false;
  program.preview_notice = "(podgląd niedostępny — brak libterravid_raster.so)";
}

void App::_schedule_preview(std::optional<std::string> /*iid*/) {}

void App::_show_empty_preview() {}

}  // namespace terravid::app
