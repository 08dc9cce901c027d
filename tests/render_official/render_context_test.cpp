/*
 * Checks how a RenderContext splits the authority and its address into lines, which texts stand in
 * for unset fields, and how the date is chosen and printed. The date test fixes the time zone
 * first, so that the expected clock time doesn't depend on the machine.
 */
#include "render_official/render_context.hpp"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace terravid {
namespace {

using Lines = std::vector<std::string>;

TEST(RenderContextOrganLines, KeepsTheAuthorityLineAndTheNonBlankAddressPiecesUntrimmed) {
  struct Case {
    const char* organ;
    const char* adres;
    Lines want;
  };
  // The address splits at both | and newline and blank pieces drop out, so "a||\n|b|" leaves a and
  // b. A piece that stays is not trimmed, hence the \r kept from a \r\n line end. The authority
  // line stays even when empty.
  const Case cases[] = {
      {"Starosta Kielecki",
       "ul. Wrzosowa 44|  |25-211 Kielce",
       {"Starosta Kielecki", "ul. Wrzosowa 44", "25-211 Kielce"}},
      {"Starosta", " ul. Wrzosowa 44 | Kielce", {"Starosta", " ul. Wrzosowa 44 ", " Kielce"}},
      {"Starosta", "ul. Wrzosowa 44\n25-211 Kielce", {"Starosta", "ul. Wrzosowa 44", "25-211 Kielce"}},
      {"Starosta", "ul. Wrzosowa 44\r\nKielce", {"Starosta", "ul. Wrzosowa 44\r", "Kielce"}},
      {"Starosta", "a||\n|b|", {"Starosta", "a", "b"}},
      {"Starosta", "\xC2\xA0|\t", {"Starosta"}},
      {"Starosta", "", {"Starosta"}},
      {"", "Kielce", {"", "Kielce"}},
      {"", "", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adres);
    EXPECT_EQ(RenderContext::organ_lines_from(c.organ, c.adres), c.want);
  }
}

TEST(RenderContextDefaults, StandInForKeysThatAreNotGiven) {
  RenderContext none;
  EXPECT_EQ(none.authority_lines(), Lines{"—"});
  EXPECT_EQ(none.title_text(), "WYKAZ Z REJESTRU GRUNTÓW");
  EXPECT_EQ(none.source_text(), "[organ udostępniający dane — PODGiK / Starosta]");
  EXPECT_FALSE(none.eidas);

  RenderContext given;
  // A list holding one empty line counts as given, so the dash does not replace it.
  given.organ_lines = Lines{""};
  given.tytul = "WYPIS";
  given.zrodlo = "Starostę Kieleckiego";
  EXPECT_EQ(given.authority_lines(), Lines{""});
  EXPECT_EQ(given.title_text(), "WYPIS");
  EXPECT_EQ(given.source_text(), "Starostę Kieleckiego");
}

// The process runs in time zone `tz` until the scope ends, however the test leaves it.
class InTimeZone {
 public:
  explicit InTimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv. It stays unset when TZ
    // was absent, so that the destructor removes the variable and doesn't set it to an empty
    // string.
    if (old) saved_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~InTimeZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  InTimeZone(const InTimeZone&) = delete;
  InTimeZone& operator=(const InTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

TEST(RenderContextDate, IsTheGivenTextElseTheMomentOfRendering) {
  const InTimeZone utc("UTC");
  RenderContext ctx;
  EXPECT_EQ(ctx.date_text(0), "01-01-1970 00:00:00");
  EXPECT_EQ(ctx.date_text(1741183629), "05-03-2025 14:07:09");
  ctx.data = "12-05-2024 10:00";
  EXPECT_EQ(ctx.date_text(0), "12-05-2024 10:00");
}

}  // namespace
}  // namespace terravid
