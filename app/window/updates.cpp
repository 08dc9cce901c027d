// The update checks. Not built yet: the manual check does nothing and the silent check at start-up
// (scheduled 1500 ms after the window is built) makes no connection.
#include "app/window/app.hpp"

namespace terravid::app {

void App::check_updates() {}

void App::_maybe_autocheck_updates() {}

// The host of the update manifest's address; the updater names it.
std::string App::_update_host() const { return ""; }

}  // namespace terravid::app
