/*
 * Spells whole numbers and areas in Polish words. liczba_slownie cuts a number into groups of
 * three digits, trzy words each group, and forma picks the matching form of the noun behind it.
 * m2_slownie rounds an area to whole metres, then uses liczba_slownie for the number and forma for
 * the unit. Both throw NumberWordsRangeError from 10^12 on.
 */
#include "terravid/base/number_words.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include "terravid/base/numbers.hpp"

namespace terravid {

namespace {

using Forms = std::array<std::string_view, 3>;

constexpr std::array<std::string_view, 20> J = {
    "",           "jeden",      "dwa",          "trzy",        "cztery",
    "pięć",       "sześć",      "siedem",       "osiem",       "dziewięć",
    "dziesięć",   "jedenaście", "dwanaście",    "trzynaście",  "czternaście",
    "piętnaście", "szesnaście", "siedemnaście", "osiemnaście", "dziewiętnaście",
};
constexpr std::array<std::string_view, 10> D = {
    "",
    "",
    "dwadzieścia",
    "trzydzieści",
    "czterdzieści",
    "pięćdziesiąt",
    "sześćdziesiąt",
    "siedemdziesiąt",
    "osiemdziesiąt",
    "dziewięćdziesiąt",
};
constexpr std::array<std::string_view, 10> S = {
    "", "sto", "dwieście", "trzysta", "czterysta", "pięćset", "sześćset", "siedemset", "osiemset", "dziewięćset",
};
constexpr std::array<Forms, 4> GR = {{
    {"", "", ""},
    {"tysiąc", "tysiące", "tysięcy"},
    {"milion", "miliony", "milionów"},
    {"miliard", "miliardy", "miliardów"},
}};
constexpr Forms kMetr = {"metr kwadratowy", "metry kwadratowe", "metrów kwadratowych"};

// Four groups of three digits end at 999 999 999 999; a higher limit needs another row in GR and
// more room in groups.
constexpr long long kLimit = 1'000'000'000'000LL;

void append_word(std::string& out, std::string_view word) {
  if (word.empty()) return;
  if (!out.empty()) out += ' ';
  out += word;
}

// The words of 0 to 999; empty for 0.
std::string trzy(int n) {
  std::string out;
  append_word(out, S[n / 100]);
  int rest = n % 100;
  // 0 to 19 have words of their own: 115 gives "sto" and J[15], while 342 goes on to D[4] and
  // J[2].
  if (rest < 20) {
    append_word(out, J[rest]);
  } else {
    append_word(out, D[rest / 10]);
    append_word(out, J[rest % 10]);
  }
  return out;
}

// The form of a noun after `n`: for exactly one, for endings 2-4 (not 12-14), for the rest.
std::string_view forma(long long n, const Forms& f) {
  if (n == 1) return f[0];
  // 112 has r100 = 12 and takes f[2] although it ends in 2; 22 passes that test and takes f[1].
  long long r100 = n % 100, r10 = n % 10;
  if (r100 >= 10 && r100 <= 21) return f[2];
  if (r10 >= 2 && r10 <= 4) return f[1];
  return f[2];
}

[[noreturn]] void out_of_range(const std::string& what) {
  throw NumberWordsRangeError("Nie można zapisać słownie " + what +
                              ": słowny zapis obejmuje liczby od 0 do 999999999999.");
}

}  // namespace

std::string liczba_slownie(long long n) {
  if (n == 0) return "zero";
  if (n >= kLimit) out_of_range("liczby " + std::to_string(n));
  int groups[4] = {};
  int count = 0;
  // The lowest group comes first: 2001005 gives 5, 1, 2, read back from the top as "dwa miliony
  // jeden tysiąc pięć". A negative number never enters the loop and leaves the text empty.
  for (long long rest = n; rest > 0; rest /= 1000) groups[count++] = static_cast<int>(rest % 1000);
  std::string out;
  for (int g = count - 1; g >= 0; --g) {
    if (groups[g] == 0) continue;
    append_word(out, trzy(groups[g]));
    append_word(out, forma(groups[g], GR[g]));
  }
  return out;
}

std::string m2_slownie(double m2) {
  // Tested first because NaN is neither below 0 nor at the limit and would reach the integer cast,
  // which is undefined for it.
  if (!std::isfinite(m2)) {
    throw NumberWordsRangeError("Nie można zapisać słownie powierzchni, która nie jest liczbą skończoną (" +
                                std::string(std::isnan(m2) ? "nan"
                                            : m2 > 0       ? "inf"
                                                           : "-inf") +
                                ").");
  }
  double whole = std::floor(m2);
  double frac = m2 - whole;  // exact: below 2^52 the fraction is representable, above it is 0
  // 2.5 stays 2 and 3.5 becomes 4. Rounding comes before the range tests, so -0.5 becomes 0 and is
  // accepted, while 999999999999.5 becomes 10^12 and is refused.
  if (frac > 0.5 || (frac == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  if (whole < 0.0) {
    out_of_range("ujemnej powierzchni " + format_fixed_bounded(whole, 0, MAX_REAL_AREA) + " m²");
  }
  if (whole >= static_cast<double>(kLimit)) {
    out_of_range("powierzchni " + format_fixed_bounded(whole, 0, MAX_REAL_AREA) + " m²");
  }
  auto n = static_cast<long long>(whole);
  return liczba_slownie(n) + " " + std::string(forma(n, kMetr));
}

}  // namespace terravid
