// The data-licence document. Not built yet: the button does nothing.
#include "app/window/app.hpp"

namespace terravid::app {

void App::open_odt() {}

}  // namespace terravid::app
