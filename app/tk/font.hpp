#pragma once
// Text measurement in a named Tk font without a Tcl call per text, for measuring many cells at once.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/tk/interp.hpp"

struct Tk_Font_;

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
  int whole_width(std::string_view utf8) const;

  Tk_Font_* font_ = nullptr;
  // Widths of the characters measured so far (-1: not yet), by their UTF-8 bytes.
  mutable std::array<int, 128> ascii_;
  mutable std::unordered_map<std::uint32_t, int> chars_;
};

}  // namespace terravid::tk
