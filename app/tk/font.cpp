#include "app/tk/font.hpp"

#include <tk.h>

namespace terravid::tk {

FontMeasure::FontMeasure(const Interp& interp, const std::string& name) {
  Tk_Window main = Tk_MainWindow(interp.raw());
  if (main == nullptr) throw TclError("no main window");
  font_ = Tk_GetFont(interp.raw(), main, name.c_str());
  if (font_ == nullptr) throw TclError(text_of(Tcl_GetObjResult(interp.raw())));
  ascii_.fill(-1);
}

FontMeasure::~FontMeasure() {
  if (font_ != nullptr) Tk_FreeFont(font_);
}

// Tk measures a text character by character and adds their advances (no kerning, no shaping), so a
// text's width is the sum of its characters' widths; each character is measured once. Texts with NUL,
// characters beyond the Basic Multilingual Plane (whose Tcl form differs from UTF-8) or broken UTF-8 are
// measured whole.
int FontMeasure::width(std::string_view utf8) const {
  int sum = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t len = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : 0;
    bool whole = lead == 0 || len == 0 || i + len > utf8.size();
    for (std::size_t k = 1; !whole && k < len; ++k) whole = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80;
    if (whole) return whole_width(utf8);
    if (len == 1) {
      int& w = ascii_[lead];
      if (w < 0) w = Tk_TextWidth(font_, utf8.data() + i, 1);
      sum += w;
    } else {
      std::uint32_t key = 0;
      for (std::size_t k = 0; k < len; ++k) key = key << 8 | static_cast<unsigned char>(utf8[i + k]);
      auto [it, fresh] = chars_.try_emplace(key, 0);
      if (fresh) it->second = Tk_TextWidth(font_, utf8.data() + i, static_cast<int>(len));
      sum += it->second;
    }
    i += len;
  }
  return sum;
}

int FontMeasure::whole_width(std::string_view utf8) const {
  Obj text(utf8);
  int len = 0;
  const char* bytes = Tcl_GetStringFromObj(text.get(), &len);
  return Tk_TextWidth(font_, bytes, len);
}

}  // namespace terravid::tk
