#pragma once
// Conversions between the texts of a register export and the values of the register model.
#include <optional>
#include <string>
#include <string_view>

#include "terravid/model/model.hpp"
#include "terravid/xml/xml.hpp"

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

}  // namespace terravid
