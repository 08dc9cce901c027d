#pragma once
// A compiled PCRE2 pattern over UTF-8 text, with Unicode classes (\d, \w) as the patterns expect: the
// one pattern matcher of the validations, the inspection tool and the window.
#include <memory>
#include <optional>
#include <string_view>

struct pcre2_real_code_8;

namespace terravid {

// A pattern compiled once; searching it is safe from several threads at once.
class Regex {
 public:
  // Compiles `pattern` (letter case ignored when `caseless`); throws Error when it does not compile.
  explicit Regex(std::string_view pattern, bool caseless = false);

  // Group `group` of the first match in `text` (a view into `text`), or no value.
  std::optional<std::string_view> search(std::string_view text, int group = 0) const;

 private:
  std::unique_ptr<pcre2_real_code_8, void (*)(pcre2_real_code_8*)> code_;
};

}  // namespace terravid
