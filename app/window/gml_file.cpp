// Loading and detaching a register file, and the warning bar. Not built yet: the buttons do nothing.
#include "app/window/app.hpp"

namespace terravid::app {

void App::open_gml() {}

bool App::_load_gml(const std::filesystem::path& /*path*/) { return false; }

void App::clear_gml() {}

void App::_show_data_warnings() {}

}  // namespace terravid::app
