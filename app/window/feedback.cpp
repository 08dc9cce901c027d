// The feedback report dialog. Not built yet: the report button does nothing.
#include "app/window/app.hpp"

namespace terravid::app {

void App::save_feedback_report() {}

}  // namespace terravid::app
