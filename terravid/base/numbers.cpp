/*
 * Reads and writes numbers with from_chars and to_chars, so the decimal comma of a locale plays no
 * part, and adds up doubles with a running correction. Both readers strip white space, take off
 * one sign and give no value for a text with anything left over. The two format_fixed functions
 * return an empty text when the digits do not fit their buffer.
 */
#include "terravid/base/numbers.hpp"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

#include "terravid/base/text.hpp"

namespace terravid {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when `s` is exactly: digits [. digits] | . digits, then an optional exponent.
bool is_decimal(std::string_view s) {
  std::size_t i = 0, n = s.size();
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < n && is_digit(s[i])) ++i, ++int_digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && is_digit(s[i])) ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == n;
}

}  // namespace

std::optional<double> parse_float(std::string_view text) {
  std::string_view s = strip(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // from_chars stops quietly at the first character it cannot use, so the whole text is checked
  // beforehand.
  if (!is_decimal(s)) {
    std::string word = to_lower(s);
    double v;
    if (word == "inf" || word == "infinity") {
      v = std::numeric_limits<double>::infinity();
    } else if (word == "nan") {
      v = std::numeric_limits<double>::quiet_NaN();
    } else {
      return std::nullopt;
    }
    return negative ? -v : v;
  }
  double v = 0.0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too large is infinite; too small is zero (a negative exponent or only zeros before the point).
    std::size_t e = s.find_first_of("eE");
    bool tiny = (e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-') ||
                s.find_first_not_of("0.") == std::string_view::npos ||
                s.substr(0, s.find_first_of(".eE")).find_first_not_of('0') == std::string_view::npos;
    v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc() || end != s.data() + s.size()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

std::optional<long long> parse_int(std::string_view text) {
  std::string_view s = strip(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  unsigned long long v = 0;
  bool big = false, prev_digit = false;
  for (char c : s) {
    // An underscore must follow a digit: "1_000" is read as 1000, while "_1" and "1__0" are
    // refused here and "1_" after the loop.
    if (c == '_' && prev_digit) {
      prev_digit = false;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    prev_digit = true;
    // At or below this bound v * 10 + 9 still fits. Once big is set v stands still, but the loop
    // goes on, so that a bad character further along is still refused.
    if (v > (ULLONG_MAX - 9) / 10) big = true;
    if (!big) v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (!prev_digit) return std::nullopt;
  // 2^63 does not fit a positive long long, so v - 1 is negated and 1 taken off afterwards: 5
  // gives -4 - 1 = -5, and 2^63 gives LLONG_MIN.
  if (negative)
    return big || v > static_cast<unsigned long long>(LLONG_MAX) + 1 ? LLONG_MIN : -static_cast<long long>(v - 1) - 1;
  return big || v > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(v);
}

std::string format_fixed(double value, int decimals) {
  // The largest double has 309 digits before the point; with a sign and the point that leaves room
  // for 89 decimals.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return {};
  return std::string(buf, end);
}

std::string format_fixed_bounded(double value, int decimals, double limit) {
  // Written as a negation so that NaN, which is greater than nothing, goes to format_fixed too.
  if (!(std::fabs(value) > limit)) return format_fixed(value, decimals);
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return {};
  return std::string(buf, end);
}

void NeumaierSum::add(double x) {
  double t = sum_ + x;
  // The lost part is recovered from the larger operand: 1e16 + 1 stays 1e16, and comp_ gains (1e16
  // - 1e16) + 1 = 1. Compiler flags that allow floating-point sums to be reordered would cancel
  // this to 0.
  if (std::fabs(sum_) >= std::fabs(x)) {
    comp_ += (sum_ - t) + x;
  } else {
    comp_ += (x - t) + sum_;
  }
  sum_ = t;
}

// An infinite sum leaves comp_ infinite or NaN; the plain sum is then returned, so infinity does
// not turn into NaN.
double NeumaierSum::value() const { return comp_ != 0.0 && std::isfinite(comp_) ? sum_ + comp_ : sum_; }

std::string group_thousands(std::size_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // In 12345 three digits are left at i = 2, so the blank goes there; i = 0 is passed over, or
    // 123456 would begin with one.
    if (i && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

}  // namespace terravid
