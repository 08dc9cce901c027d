#pragma once
// The characters of a styled text, for the tests that check what it says and not how it is set.
#include <string>

#include "pdf_layout/rich_text.hpp"

namespace pdf_layout::testing {

// The characters of `t` run by run, line breaks as "\n".
inline std::string plain_text(const RichText& t) {
  std::string s;
  for (const Run& r : t.runs()) s += r.line_break ? std::string("\n") : r.text;
  return s;
}

}  // namespace pdf_layout::testing
