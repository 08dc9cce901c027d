#include "updater/versions.hpp"

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using terravid::updater::is_newer;
using terravid::updater::parse_version;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(Versions, ParsedNumbersDecideWhichIsNewer) {
  struct Case {
    std::string_view candidate;
    std::string_view current;
    std::vector<std::uint64_t> parsed;  // parse_version(candidate)
    bool newer;                         // is_newer(candidate, current)
  };
  const Case cases[] = {
      {"1.7.0", "1.7.0", {1, 7, 0}, false},
      {" 1.2.0.0\t", "1.2.0", {1, 2, 0, 0}, true},  // zero parts are not trimmed
      {"1.2.0", "1.2.0.0", {1, 2, 0}, false},
      {"1.10", "1.9", {1, 10}, true},  // numbers, not text order
      {"2", "1.99.99", {2}, true},
      {"1.07", "1.7", {1, 7}, false},  // leading zeros do not count
      {"1.7", "1.07", {1, 7}, false},
      {"1.2rc3.4", "1.2.3", {1, 2, 4}, true},  // only the leading digits of a part count
      {"1.x.3", "1", {1}, false},              // parts stop at the first without digits
      {"1..2", "1.0", {1}, false},
      {"1.2.", "1.2", {1, 2}, false},
      {"v1.8.0", "1.7.0", {}, false},
      {"1.7.0", "v1.8.0", {1, 7, 0}, true},  // anything with a number is newer than nothing
      {"0", "", {0}, true},
      {"", "", {}, false},
      {"1.6.9", "1.7.0", {1, 6, 9}, false},
      {"99999999999999999999.1", "18446744073709551615", {kMax, 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.candidate << "\" against \"" << c.current << "\"");
    EXPECT_EQ(parse_version(c.candidate), c.parsed);
    EXPECT_EQ(is_newer(c.candidate, c.current), c.newer);
  }
}

}  // namespace
