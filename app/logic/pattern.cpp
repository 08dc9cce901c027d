// Wraps PCRE2: the constructor compiles once, and search runs the compiled code with match data of
// its own for each call. The code unit width must be defined before pcre2.h is included, since it
// selects the 8-bit functions behind the unsuffixed names.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "app/logic/pattern.hpp"

#include <pcre2.h>

#include <stdexcept>
#include <string>

namespace terravid::app {

Pattern::Pattern(std::string_view pattern, bool caseless) : code_(nullptr, &pcre2_code_free_8) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // Text decoded with replacement characters is valid UTF-8; the flag only keeps a stray byte from
  // failing the whole match.
  const uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | (caseless ? PCRE2_CASELESS : 0u);
  code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error, &offset,
                            nullptr));
  if (!code_) throw std::logic_error("pattern does not compile: " + std::string(pattern));
}

std::vector<std::optional<std::string_view>> Pattern::search(std::string_view text) const {
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> match(
      pcre2_match_data_create_from_pattern(code_.get(), nullptr), &pcre2_match_data_free);
  if (!match) return {};
  const int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                             match.get(), nullptr);
  // A failed match and a matching error both come back negative and look the same to the caller.
  if (rc <= 0) return {};
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
  const uint32_t groups = pcre2_get_ovector_count(match.get());
  std::vector<std::optional<std::string_view>> out;
  // Runs over all groups of the pattern, not just `rc`, so the result's size is fixed per pattern:
  // (a)|(b) on "a" gives three entries, the last without a value.
  for (uint32_t g = 0; g < groups; ++g) {
    if (ov[2 * g] == PCRE2_UNSET) {
      out.emplace_back();
    } else {
      out.emplace_back(text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
    }
  }
  return out;
}

}  // namespace terravid::app
