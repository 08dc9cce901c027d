#include "terravid/base/regex.hpp"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "terravid/base/error.hpp"

namespace terravid {
namespace {

TEST(Regex, SearchGivesTheGroupOfTheFirstMatchOrNothing) {
  struct Case {
    std::string_view pattern;
    bool caseless;
    std::string_view text;
    int group;
    std::optional<std::string_view> want;
  };
  const Case kCases[] = {
      {R"(nr\s+(\S+))", false, "Licencja nr 12/2024 z dnia", 1, "12/2024"},
      {R"(nr\s+(\S+))", false, "Licencja nr 12/2024 z dnia", 0, "nr 12/2024"},
      {R"(nr\s+(\S+))", false, "Licencja NR 12/2024", 1, std::nullopt},
      {R"(nr\s+(\S+))", true, "Licencja NR 12/2024", 1, "12/2024"},
      {R"((EGIB[_\-][\d.]+\.XSD))", true, "schemat egib_1.9.xsd", 1, "egib_1.9.xsd"},
      {R"(a(x)?b)", false, "ab", 1, std::nullopt},  // a group that took no part
      {R"(a(x)?b)", false, "ab", 2, std::nullopt},  // a group the pattern does not have
      // Unicode classes: Polish letters are word characters, and so are other scripts' digits.
      {R"(\w+)", false, "— źdźbło —", 0, "źdźbło"},
      {R"(^\d+$)", false, "١٢٣", 0, "١٢٣"},
      // Invalid UTF-8 does not match itself but leaves the rest of the text searchable.
      {R"(\w)", false, "\xff\xfe ą", 0, "ą"},
      {R"(.)", false, "\xff", 0, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + std::string(c.text));
    EXPECT_EQ(Regex(c.pattern, c.caseless).search(c.text, c.group), c.want);
  }
}

TEST(Regex, APatternThatDoesNotCompileFailsInPolishNamingIt) {
  try {
    Regex bad("a(b");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Błędne wyrażenie regularne „a(b\": ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace terravid
