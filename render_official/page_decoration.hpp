#pragma once
// The running header and footer of every page of the extract.
#include <functional>
#include <optional>
#include <string>

#include "pdf_layout/document.hpp"

namespace terravid {

// The context texts the decoration prints (RenderContext keys `znak`, `licencja`, `stopka`).
struct PageTexts {
  std::string znak;                   // case mark, read once when the rendering starts; empty: none
  std::string licencja;               // data-licence number; empty: none
  std::optional<std::string> stopka;  // footer text; absent: ROBOCZY; empty: none
};

// The page callback of one rendering: in the document font `font`, the case mark top left and the
// licence number top right (9 pt, black, baseline 12 mm below the top edge, 18 mm from the sides),
// the footer text bottom left and "terravid v" + APP_VERSION bottom right (6.5 pt, grey #808080,
// baseline 8 mm above the bottom edge). Texts print as one plain line each, unchanged.
std::function<void(pdf_layout::PageCanvas&)> make_on_page(std::string font, PageTexts texts);

}  // namespace terravid
