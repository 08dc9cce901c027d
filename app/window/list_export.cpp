// The list exports. Not built yet: the buttons do nothing.
#include "app/window/app.hpp"

namespace terravid::app {

void App::export_list() {}

void App::export_list_csv() {}

}  // namespace terravid::app
