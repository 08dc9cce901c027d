/*
 * Turns references into UTF-8 in one pass from left to right, copying the text between them
 * unchanged. html_unescaped finds each "&" and marks off the digits or the name after it;
 * numeric_reference and named_reference turn these into a code point. Replaced text is not read
 * again, so "&amp;lt;" gives "&lt;" and not "<".
 */
#include "terravid/xml/html_references.hpp"

#include <array>
#include <optional>
#include <utility>

#include <libxml/HTMLparser.h>

#include "terravid/base/text.hpp"

namespace terravid {

namespace {

// Code points of the references &#128; to &#159;, read as Windows-1252 the way HTML reads them.
constexpr std::array<char32_t, 32> kC1 = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178,
};

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_name_char(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Expects only digits that are valid in `base`. For example, "128" in base 10 makes 0x80, which
// picks the first entry of kC1, 0x20AC, the euro sign.
char32_t numeric_reference(std::string_view digits, int base) {
  unsigned long value = 0;
  for (char c : digits) {
    const int d = is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * base + d;
    // Leaving at once keeps a long run of digits from overflowing: value is at most 0x10FFFF
    // before each multiplication.
    if (value > 0x10FFFF) return 0xFFFD;
  }
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F) return kC1[value - 0x80];
  return static_cast<char32_t>(value);
}

// The character of a named reference (without "&" and ";"), or none.
std::optional<char32_t> named_reference(std::string_view name) {
  static constexpr std::pair<std::string_view, char32_t> kXml[] = {
      {"lt", U'<'}, {"gt", U'>'}, {"amp", U'&'}, {"quot", U'"'}, {"apos", U'\''}};
  for (const auto& [n, c] : kXml) {
    if (name == n) return c;
  }
  // The lookup needs a zero-terminated string, which a view need not be.
  const std::string key(name);
  if (const htmlEntityDesc* e = htmlEntityLookup(reinterpret_cast<const xmlChar*>(key.c_str()))) return e->value;
  return std::nullopt;
}

}  // namespace

std::string html_unescaped(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t amp = s.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(s.substr(i, amp - i));
    std::size_t j = amp + 1;
    if (j < s.size() && s[j] == '#') {
      ++j;
      int base = 10;
      if (j < s.size() && (s[j] == 'x' || s[j] == 'X')) {
        base = 16;
        ++j;
      }
      const std::size_t start = j;
      while (j < s.size() && (base == 16 ? is_hex_digit(s[j]) : is_ascii_digit(s[j]))) ++j;
      if (j > start) {
        append_utf8(out, numeric_reference(s.substr(start, j - start), base));
        if (j < s.size() && s[j] == ';') ++j;
        i = j;
        continue;
      }
    } else {
      while (j < s.size() && j - amp <= 32 && is_name_char(s[j])) ++j;
      // A name needs its ";", unlike a number, so "&lt 5" stays as written. The loop above takes
      // at most 32 characters, so a longer name is no reference.
      if (j > amp + 1 && j < s.size() && s[j] == ';') {
        if (auto c = named_reference(s.substr(amp + 1, j - amp - 1))) {
          append_utf8(out, *c);
          i = j + 1;
          continue;
        }
      }
    }
    // Only the "&" is copied and the search goes on right after it, so "&&lt;" still gives "&<".
    out.push_back('&');
    i = amp + 1;
  }
  if (i < s.size()) out.append(s.substr(i));
  return out;
}

}  // namespace terravid
