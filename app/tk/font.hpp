#pragma once
// Text measurement in a named Tk font without a Tcl call per text, for measuring many cells at once.
#include <tk.h>

#include <string>
#include <string_view>

#include "app/tk/interp.hpp"

namespace terravid::tk {

class FontMeasure {
 public:
  // The font `name` ("TkDefaultFont"); throws TclError when Tk does not know it.
  FontMeasure(const Interp& interp, const std::string& name);
  ~FontMeasure();
  FontMeasure(const FontMeasure&) = delete;
  FontMeasure& operator=(const FontMeasure&) = delete;

  // The width of `utf8` in pixels, as "font measure" gives it.
  int width(std::string_view utf8) const;

 private:
  Tk_Font font_ = nullptr;
};

}  // namespace terravid::tk
