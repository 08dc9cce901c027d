/*
 * Finds the license code near the start of a file and gives it as UTF-8. A bounded head is read
 * and decoded to code points with its line ends unified, then searched for the label, a colon and
 * the code. Failures end in the same empty string as a file without a code, so callers cannot tell
 * the two apart.
 */
#include "terravid/license.hpp"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

#include "terravid/text.hpp"

namespace terravid {

std::u32string read_text_head(const std::filesystem::path& path, std::size_t chars) {
  std::error_code ec;
  if (path.empty() || std::filesystem::is_directory(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // A character takes at most 4 bytes; a few more let a CR LF at the limit be seen whole.
  std::string bytes(chars * 4 + 8, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer would otherwise leave zero bytes at the end of the text.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  std::u32string decoded = decode_utf8_lossy(bytes);
  std::u32string out;
  out.reserve(std::min(chars, decoded.size()));
  for (std::size_t i = 0; i < decoded.size() && out.size() < chars; ++i) {
    char32_t c = decoded[i];
    if (c == U'\r') {
      if (i + 1 < decoded.size() && decoded[i + 1] == U'\n') ++i;
      c = U'\n';
    }
    out.push_back(c);
  }
  return out;
}

std::string find_license_code(std::u32string_view head) {
  static constexpr std::u32string_view kWords = U"Kod licencji";
  // A label without a colon or a code does not end the search; it goes on one character further.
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
