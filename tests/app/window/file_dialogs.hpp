#pragma once
// Tcl helpers for drivers that answer the window's file dialogs and message boxes as the user does
// (file_dialogs.tcl, which scripts/window-screens gives its states too).
#include <string>

#include "tests/test_files.hpp"

namespace terravid::test {

// The text of file_dialogs.tcl, to put before a driver.
inline std::string file_dialogs() { return slurp(TERRAVID_FILE_DIALOGS_TCL); }

}  // namespace terravid::test
