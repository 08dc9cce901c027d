// Compiles a pattern once, then runs it over each text and cuts the wanted group out by byte
// offsets; no match, a matching error and an unset group all give no value. The width must be
// defined before pcre2.h is included.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "terravid/base/regex.hpp"

#include <string>

#include <pcre2.h>

#include "terravid/base/error.hpp"
#include "terravid/base/text.hpp"

namespace terravid {

Regex::Regex(std::string_view pattern, bool caseless) : code_(nullptr, &pcre2_code_free_8) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // Text from a damaged file may hold invalid UTF-8: it simply does not match there.
  code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                            PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | (caseless ? PCRE2_CASELESS : 0u), &error,
                            &offset, nullptr));
  if (!code_) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    throw Error("Błędne wyrażenie regularne " + quoted(pattern) + ": " + reinterpret_cast<const char*>(message));
  }
}

std::optional<std::string_view> Regex::search(std::string_view text, int group) const {
  // Made anew for each call, so concurrent searches share only the compiled pattern, which
  // matching does not change.
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> match(
      pcre2_match_data_create_from_pattern(code_.get(), nullptr), &pcre2_match_data_free);
  if (!match) return std::nullopt;
  int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match.get(), nullptr);
  // Negative on no match or error, else the highest set group plus one: a(b)?(c)? on "ab" gives 2,
  // so group 2 ends here.
  if (rc <= group) return std::nullopt;
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
  const auto g = static_cast<std::size_t>(group);
  // A skipped group can precede a set one: (a)|(b) on "b" gives 3 with group 1 unset.
  if (ov[2 * g] == PCRE2_UNSET) return std::nullopt;
  return text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
}

}  // namespace terravid
