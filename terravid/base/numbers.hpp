#pragma once
// Number reading and writing independent of the locale.
#include <optional>
#include <string>
#include <string_view>

namespace terravid {

// Reads one decimal floating-point number: optional sign, digits with an optional point, optional
// exponent, Unicode white space allowed around it; "inf", "infinity" and "nan" in any case are read as
// the special values. Anything else gives no value.
std::optional<double> parse_float(std::string_view text);

// Reads a whole decimal integer: white space around, an optional sign, digits with
// single underscores between them; values beyond long long are held at its ends. Anything else: no value.
std::optional<long long> parse_int(std::string_view text);

// `value` in fixed-point notation with `decimals` digits, rounding the exact binary value half to even.
std::string format_fixed(double value, int decimals);

// `n` with its digits in groups of three from the right, a blank between them ("12 345 678").
std::string group_thousands(std::size_t n);

// Areas beyond this many square metres (a million square kilometres) belong to no real parcel.
constexpr double MAX_REAL_AREA = 1e12;

// `value` as format_fixed gives it while its magnitude is at most `limit`; beyond, in the shortest form
// that reads back as the same number ("1e+300"), so that an absurd value prints no hundreds of digits.
std::string format_fixed_bounded(double value, int decimals, double limit);

// Compensated (Neumaier) summation: the sum of many areas without the drift of plain addition.
class NeumaierSum {
 public:
  void add(double x);
  // The total with its correction; a correction that overflowed is left out.
  double value() const;

 private:
  double sum_ = 0.0;
  double comp_ = 0.0;
};

}  // namespace terravid
