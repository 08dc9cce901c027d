#pragma once
// A compiled PCRE2 pattern over UTF-8 text with Unicode classes: \s, \d and \w are Unicode.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

namespace terravid::app {

class Pattern {
 public:
  // Compiles `pattern`; letter case is ignored when `caseless`. A pattern that does not compile is a
  // fault of the program: throws std::logic_error.
  explicit Pattern(std::string_view pattern, bool caseless = false);

  // The whole match and its groups of the first match in `text` (views into `text`; an unset group is
  // no value), or an empty vector when nothing matches.
  std::vector<std::optional<std::string_view>> search(std::string_view text) const;

 private:
  std::unique_ptr<pcre2_real_code_8, void (*)(pcre2_real_code_8*)> code_;
};

}  // namespace terravid::app
