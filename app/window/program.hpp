#pragma once
// The values of a start of the desktop program, fixed before the window exists.
#include <filesystem>
#include <memory>
#include <string>

#include "app/logic/rasterizer.hpp"

namespace terravid::app {

struct Program {
  bool PREVIEW_OK = false;                     // the preview probe found the rasteriser and its image bridge
  std::string preview_notice;                  // what the preview pane shows for the whole run when PREVIEW_OK is false
  std::shared_ptr<const RasterPlugin> raster;  // the loaded rasteriser when PREVIEW_OK
  std::string APP_VERSION;
  std::string APP_LICENSE;       // the about text
  std::filesystem::path CONFIG;  // config.json beside the program
};

// The program-wide values of a start: the preview probe, the version, the about text and the settings
// file's path.
Program program_values();

// Probes the optional preview rasteriser in the program's own folder once; fills PREVIEW_OK, the
// notice and the plugin.
void probe_preview(Program& program);

}  // namespace terravid::app
