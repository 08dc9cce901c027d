#pragma once
// The natural sort order of parcel and unit numbers: digit runs compare by value, the rest as text.
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terravid::app {

// The value 0–9 of a Unicode decimal digit (general category Nd), or -1 for any other character.
int decimal_digit_value(char32_t c);

// A key of alternating pieces: text, number, text, …, beginning and ending with a text piece (possibly
// empty). Text pieces are lower-cased; a number is its decimal value in ASCII digits without leading
// zeros (empty for zero), so that a run of any length compares by value.
struct NaturalKey {
  std::vector<std::string> pieces;  // even index: text, odd index: number

  // Piece by piece from the first; texts by code points, numbers by value; a key that runs out first
  // is the smaller.
  std::strong_ordering operator<=>(const NaturalKey& other) const;
  bool operator==(const NaturalKey& other) const { return pieces == other.pieces; }
};

// The natural key of `s`; no value counts as the empty text.
NaturalKey natural_key(std::optional<std::string_view> s);

}  // namespace terravid::app
