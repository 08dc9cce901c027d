/*
 * Pins the Polish wording of whole numbers and of areas in square metres. liczba_slownie is
 * checked first on its own; m2_slownie then adds a rounding step before the words and a unit form
 * after them, so its table covers what rounding and grammar add. Both have words up to
 * 999999999999 and throw NumberWordsRangeError above it. Below zero they differ: a negative
 * integer gives an empty text, while an area that rounds below zero is refused.
 */
#include "terravid/base/number_words.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace terravid {
namespace {

// The number is read in groups of three digits, and a group of zeros leaves no word: 1000001 is
// "jeden milion jeden", without thousands. The form of the group's name follows its count: 1 takes
// "tysiąc", 2 and 22 "tysiące", 5, 12 and 112 "tysięcy". Negative numbers give an empty text and
// do not throw.
TEST(LiczbaSlownie, WritesGroupsFromTheHighestDown) {
  struct Case {
    long long n;
    const char* want;
  };
  const Case cases[] = {
      {0, "zero"},
      {7, "siedem"},
      {15, "piętnaście"},
      {19, "dziewiętnaście"},
      {20, "dwadzieścia"},
      {40, "czterdzieści"},
      {47, "czterdzieści siedem"},
      {100, "sto"},
      {110, "sto dziesięć"},
      {999, "dziewięćset dziewięćdziesiąt dziewięć"},
      {1000, "jeden tysiąc"},
      {1002, "jeden tysiąc dwa"},
      {2000, "dwa tysiące"},
      {5000, "pięć tysięcy"},
      {12000, "dwanaście tysięcy"},
      {22000, "dwadzieścia dwa tysiące"},
      {112000, "sto dwanaście tysięcy"},
      {1000000, "jeden milion"},
      {1000001, "jeden milion jeden"},
      {1001000, "jeden milion jeden tysiąc"},
      {2500000, "dwa miliony pięćset tysięcy"},
      {5000000, "pięć milionów"},
      {1000000000, "jeden miliard"},
      {2000000000, "dwa miliardy"},
      {5000000000, "pięć miliardów"},
      {999999999999,
       "dziewięćset dziewięćdziesiąt dziewięć miliardów dziewięćset dziewięćdziesiąt dziewięć milionów "
       "dziewięćset dziewięćdziesiąt dziewięć tysięcy dziewięćset dziewięćdziesiąt dziewięć"},
      {-1, ""},
      {-1000, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(liczba_slownie(c.n), c.want);
  }
}

TEST(LiczbaSlownie, RefusesATrillionAndMore) {
  // 10^12 is the first value past the last one with words, and the largest long long shows that
  // the refusal holds to the end of the type.
  for (long long n : {1000000000000LL, 1000000000001LL, std::numeric_limits<long long>::max()}) {
    SCOPED_TRACE(n);
    EXPECT_THROW(liczba_slownie(n), NumberWordsRangeError);
  }
}

// Rounding comes first and the unit form follows the rounded number, so 0.51 is "jeden metr" and
// 1.5 is "dwa metry". Only 1 itself takes the singular; 21, 101 and 1001 take "metrów". A last
// digit of 2 to 4 takes "metry", as in 22 or 1002, unless the last two digits are 12 to 14, as in
// 112.
TEST(M2Slownie, RoundsHalvesToEvenAndPicksTheUnitForm) {
  struct Case {
    double m2;
    const char* want;
  };
  // Ties show the even rule from both sides: 4567.5 goes up and 4568.5 goes down, both to 4568. An
  // area of -0.5 rounds to zero and so still has words.
  const Case cases[] = {
      {0, "zero metrów kwadratowych"},
      {0.4, "zero metrów kwadratowych"},
      {0.5, "zero metrów kwadratowych"},
      {-0.4, "zero metrów kwadratowych"},
      {-0.5, "zero metrów kwadratowych"},
      {0.51, "jeden metr kwadratowy"},
      {1, "jeden metr kwadratowy"},
      {1.49, "jeden metr kwadratowy"},
      {1.5, "dwa metry kwadratowe"},
      {2, "dwa metry kwadratowe"},
      {2.5, "dwa metry kwadratowe"},
      {3.5, "cztery metry kwadratowe"},
      {4, "cztery metry kwadratowe"},
      {5, "pięć metrów kwadratowych"},
      {11, "jedenaście metrów kwadratowych"},
      {12, "dwanaście metrów kwadratowych"},
      {14, "czternaście metrów kwadratowych"},
      {21, "dwadzieścia jeden metrów kwadratowych"},
      {22, "dwadzieścia dwa metry kwadratowe"},
      {24, "dwadzieścia cztery metry kwadratowe"},
      {25, "dwadzieścia pięć metrów kwadratowych"},
      {101, "sto jeden metrów kwadratowych"},
      {102, "sto dwa metry kwadratowe"},
      {111, "sto jedenaście metrów kwadratowych"},
      {112, "sto dwanaście metrów kwadratowych"},
      {122, "sto dwadzieścia dwa metry kwadratowe"},
      {1000, "jeden tysiąc metrów kwadratowych"},
      {1001, "jeden tysiąc jeden metrów kwadratowych"},
      {1002, "jeden tysiąc dwa metry kwadratowe"},
      {2000, "dwa tysiące metrów kwadratowych"},
      {5000, "pięć tysięcy metrów kwadratowych"},
      {21000, "dwadzieścia jeden tysięcy metrów kwadratowych"},
      {22000, "dwadzieścia dwa tysiące metrów kwadratowych"},
      {4567.5, "cztery tysiące pięćset sześćdziesiąt osiem metrów kwadratowych"},
      {4568.5, "cztery tysiące pięćset sześćdziesiąt osiem metrów kwadratowych"},
      {12345, "dwanaście tysięcy trzysta czterdzieści pięć metrów kwadratowych"},
      {1001000, "jeden milion jeden tysiąc metrów kwadratowych"},
      {1001001, "jeden milion jeden tysiąc jeden metrów kwadratowych"},
      {2500000, "dwa miliony pięćset tysięcy metrów kwadratowych"},
      {1234567, "jeden milion dwieście trzydzieści cztery tysiące pięćset sześćdziesiąt siedem metrów kwadratowych"},
      {5000000000, "pięć miliardów metrów kwadratowych"},
      {999999999999,
       "dziewięćset dziewięćdziesiąt dziewięć miliardów dziewięćset dziewięćdziesiąt dziewięć milionów "
       "dziewięćset dziewięćdziesiąt dziewięć tysięcy dziewięćset dziewięćdziesiąt dziewięć metrów kwadratowych"},
      {999999999999.4,
       "dziewięćset dziewięćdziesiąt dziewięć miliardów dziewięćset dziewięćdziesiąt dziewięć milionów "
       "dziewięćset dziewięćdziesiąt dziewięć tysięcy dziewięćset dziewięćdziesiąt dziewięć metrów kwadratowych"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m2);
    EXPECT_EQ(m2_slownie(c.m2), c.want);
  }
}

// The range is tested on the rounded value: -0.51 becomes -1 and is refused, though -0.5 passes in
// the table above, and 999999999999.4 passes where 999999999999.5 does not.
TEST(M2Slownie, RefusesAreasWithoutWords) {
  const double cases[] = {
      1e12,
      999999999999.5,  // a tie rounds to the even 10^12
      1000000000000.4,
      1e300,
      -0.51,
      -1,
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::nan(""),
  };
  for (double m2 : cases) {
    SCOPED_TRACE(m2);
    EXPECT_THROW(m2_slownie(m2), NumberWordsRangeError);
  }
}

// Catching by Error also requires the range error to derive from it; otherwise the exception would
// escape the test.
TEST(M2Slownie, ExplainsTheRefusalInPolish) {
  try {
    m2_slownie(1e12);
    // FAIL returns from the test, so the later messages go unchecked once one refusal is missing.
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Nie można zapisać słownie powierzchni 1000000000000 m²: słowny zapis obejmuje liczby od 0 do "
              "999999999999.");
  }
  // The message must stay readable for huge areas: 1e12 is written with all its digits, 1e300 in
  // the short exponent form.
  try {
    m2_slownie(1e300);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Nie można zapisać słownie powierzchni 1e+300 m²: słowny zapis obejmuje liczby od 0 do 999999999999.");
  }
  // A value that is not finite has a sentence of its own, since naming the allowed range would not
  // explain it.
  try {
    m2_slownie(std::nan(""));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Nie można zapisać słownie powierzchni, która nie jest liczbą skończoną (nan).");
  }
}

}  // namespace
}  // namespace terravid
