#pragma once
// Message boxes over the main window.
#include <string>

#include "app/tk/interp.hpp"

namespace terravid::app {

// Shows a box with `icon` (info, warning, error, question) and the buttons of `type` (ok, yesno,
// okcancel); gives the button pressed.
std::string message_box(const tk::Interp& ui, const char* icon, const char* type, const std::string& title,
                        const std::string& text);

// A warning with one "OK".
inline void warn(const tk::Interp& ui, const std::string& title, const std::string& text) {
  message_box(ui, "warning", "ok", title, text);
}

// A yes/no question with `icon`; true on "yes".
inline bool ask_yes_no(const tk::Interp& ui, const std::string& title, const std::string& text,
                       const char* icon = "question") {
  return message_box(ui, icon, "yesno", title, text) == "yes";
}

}  // namespace terravid::app
