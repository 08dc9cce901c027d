#include "terravid/register/license.hpp"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

#include "terravid/base/file_head.hpp"
#include "terravid/base/text.hpp"

namespace terravid {

std::string find_license_code(std::u32string_view head) {
  static constexpr std::u32string_view kWords = U"Kod licencji";
  for (std::size_t at = head.find(kWords); at != std::u32string_view::npos; at = head.find(kWords, at + 1)) {
    std::size_t i = at + kWords.size();
    while (i < head.size() && is_space(head[i])) ++i;
    if (i >= head.size() || head[i] != U':') continue;
    ++i;
    while (i < head.size() && is_space(head[i])) ++i;
    std::size_t start = i;
    while (i < head.size() && !is_space(head[i])) ++i;
    if (i == start) continue;
    std::u32string_view code = head.substr(start, i - start);
    // The end of a header comment or the next tag is not part of the code.
    std::size_t cut = std::min(code.find(U"-->"), code.find(U'<'));
    if (cut != std::u32string_view::npos) code = code.substr(0, cut);
    return encode_utf8(code);
  }
  return {};
}

std::string read_license(const std::filesystem::path& path) {
  try {
    return find_license_code(read_text_head(path, 2000));
  } catch (...) {
    return {};
  }
}

}  // namespace terravid
