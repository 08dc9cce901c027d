#include "terravid/checks/checks.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "terravid/base/numbers.hpp"
#include "terravid/model/values.hpp"

namespace terravid {

namespace {

constexpr double kMinTolerance = 1.0;  // square metres
constexpr double kRelativeTolerance = 0.005;
constexpr double kMaxStep = 1000.0;  // metres between consecutive outline points
constexpr double kFarStep = 1e12;    // metres; a longer step is printed in short form

double land_use_sum(const Parcel& p) {
  NeumaierSum sum;
  for (const LandUse& u : p.uzytki)
    if (u.pole_m2) sum.add(*u.pole_m2);
  return sum.value();
}

// The largest distance between consecutive points; the first distance is kept unless a later one is
// larger, so a NaN coordinate at the start hides the others rather than being skipped.
double largest_step(const Outline& g) {
  double largest = 0.0;
  for (std::size_t i = 1; i < g.size(); ++i) {
    double dx = g[i].first - g[i - 1].first;
    double dy = g[i].second - g[i - 1].second;
    double d = std::sqrt(dx * dx + dy * dy);
    if (i == 1 || d > largest) largest = d;
  }
  return largest;
}

}  // namespace

void check_parcel(const Parcel& p, IssueList& out) {
  auto add = [&](std::string message) { out.push_back(Issue{p.nr, std::move(message), parcel_key(p)}); };
  const bool has_area = p.pole_m2 && *p.pole_m2 != 0.0;

  if (has_area && !p.uzytki.empty()) {
    double a = *p.pole_m2;
    double s = land_use_sum(p);
    double tolerance = std::max(kMinTolerance, kRelativeTolerance * a);
    if (std::fabs(s - a) > tolerance) add("suma użytków " + ha(s) + " ≠ pole " + ha(a) + " ha");
  }
  if (p.geom.size() >= 2) {
    double j = largest_step(p.geom);
    if (j > kMaxStep) add("podejrzany punkt geometrii (skok " + format_fixed_bounded(j, 0, kFarStep) + " m)");
  }
  if (p.uzytki.empty()) add("brak klasoużytków");
  if (!has_area) add("brak poleEwidencyjne");
}

IssueList check(std::span<const Parcel> dzialki) {
  IssueList out;
  for (const Parcel& p : dzialki) check_parcel(p, out);
  return out;
}

}  // namespace terravid
