#pragma once
// The single source of the application version, in the form x.y.z (major.minor.patch). The window, the
// command line, the PDF layout and the build read it from here and keep no copy of their own.
//
// Raising it: corrections of errors and texts raise the patch number; new features that keep everything
// working raise the minor number and reset the patch; a change that breaks compatibility raises the major
// number and resets the other two.
#include <string_view>

namespace terravid {

inline constexpr std::string_view APP_VERSION = "1.7.0";

}  // namespace terravid
