#pragma once
// Conversions between the texts of a register export and the values of the register model.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "terravid/register/model.hpp"
#include "terravid/base/xml.hpp"

namespace terravid {

struct ParcelIdParts {
  Text je;
  Text obreb;
  Text arkusz;
  Text nr;
  bool operator==(const ParcelIdParts&) const = default;
};

// Splits a parcel identifier (area.precinct[.ARsheet].number) into its segments.
ParcelIdParts split_iddzialki(const std::optional<std::string_view>& idd);

// An area text in square metres ("," read as "."; a unit containing "ha" multiplies by 10000);
// no value when the text is not a finite number.
Area to_m2(const std::optional<std::string_view>& val, const std::optional<std::string_view>& uom);

// The points of every pos and posList element of the subtree, in document order. Throws
// CoordinateError when a coordinate is not a number (NaN included).
Outline poslist(Node el);
// Appends the points of `n` when it is a pos or posList element (poslist for one node).
void add_points(Node n, Outline& pts);

// Hectares with four decimals ("1.2345"), or "—" for no value; an area beyond kMaxRealArea in the short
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
