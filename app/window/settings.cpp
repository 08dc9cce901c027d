// The settings file: read once at start-up, written whole at the moments that ask for it.
#include "app/window/app.hpp"

namespace terravid::app {

void App::_load_cfg() {
  AppConfig cfg;
  cfg.form = form.values();
  cfg.auto_update_check = var_autoupdate.get_bool();
  cfg.update_skip_version = updates.skip_version();
  load_config(prog.CONFIG, cfg);
  form.set_values(cfg.form);
  var_autoupdate.set_bool(cfg.auto_update_check);
  updates.set_skip_version(cfg.update_skip_version);
}

void App::_save_cfg() {
  try {
    AppConfig cfg;
    cfg.form = form.values();
    cfg.auto_update_check = var_autoupdate.get_bool();
    cfg.update_skip_version = updates.skip_version();
    save_config(prog.CONFIG, cfg);
  } catch (...) {
    // Settings fail silently; the operation that asked for the write goes on.
  }
}

}  // namespace terravid::app
