#include "app/tk/font.hpp"

namespace terravid::tk {

FontMeasure::FontMeasure(const Interp& interp, const std::string& name) {
  Tk_Window main = Tk_MainWindow(interp.raw());
  if (main == nullptr) throw TclError("no main window");
  font_ = Tk_GetFont(interp.raw(), main, name.c_str());
  if (font_ == nullptr) throw TclError(text_of(Tcl_GetObjResult(interp.raw())));
}

FontMeasure::~FontMeasure() {
  if (font_ != nullptr) Tk_FreeFont(font_);
}

int FontMeasure::width(std::string_view utf8) const {
  // Tcl's own form differs from UTF-8 only for NUL and characters beyond the Basic Multilingual Plane.
  bool plain = true;
  for (char c : utf8) {
    if (c == '\0' || static_cast<unsigned char>(c) >= 0xF0) {
      plain = false;
      break;
    }
  }
  if (plain) return Tk_TextWidth(font_, utf8.data(), static_cast<int>(utf8.size()));
  Obj text(utf8);
  int len = 0;
  const char* bytes = Tcl_GetStringFromObj(text.get(), &len);
  return Tk_TextWidth(font_, bytes, len);
}

}  // namespace terravid::tk
