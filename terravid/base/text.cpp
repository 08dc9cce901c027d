#include "terravid/base/text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

namespace terravid {

namespace {

// Decodes one code point at `i`; on a valid sequence returns its length and sets `cp`, on an invalid one
// returns the length of the maximal invalid subpart (at least 1), sets `cp` to U+FFFD and `bad` to true.
std::size_t decode_one(std::string_view s, std::size_t i, char32_t& cp, bool& bad) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c0 = b(i);
  bad = false;
  if (c0 < 0x80) {
    cp = c0;
    return 1;
  }
  bad = true;
  int len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    len = 2;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    len = 3;
    if (c0 == 0xE0) lo = 0xA0;
    if (c0 == 0xED) hi = 0x9F;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    len = 4;
    if (c0 == 0xF0) lo = 0x90;
    if (c0 == 0xF4) hi = 0x8F;
  } else {
    cp = 0xFFFD;
    return 1;
  }
  char32_t v = c0 & (0xFF >> (len + 1));
  for (int k = 1; k < len; ++k) {
    if (i + k >= s.size()) {
      cp = 0xFFFD;
      return k;
    }
    unsigned char ck = b(i + k);
    unsigned char l = (k == 1) ? lo : 0x80, h = (k == 1) ? hi : 0xBF;
    if (ck < l || ck > h) {
      cp = 0xFFFD;
      return k;
    }
    v = (v << 6) | (ck & 0x3F);
  }
  cp = v;
  bad = false;
  return len;
}

std::size_t decode_one(std::string_view s, std::size_t i, char32_t& cp) {
  bool bad;
  return decode_one(s, i, cp, bad);
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

char32_t lower_cp(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x100 && c <= 0x137) return c | 1;
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return c | 1;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

char32_t upper_cp(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
  if (c == 0xB5) return 0x39C;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c == 0x131) return 'I';
  if (c == 0x17F) return 'S';
  if (c >= 0x100 && c <= 0x137) return c & ~char32_t{1};
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c : c - 1;
  if (c >= 0x14A && c <= 0x177) return c & ~char32_t{1};
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c : c - 1;
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3C9) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

}  // namespace

bool is_control_or_format(char32_t c) {
  if (c < 0xA0) return c < 0x20 || c >= 0x7F;  // Cc: C0, DEL and C1
  // Cf, and Zl and Zp (U+2028, U+2029), as ranges in order.
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},     {0x6DD, 0x6DD},     {0x70F, 0x70F},
      {0x890, 0x891},     {0x8E2, 0x8E2},     {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
      {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  const auto* it = std::upper_bound(std::begin(kRanges), std::end(kRanges), c,
                                    [](char32_t v, const auto& r) { return v < r.first; });
  return it != std::begin(kRanges) && c <= std::prev(it)->second;
}

std::u32string decode_utf8_lossy(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    i += decode_one(bytes, i, cp);
    out.push_back(cp);
  }
  return out;
}

