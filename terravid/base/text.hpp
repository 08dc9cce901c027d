#pragma once
// UTF-8 text helpers: lossy decoding, Unicode white space, lower case, code-point length.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terravid {

// True for the Unicode white-space characters: tab to carriage return, the separators 0x1C-0x1F, the
// space, NEL, the no-break and typographic spaces, the line and paragraph separators.
// Inline so that the PDF layout component can test for blanks without linking the core.
inline bool is_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
  if (c < 0x85) return false;
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// True for the characters of the Unicode (15.0) categories Cc, Cf, Zl and Zp: the controls, the
// format characters (soft hyphen, zero-width characters, direction marks, embeddings, overrides and
// isolates, the byte-order mark, tags, ...), and the line and paragraph separators. None of them shows
// as itself, and some reorder what follows them on screen.
bool is_control_or_format(char32_t c);

// Decodes UTF-8; every maximal invalid subsequence becomes one U+FFFD.
std::u32string decode_utf8_lossy(std::string_view bytes);

// Where `s` stops being UTF-8: the offset of the first byte that begins no valid sequence (an
// overlong form, a surrogate, a code point beyond U+10FFFF, a stray or missing continuation byte);
// npos when all of `s` is valid.
std::size_t invalid_utf8_at(std::string_view s);

// `s` as valid UTF-8: each maximal invalid subpart (the longest start of a valid sequence that stops
// short, or else one byte) becomes one U+FFFD, so "FF FE C3 28" gives three U+FFFD and "(". Every text
// read from a document goes through this once; valid text comes back unchanged.
std::string to_valid_utf8(std::string_view s);
// The same in place; true when anything was replaced.
bool make_valid_utf8(std::string& s);

// The Polish description of the fault at `at` (from invalid_utf8_at) for messages that refuse the text:
// "bajt 0xFF jako znak 6, po „WA1W/"".
std::string describe_invalid_utf8(std::string_view s, std::size_t at);

// Appends the UTF-8 form of `c` to `out`.
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view text);

// `s` without Unicode white space at both ends (a view into `s`).
std::string_view strip(std::string_view s);

// `s` split at runs of Unicode white space, empty pieces dropped.
std::vector<std::string_view> split_ws(std::string_view s);

// Lower case of `s` for ASCII and the Latin, Greek and Cyrillic letters.
std::string to_lower(std::string_view s);

// Upper case of `s` for ASCII and the Latin, Greek and Cyrillic letters that to_lower covers.
std::string to_upper(std::string_view s);

// True when `a` and `b` are equal once both are lower-cased; no allocation for ASCII texts.
bool iequals(std::string_view a, std::string_view b);

// Hash for unordered containers of std::string that are searched with a string_view (no copy made).
struct StringViewHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// What an escaped text becomes in an XML document.
enum class XmlUse {
  // An attribute value between double quotes: "&", "<", ">", the quote, tab, LF and CR escaped, every
  // other byte kept.
  attribute,
  // Character data: "&", "<", ">" and CR escaped, the characters that XML 1.0 forbids dropped, and
  // whatever is not UTF-8 made U+FFFD.
  text,
};

// `s` escaped for XML as `use` needs it.
std::string xml_escaped(std::string_view s, XmlUse use);

// Number of line feeds ("\n" bytes) in `s`.
long count_line_feeds(std::string_view s);

// Number of code points in a UTF-8 text.
std::size_t cp_len(std::string_view s);

// The first `n` code points of `s` (a byte that continues a sequence goes with the one before it).
std::string first_code_points(std::string_view s, std::size_t n);

// `s` as a message shows a text from outside the program (a path, an argument, a value of a file): each
// control character as an escape ("\n", "\r", "\t", else "\x1b"; a C1 control as its two bytes,
// "\xc2\x9b") and each byte of broken UTF-8 as "\xNN", so that the text stays on its line and nothing
// of it reaches a terminal as a command. Every other character, Polish letters included, stays as it
// is, and so does a text already escaped.
std::string escaped(std::string_view s);

// `s` escaped, in Polish quotes closed by a plain ASCII quote: „s".
std::string quoted(std::string_view s);
// The same for a std::string, so that the call never means std::quoted, which argument-dependent lookup
// also finds for one.
inline std::string quoted(const std::string& s) { return quoted(std::string_view(s)); }

// `s` as a message quotes it: its first `n` characters as valid UTF-8, then "…" when it has more.
std::string quoted_head(std::string_view s, std::size_t n);

// The same for a text that may hold line breaks: at most `n` characters and `lines` lines, then "…"
// when it has more.
std::string quoted_head(std::string_view s, std::size_t n, std::size_t lines);

// The texts in order, joined with `sep`.
std::string join(const std::vector<std::string>& items, std::string_view sep);

// The given, non-empty texts in order, joined with `sep`; empty when none is left.
std::string join_nonempty(std::initializer_list<std::optional<std::string_view>> parts, std::string_view sep);

}  // namespace terravid
