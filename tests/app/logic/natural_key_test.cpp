// The natural order of parcel and unit numbers.
#include "app/logic/natural_key.hpp"

#include <string_view>

#include <gtest/gtest.h>

namespace terravid::app {
namespace {

// These cases pin down the order in which parcel and unit numbers sort. Each string goes through
// natural_key, which splits it into alternating text and number pieces, and the resulting keys are
// compared piece by piece. The tests cover strict order in both directions, spellings that must
// give equal keys, and the pieces themselves.
TEST(NaturalKey, OrdersNumbersByValueAndTextByCodePoints) {
  struct Case {
    std::string_view smaller;
    std::string_view larger;
  };
  // The first six rows chain into one order: after an equal 10, the text pieces decide, so nothing
  // comes before "/" and "/" before "a", while 100 follows them all by value. The 20-digit and
  // longer numbers exceed 64 bits, so they would break a comparison through built-in integers.
  constexpr Case cases[] = {
      {"2", "10"},
      {"10", "10/1"},
      {"10/1", "10/2"},
      {"10/2", "10a"},
      {"10a", "100"},
      {"9", "10"},
      {"1.5", "1.10"},
      {"", "0"},
      {"a", "b"},
      {"12345678901234567890123", "12345678901234567890124"},
      {"99999999999999999999", "100000000000000000000"},
      {"z", "ą"},  // by code point, not by Polish collation
      {"2", "²"},  // a superscript is text, never a number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.smaller) + " < " + std::string(c.larger));
    EXPECT_LT(natural_key(c.smaller), natural_key(c.larger));
    EXPECT_GT(natural_key(c.larger), natural_key(c.smaller));
  }
}

TEST(NaturalKey, LeadingZerosCaseAndOtherDigitsCompareEqual) {
  struct Case {
    std::string_view a;
    std::string_view b;
  };
  constexpr Case cases[] = {
      {"07", "7"},          {"0", "000"}, {"10A", "10a"},
      {"ŁĄKA 3", "łąka 3"}, {"١٢", "12"},  // Arabic-Indic digits are decimal digits
      {"１２", "12"},                      // and so are the full-width ones
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " == " + std::string(c.b));
    EXPECT_EQ(natural_key(c.a), natural_key(c.b));
    // Equality and three-way comparison must agree, or a sort could separate keys that == calls
    // the same.
    EXPECT_EQ(natural_key(c.a) <=> natural_key(c.b), std::strong_ordering::equal);
  }
}

TEST(NaturalKey, AlternatesTextAndNumberPieces) {
  // Text stands at even places and numbers at odd ones, so a leading or trailing number gets an
  // empty text piece beside it.
  EXPECT_EQ(natural_key("12/3a").pieces, (std::vector<std::string>{"", "12", "/", "3", "a"}));
  EXPECT_EQ(natural_key("dz.07").pieces, (std::vector<std::string>{"dz.", "7", ""}));
  EXPECT_EQ(natural_key(std::nullopt), natural_key(""));
  EXPECT_EQ(natural_key("").pieces, (std::vector<std::string>{""}));
  EXPECT_EQ(natural_key("x²").pieces, (std::vector<std::string>{"x²"}));
}

}  // namespace
}  // namespace terravid::app
