#include "terravid/base/file_head.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "terravid/base/text.hpp"

namespace terravid {

std::u32string read_text_head(const std::filesystem::path& path, std::size_t chars) {
  std::error_code ec;
  if (path.empty() || std::filesystem::is_directory(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // A character takes at most 4 bytes; a few more let a CR LF at the limit be seen whole.
  std::string bytes(chars * 4 + 8, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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

}  // namespace terravid