std::size_t invalid_utf8_at(std::string_view s) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time: most of a register export is ASCII.
    if (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if ((w & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    bool bad;
    std::size_t len = decode_one(s, i, cp, bad);
    if (bad) return i;
    i += len;
  }
  return std::string_view::npos;
}

namespace {

// Appends `s` from `at` (an invalid position) on with every maximal invalid subpart replaced.
void append_replacing(std::string& out, std::string_view s, std::size_t at) {
  for (std::size_t i = at; i < s.size();) {
    std::size_t valid_to = invalid_utf8_at(s.substr(i));
    if (valid_to == std::string_view::npos) {
      out.append(s.substr(i));
      return;
    }
    out.append(s.substr(i, valid_to));
    i += valid_to;
    char32_t cp;
    i += decode_one(s, i, cp);
    out.append(kReplacement);
  }
}

}  // namespace

std::string to_valid_utf8(std::string_view s) {
  std::size_t at = invalid_utf8_at(s);
  if (at == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  out.append(s.substr(0, at));
  append_replacing(out, s, at);
  return out;
}

bool make_valid_utf8(std::string& s) {
  std::size_t at = invalid_utf8_at(s);
  if (at == std::string::npos) return false;
  std::string out;
  out.reserve(s.size() + 8);
  out.append(s, 0, at);
  append_replacing(out, s, at);
  s = std::move(out);
  return true;
}

std::string describe_invalid_utf8(std::string_view s, std::size_t at) {
  char32_t cp;
  std::size_t len = decode_one(s, at, cp);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes;
  for (std::size_t k = 0; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[at + k]);
    if (k) bytes += ' ';
    bytes += "0x";
    bytes += kHex[b >> 4];
    bytes += kHex[b & 15];
  }
  std::string_view before = s.substr(0, at);
  std::string out = (len == 1 ? "bajt " : "bajty ") + bytes + " jako znak " + std::to_string(cp_len(before) + 1);
  if (before.empty()) return out;
  // The last few characters before the fault show where it is; they are valid by definition.
  constexpr std::size_t kContext = 20;
  std::size_t start = before.size();
  for (std::size_t chars = 0; start > 0 && chars < kContext; ++chars) {
    do --start;
    while (start > 0 && (static_cast<unsigned char>(before[start]) & 0xC0) == 0x80);
  }
  return out + ", po " + quoted((start > 0 ? "…" : "") + std::string(before.substr(start)));
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

namespace {

std::string_view strip_decoding(std::string_view s) {
  std::size_t begin = s.size(), end = 0;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    std::size_t n = decode_one(s, i, cp);
    if (!is_space(cp)) {
      if (begin == s.size()) begin = i;
      end = i + n;
    }
    i += n;
  }
  return begin == s.size() ? std::string_view{} : s.substr(begin, end - begin);
}

bool ascii_at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]) < 0x80; }

}  // namespace

std::string_view strip(std::string_view s) {
  // ASCII at both ends is settled byte by byte; only a letter beyond ASCII there needs decoding.
  std::size_t b = 0, e = s.size();
  while (b < e && ascii_at(s, b) && is_space(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && ascii_at(s, e - 1) && is_space(static_cast<unsigned char>(s[e - 1]))) --e;
  if (b < e && (!ascii_at(s, b) || !ascii_at(s, e - 1))) return strip_decoding(s);
  return s.substr(b, e - b);
}

std::vector<std::string_view> split_ws(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    std::size_t n = static_cast<unsigned char>(s[i]) < 0x80 ? (cp = s[i], 1) : decode_one(s, i, cp);
    if (cp < 0x80 ? (cp == 0x20 || (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F)) : is_space(cp)) {
      if (start != std::string_view::npos) out.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += n;
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

namespace {

// `s` with every decoded letter passed through `map` (which appends it to the output); bytes that are not
// UTF-8 are kept as they are.
template <class Map>
std::string map_letters(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      map(out, c);
      ++i;
      continue;
    }
    char32_t cp;
    std::size_t n = decode_one(s, i, cp);
    if (cp == 0xFFFD && n < 3) {
      out.append(s.substr(i, n));
    } else {
      map(out, cp);
    }
    i += n;
  }
  return out;
}

}  // namespace

std::string to_lower(std::string_view s) {
  return map_letters(s, [](std::string& out, char32_t c) { append_utf8(out, lower_cp(c)); });
}

std::string to_upper(std::string_view s) {
  return map_letters(s, [](std::string& out, char32_t c) {
    if (c == 0xDF) {
      out.append("SS");
    } else {
      append_utf8(out, upper_cp(c));
    }
  });
}

bool iequals(std::string_view a, std::string_view b) {
  // to_lower keeps the byte length of every text (each mapped letter keeps its UTF-8 length and bytes
  // that are not UTF-8 stay as they are), so texts of different lengths never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (ca >= 0x80 || cb >= 0x80) return to_lower(a) == to_lower(b);
    if (lower_cp(ca) != lower_cp(cb)) return false;
  }
  return true;
}

std::string first_code_points(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < s.size() && count < n; ++count) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(s.substr(0, i));
}

