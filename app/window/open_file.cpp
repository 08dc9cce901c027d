// Opening a file or folder with the system's default application.
#include "app/logic/start_program.hpp"
#include "app/window/app.hpp"

namespace terravid::app {

// This system has no shell open action of its own: the path goes straight to xdg-open.
void App::_open_file(const std::string& path) { start_program({"xdg-open", path}); }

}  // namespace terravid::app
