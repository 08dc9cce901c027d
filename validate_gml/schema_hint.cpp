#include "validate_gml/schema_hint.hpp"

#include "terravid/base/file_head.hpp"
#include "terravid/base/regex.hpp"
#include "terravid/base/text.hpp"

namespace terravid {

namespace {

constexpr std::size_t kHeadChars = 4000;

std::string read_head(const std::filesystem::path& path) { return encode_utf8(read_text_head(path, kHeadChars)); }

std::optional<std::string> find_schema_hint(std::string_view head) {
  static constexpr std::string_view kKey = "schemaLocation=\"";
  for (std::size_t at = head.find(kKey); at != std::string_view::npos; at = head.find(kKey, at + 1)) {
    std::size_t start = at + kKey.size();
    std::size_t end = head.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;  // no later value can close either
    if (end == start) continue;                              // an empty value is no match here
    auto pieces = split_ws(head.substr(start, end - start));
    if (pieces.empty()) return std::nullopt;
    return std::string(pieces.back());
  }
  return std::nullopt;
}

// The first EGiB schema file name ("EGIB_1.11.XSD", any case, kept as written).
std::optional<std::string> find_egib_schema(std::string_view head) {
  static const Regex kEgib(R"((EGIB[_\-][\d.]+\.XSD))", true);
  auto m = kEgib.search(head, 1);
  if (!m) return std::nullopt;
  return std::string(*m);
}

}  // namespace

std::optional<std::string> schema_hint(const std::filesystem::path& path) {
  try {
    return find_schema_hint(read_head(path));
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> egib_schema_name(const std::filesystem::path& path) {
  try {
    return find_egib_schema(read_head(path));
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> report_schema_name(const std::filesystem::path& path) {
  try {
    std::string head = read_head(path);
    if (auto name = find_egib_schema(head)) return name;
    auto location = find_schema_hint(head);
    if (!location) return std::nullopt;
    // A local path could name the user; the report keeps the file name alone.
    std::size_t slash = location->find_last_of("/\\");
    std::string file = slash == std::string::npos ? *location : location->substr(slash + 1);
    if (file.empty()) return std::nullopt;
    return file;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace terravid
