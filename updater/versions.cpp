#include "updater/versions.hpp"

#include <algorithm>
#include <limits>

#include "terravid/base/text.hpp"

namespace terravid::updater {

std::vector<std::uint64_t> parse_version(std::string_view s) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::uint64_t> out;
  std::string_view rest = strip(s);
  while (true) {
    std::size_t dot = rest.find('.');
    std::string_view part = rest.substr(0, dot);
    std::size_t digits = 0;
    std::uint64_t value = 0;
    while (digits < part.size() && part[digits] >= '0' && part[digits] <= '9') {
      std::uint64_t d = static_cast<std::uint64_t>(part[digits] - '0');
      value = value > (kMax - d) / 10 ? kMax : value * 10 + d;
      ++digits;
    }
    if (digits == 0) break;
    out.push_back(value);
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return out;
}

bool is_newer(std::string_view candidate, std::string_view current) {
  // Lexicographic order of the sequences is exactly the rule: first difference, else the longer one.
  return std::ranges::lexicographical_compare(parse_version(current), parse_version(candidate));
}

}  // namespace terravid::updater
