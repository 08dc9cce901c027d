// The update checks. Not built yet: the manual check does nothing and the silent check at start-up
// (scheduled 1500 ms after the window is built) makes no connection.
#include "app/logic/texts.hpp"
#include "app/window/app.hpp"
#include "updater/manifest.hpp"

namespace terravid::app {

void App::check_updates() {}

void App::_maybe_autocheck_updates() {}

std::string App::_update_host() const { return url_host(updater::MANIFEST_URL()); }

}  // namespace terravid::app
