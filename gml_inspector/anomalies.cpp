#include "gml_inspector/anomalies.hpp"

#include <algorithm>
#include <cmath>

#include "gml_inspector/helpers.hpp"
#include "terravid/base/numbers.hpp"
#include "terravid/base/text.hpp"

namespace gml_inspector {

std::string parcel_number(const std::optional<std::string>& id) {
  if (!id) return "?";
  std::size_t dot = id->rfind('.');
  return dot == std::string::npos ? *id : id->substr(dot + 1);
}

std::optional<double> read_area(std::string_view text, std::string_view unit) {
  std::string s(text);
  std::replace(s.begin(), s.end(), ',', '.');
  auto v = terravid::parse_float(s);
  if (!v) return std::nullopt;
  if (terravid::to_lower(unit).find("ha") != std::string::npos) return *v * 10000.0;
  return v;
}

std::optional<double> read_coordinate(std::string_view text) {
  auto v = terravid::parse_float(text);
  // NaN would make every step incomparable and hide the outline's real jumps.
  if (v && std::isnan(*v)) return std::nullopt;
  return v;
}

namespace {

constexpr double kFarStep = 1e12;  // metres; a longer step is printed in short form

std::string hectares(double m2) {
  return terravid::format_fixed_bounded(m2 / 10000.0, 4, terravid::MAX_REAL_AREA / 10000.0);
}

}  // namespace

std::optional<std::string> area_anomaly(double registered_m2, double sum_m2) {
  if (registered_m2 == 0.0) return std::nullopt;
  double tolerance = std::max(1.0, 0.005 * registered_m2);
  if (!(std::fabs(sum_m2 - registered_m2) > tolerance)) return std::nullopt;
  return "suma użytków " + hectares(sum_m2) + " ≠ pole " + hectares(registered_m2) + " ha";
}

std::optional<std::string> step_anomaly(double largest_step) {
  if (!(largest_step > 1000.0)) return std::nullopt;
  return "podejrzany punkt geometrii (skok " + terravid::format_fixed_bounded(largest_step, 0, kFarStep) + " m)";
}

namespace {

// A damaged value shown on one line and not longer than a sample.
std::string shown(std::string_view text) {
  std::string one_line;
  for (auto piece : terravid::split_ws(text)) {
    if (!one_line.empty()) one_line += ' ';
    one_line.append(piece);
  }
  return terravid::quoted(sample_val(one_line, false));
}

}  // namespace

std::string unreadable_area(std::string_view text) { return "nieczytelna wartość pola: " + shown(text); }

std::string unreadable_coordinate(std::string_view text) { return "nieczytelna wartość współrzędnej: " + shown(text); }

void OutlineSteps::add(double x, double y) {
  if (last_) {
    double dx = x - last_->first, dy = y - last_->second;
    double step = std::sqrt(dx * dx + dy * dy);
    // Like max() over the steps: the first one, then any larger one (a NaN first step stays).
    if (!largest_ || step > *largest_) largest_ = step;
  }
  last_ = {x, y};
}

}  // namespace gml_inspector
