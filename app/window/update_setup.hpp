#pragma once
// What the update flow needs before the window exists.

namespace terravid::app {

// Sets up the HTTPS library of the update check and download, once for the whole run; called at start,
// before any thread of the program. False when it could not be set up (every request then fails).
bool set_up_updates();

}  // namespace terravid::app