std::string escaped(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    bool bad;
    const std::size_t len = decode_one(s, i, cp, bad);
    if (!bad && cp == '\n') {
      shown += "\\n";
    } else if (!bad && cp == '\r') {
      shown += "\\r";
    } else if (!bad && cp == '\t') {
      shown += "\\t";
    } else if (bad || cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      for (std::size_t k = i; k < i + len; ++k) {
        const auto b = static_cast<unsigned char>(s[k]);
        shown += "\\x";
        shown += kHex[b >> 4];
        shown += kHex[b & 15];
      }
    } else {
      shown.append(s.substr(i, len));
    }
    i += len;
  }
  return shown;
}

std::string quoted(std::string_view s) { return "„" + escaped(s) + "\""; }

std::string quoted_head(std::string_view s, std::size_t n) {
  // n + 1 characters come from at most this many bytes: a longer text is cut in any case.
  const std::string valid = to_valid_utf8(s.substr(0, std::min(s.size(), 4 * (n + 1))));
  std::string head = first_code_points(valid, n);
  if (head.size() < valid.size()) head += "…";
  return head;
}

std::string quoted_head(std::string_view s, std::size_t n, std::size_t lines) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < s.size(); ++end) {
    if (s[end] == '\n' && ++seen == lines) break;
  }
  std::string head = quoted_head(s.substr(0, end), n);
  if (end < s.size() && !head.ends_with("…")) head += "…";
  return head;
}

std::size_t cp_len(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    i += decode_one(s, i, cp);
    ++n;
  }
  return n;
}

std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out.append(sep);
    out.append(items[i]);
  }
  return out;
}

std::string join_nonempty(std::initializer_list<std::optional<std::string_view>> parts, std::string_view sep) {
  std::string out;
  bool first = true;
  for (const auto& p : parts) {
    if (!p || p->empty()) continue;
    if (!first) out.append(sep);
    out.append(*p);
    first = false;
  }
  return out;
}

long count_line_feeds(std::string_view s) {
  // Eight bytes at a time: a byte of x is zero where the text has a line feed, the high bit of each
  // byte of `zero` is set exactly for the zero bytes of x, and the multiplication adds those bits up.
  constexpr std::uint64_t kLf = 0x0A0A0A0A0A0A0A0Aull, kLow = 0x7F7F7F7F7F7F7F7Full;
  long lines = 0;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    const std::uint64_t x = w ^ kLf;
    const std::uint64_t zero = ~(((x & kLow) + kLow) | x | kLow);
    lines += static_cast<long>(((zero >> 7) * 0x0101010101010101ull) >> 56);
  }
  for (; i < s.size(); ++i) lines += s[i] == '\n';
  return lines;
}

namespace {

// The characters XML 1.0 allows: tab, line feed, carriage return and all but the other controls and the
// two non-characters U+FFFE and U+FFFF.
bool allowed_in_xml(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  return c != 0xFFFE && c != 0xFFFF;
}

// The entity that stands for `c` where XML markup would read it, or null.
const char* entity_of(char32_t c, XmlUse use) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return use == XmlUse::attribute ? "&quot;" : nullptr;
    // A reader turns these into a blank in an attribute value and CR LF into LF anywhere: as
    // character references they come back as written.
    case '\t':
      return use == XmlUse::attribute ? "&#9;" : nullptr;
    case '\n':
      return use == XmlUse::attribute ? "&#10;" : nullptr;
    case '\r':
      return "&#13;";
    default:
      return nullptr;
  }
}

}  // namespace

std::string xml_escaped(std::string_view s, XmlUse use) {
  std::string out;
  out.reserve(s.size());
  if (use == XmlUse::attribute) {
    for (char c : s) {
      if (const char* e = entity_of(static_cast<unsigned char>(c), use)) {
        out += e;
      } else {
        out += c;
      }
    }
    return out;
  }
  for (char32_t c : decode_utf8_lossy(s)) {
    if (!allowed_in_xml(c)) continue;
    if (const char* e = entity_of(c, use)) {
      out += e;
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

}  // namespace terravid
