/*
 * Splits a string into alternating text and number pieces and orders two such keys. natural_key
 * decodes the UTF-8, asks decimal_digit_value about each character and closes a piece whenever
 * digits start or stop. Odd positions therefore hold numbers in every key it builds, and
 * operator<=> relies on that parity to choose its comparison.
 */
#include "app/logic/natural_key.hpp"

#include <algorithm>
#include <array>

#include "terravid/base/text.hpp"

namespace terravid::app {

namespace {

// The digit zero of every run of ten Unicode decimal digits (Unicode 14).
constexpr std::array<char32_t, 66> kDigitZeros = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,   0xC66,
    0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,
    0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,
    0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0,
    0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x16A60,
    0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0,
};

}  // namespace

int decimal_digit_value(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c < 0x660) return -1;
  // The last zero at or below c; the runs do not overlap.
  auto it = std::upper_bound(kDigitZeros.begin(), kDigitZeros.end(), c);
  if (it == kDigitZeros.begin()) return -1;
  // For U+0665 the zero found is U+0660, giving 5; U+066A lies 10 above the same zero and is no
  // digit.
  const char32_t zero = *(it - 1);
  return c - zero < 10 ? static_cast<int>(c - zero) : -1;
}

std::strong_ordering NaturalKey::operator<=>(const NaturalKey& other) const {
  const std::size_t n = std::min(pieces.size(), other.pieces.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& a = pieces[i];
    const std::string& b = other.pieces[i];
    // Without leading zeros the longer number is the larger: "9" sorts before "10" by size alone,
    // and no conversion can overflow.
    if (i % 2 == 1 && a.size() != b.size()) return a.size() <=> b.size();
    // UTF-8 byte order is code-point order; equal-length ASCII digits compare by value.
    if (int c = a.compare(b); c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return pieces.size() <=> other.pieces.size();
}

NaturalKey natural_key(std::optional<std::string_view> s) {
  NaturalKey key;
  const std::u32string text = decode_utf8_lossy(s.value_or(std::string_view()));
  std::u32string piece;
  std::string number;
  bool in_number = false;
  auto close_text = [&] {
    key.pieces.push_back(to_lower(encode_utf8(piece)));
    piece.clear();
  };
  for (char32_t c : text) {
    const int d = decimal_digit_value(c);
    if (d >= 0) {
      // Closing the text even when empty keeps numbers at odd positions: "12a" becomes "", "12",
      // "a".
      if (!in_number) {
        close_text();
        in_number = true;
      }
      // Zeros are dropped only while the number is still empty, so "007" gives "7" but "100" keeps
      // its zeros.
      if (!(number.empty() && d == 0)) number.push_back(static_cast<char>('0' + d));
    } else {
      if (in_number) {
        key.pieces.push_back(number);
        number.clear();
        in_number = false;
      }
      piece.push_back(c);
    }
  }
  if (in_number) {
    key.pieces.push_back(number);
    number.clear();
  }
  // Runs after a final number too, so "12" ends with an empty text piece.
  close_text();
  return key;
}

}  // namespace terravid::app
