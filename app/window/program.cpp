/*
 * Collects the values fixed at start-up, with the rasteriser looked for beside the running
 * executable rather than in the working directory.
 */
#include "app/window/program.hpp"

#include <system_error>
#include <utility>

#include "app/logic/app_config.hpp"
#include "app/logic/texts.hpp"
#include "version/version.hpp"

namespace terravid::app {

namespace fs = std::filesystem;

Program program_values() {
  Program p;
  probe_preview(p);
  p.APP_VERSION = std::string(terravid::APP_VERSION);
  p.APP_LICENSE = about_text(p.APP_VERSION);
  p.CONFIG = config_path();
  return p;
}

void probe_preview(Program& program) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read there is no folder to search, so the probe is built with a null
  // plugin.
  RasterProbe probe = ec ? RasterProbe{nullptr, RASTER_PLUGIN_FILE} : probe_rasterizer(exe.parent_path());
  program.PREVIEW_OK = probe.available();
  program.preview_notice = probe.notice();
  program.raster = std::move(probe.plugin);
}

}  // namespace terravid::app
