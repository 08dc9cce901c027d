// The parcel list's content, ticking, sorting, filtering and row highlight. Not built yet: the list stays
// empty and its events do nothing. Its widgets and styles are made with the main window.
#include "app/window/app.hpp"

namespace terravid::app {

void App::refresh_tree() {}

void App::sort_by(const std::string& /*col*/) {}

void App::toggle_all_visible() {}

void App::select_all(bool /*on*/) {}

void App::on_click(int /*x*/, int /*y*/) {}

void App::on_motion(int /*x*/, int /*y*/) {}

void App::on_leave() {}

}  // namespace terravid::app
