#pragma once
// Texts of the register model's values that need no XML reader: hectares and land-use symbols and
// descriptions, shared by the reader, the extract, its layout, the exports and the window.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "terravid/model/model.hpp"

namespace terravid {

// Hectares with four decimals ("1.2345"), or "—" for no value; an area beyond MAX_REAL_AREA in the short
// form of format_fixed_bounded.
std::string ha(Area m2);

// (sym, base) of a land-use class: the code (OFU, else OZU) followed by the soil class, and the code
// alone; when OFU and OZU both stand and differ, "OFU-OZU" followed by the class ("Br-RV").
std::pair<std::string, std::string> uzytek_symbol(const std::optional<std::string_view>& ofu,
                                                  const std::optional<std::string_view>& ozu,
                                                  const std::optional<std::string_view>& ozk);

// Description of a land-use code, or empty text.
std::string uzytek_opis(const std::optional<std::string_view>& base);

}  // namespace terravid
