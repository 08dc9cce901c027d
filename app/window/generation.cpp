// The PDF and split requests. Not built yet: the buttons do nothing.
#include "app/window/app.hpp"

namespace terravid::app {

void App::generate(bool /*all_rows*/) {}

void App::generate_split(const std::string& /*mode*/) {}

}  // namespace terravid::app
