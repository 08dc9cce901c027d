#pragma once
// The desktop program's entry.

namespace terravid::app {

// Starts the desktop program and runs its event loop; the process ends when the main window is closed.
// A start that fails before the loop prints its reason on the error stream, shows it in a message box
// when Tk is up, and gives 1.
int run_desktop(int argc, char** argv);

}  // namespace terravid::app
