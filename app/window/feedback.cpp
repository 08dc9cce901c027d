// The feedback report dialog. Not built yet: the report button does nothing.
#include "app/window/app.hpp"

namespace terravid::app {

void App::save_feedback_report() {}

bool App::_preview_feedback(const std::string& /*report*/) { return false; }

}  // namespace terravid::app
