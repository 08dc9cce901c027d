#pragma once
// How a failing test shows the export rows' cells: their text or number, not GoogleTest's dump of a
// std::variant with the full names of its types. Included before any test that compares cells.
#include <charconv>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include <gtest/gtest.h>

#include "terravid/base/text.hpp"
#include "terravid/exports/export_rows.hpp"

namespace terravid {

// A text in quotes with its letters as they are and quotes, backslashes and control characters escaped
// (a text that is not UTF-8 as GoogleTest shows bytes), an integer as its digits, and a floating-point
// number in its shortest exact form, always with a point or an exponent, so that the integer 1 and the
// number 1.0 look different.
inline void PrintTo(const Value& value, std::ostream* os) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    if (invalid_utf8_at(*text) != std::string_view::npos) {
      *os << ::testing::PrintToString(*text);
      return;
    }
    *os << '"';
    for (const char c : *text) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        *os << '\\' << c;
      } else if (c == '\n') {
        *os << "\\n";
      } else if (c == '\r') {
        *os << "\\r";
      } else if (c == '\t') {
        *os << "\\t";
      } else if (byte < 0x20 || byte == 0x7F) {
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02X", byte);
        *os << code;
      } else {
        *os << c;
      }
    }
    *os << '"';
  } else if (const auto* integer = std::get_if<long long>(&value)) {
    *os << *integer;
  } else {
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, std::get<double>(value)).ptr;
    const std::string_view digits(buf, static_cast<std::size_t>(end - buf));
    *os << digits;
    if (digits.find_first_of(".en") == std::string_view::npos) *os << ".0";
  }
}

}  // namespace terravid

// GoogleTest prints a std::variant itself, before it would look for a PrintTo; a cell is printed by the
// one above, also inside rows, vectors and pairs.
template <>
class testing::internal::UniversalPrinter<terravid::Value> {
 public:
  static void Print(const terravid::Value& value, std::ostream* os) { terravid::PrintTo(value, os); }
};
