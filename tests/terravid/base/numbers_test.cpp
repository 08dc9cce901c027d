/*
 * Checks how text becomes numbers and numbers become text, and a sum that keeps its rounding
 * errors. The parsers answer bad input with an empty optional and do not throw, while input that
 * is well formed but too large is held at the end of its type's range. The formatters work from
 * the stored binary value, so the expected digits can differ from what the decimal literal
 * suggests.
 */
#include "terravid/base/numbers.hpp"

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace terravid {
namespace {

// Blanks around the number are dropped but not those inside it, and a decimal comma is refused.
// Too small a value is still a number: 1e-400 gives 0.
TEST(ParseFloat, AcceptsDecimalsWithExponentAndInfOrNanOnly) {
  struct Case {
    std::string_view in;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"523", 523.0},
      {" 1.5 ", 1.5},
      {"-2", -2.0},
      {"+.5", 0.5},
      {"1.", 1.0},
      {"1e3", 1000.0},
      {"2.5E-1", 0.25},
      {"1e-400", 0.0},
      {"", std::nullopt},
      {"1,5", std::nullopt},
      {"1 234", std::nullopt},
      {"0x10", std::nullopt},
      {"e5", std::nullopt},
      {"1e", std::nullopt},
      {"+-1", std::nullopt},
      {".", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(parse_float(c.in), c.want);
  }
  // These stand outside the table because NaN never equals itself; 1e400 overflows to infinity and
  // is not refused.
  EXPECT_TRUE(std::isinf(*parse_float("-Infinity")));
  EXPECT_TRUE(std::isinf(*parse_float("1e400")));
  EXPECT_TRUE(std::isnan(*parse_float("NaN")));
}

// An underscore may stand only singly between digits: "1_000" is 1000, while "1__0", "_1" and
// "10_" are refused.
TEST(ParseInt, AcceptsWholeDecimalIntegers) {
  EXPECT_EQ(parse_int(" 3 "), 3);
  EXPECT_EQ(parse_int("+3"), 3);
  EXPECT_EQ(parse_int("-1"), -1);
  EXPECT_EQ(parse_int("2.5"), std::nullopt);
  EXPECT_EQ(parse_int("trzy"), std::nullopt);
  EXPECT_EQ(parse_int(""), std::nullopt);
  EXPECT_EQ(parse_int("1_000"), 1000);
  EXPECT_EQ(parse_int("1__0"), std::nullopt);
  EXPECT_EQ(parse_int("_1"), std::nullopt);
  EXPECT_EQ(parse_int("10_"), std::nullopt);
  EXPECT_EQ(parse_int("+-3"), std::nullopt);
  EXPECT_EQ(parse_int("99999999999999999999"), LLONG_MAX);  // held at the end of the range
  EXPECT_EQ(parse_int("-99999999999999999999"), LLONG_MIN);
}

TEST(FormatFixed, RoundsTheExactBinaryValueHalfToEven) {
  EXPECT_EQ(format_fixed(1.03125, 4), "1.0312");  // exact tie goes to even
  EXPECT_EQ(format_fixed(1.03135, 4), "1.0313");  // 1.03135 is stored slightly below the tie
  EXPECT_EQ(format_fixed(0.0, 4), "0.0000");
  EXPECT_EQ(format_fixed(-1.5, 1), "-1.5");
}

// The limit applies to the magnitude and includes itself. Beyond it the count of decimals no
// longer matters: 123456789012.5 keeps its one decimal although two were asked for.
TEST(FormatFixedBounded, IsFixedUpToTheLimitAndShortBeyond) {
  struct Case {
    double value;
    int decimals;
    const char* want;
  };
  const Case cases[] = {
      {12.34565, 4, "12.3456"},
      {1e8, 4, "100000000.0000"},  // the limit itself
      {-1e8, 0, "-100000000"},
      {1e300, 4, "1e+300"},  // not 301 digits and four decimals
      {-1e300, 0, "-1e+300"},
      {123456789012.5, 2, "123456789012.5"},  // the shortest form is fixed when that is shorter
      {std::numeric_limits<double>::infinity(), 0, "inf"},
      {std::nan(""), 4, "nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(format_fixed_bounded(c.value, c.decimals, 1e8), c.want);
  }
}

TEST(GroupThousands, PutsABlankBeforeEachGroupOfThreeFromTheRight) {
  struct Case {
    std::size_t n;
    const char* want;
  };
  constexpr Case kCases[] = {{0, "0"}, {999, "999"}, {1000, "1 000"}, {100000, "100 000"}, {1234567, "1 234 567"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(group_thousands(c.n), c.want);
  }
}

TEST(NeumaierSum, KeepsSmallTermsThatPlainAdditionLoses) {
  NeumaierSum s;
  // Plain addition would lose both ones beside 1e100 and end at 0; the correction term carries
  // them to the final 2.
  for (double x : {1.0, 1e100, 1.0, -1e100}) s.add(x);
  EXPECT_EQ(s.value(), 2.0);
  NeumaierSum tenths;
  double plain = 0.0;
  // 0.1 has no exact binary form, so ten plain additions end just below 1, and the last check
  // proves that the case really needs the correction.
  for (int i = 0; i < 10; ++i) {
    tenths.add(0.1);
    plain += 0.1;
  }
  EXPECT_EQ(tenths.value(), 1.0);
  EXPECT_NE(plain, 1.0);
}

// Once the sum is infinite, the correction is computed from infinities and may turn into NaN, so
// it must not spoil the result.
TEST(NeumaierSum, OverflowGivesInfinityNotNan) {
  NeumaierSum s;
  for (double x : {1e308, 1e308, 5.0}) s.add(x);
  EXPECT_EQ(s.value(), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace terravid
