// Where a parcel's number stands and from which scale it fits, checked against GEOS (its largest
// inscribed circle and its polygon containment); the weights that simplify drawn outlines.
#include "app/logic/map_outline.hpp"

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/logic/map_labels.hpp"
#include "app/logic/map_view.hpp"
#include "tests/support/geos_polygon.hpp"

namespace terravid::app {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Rings as (easting, northing) pairs, the first the outer one, each closed by its first point.
using Ring = std::vector<std::pair<double, double>>;

Outline outline_of(const std::vector<Ring>& rings) {
  Outline out;
  for (const Ring& r : rings) {
    for (const auto& [e, n] : r) out.emplace_back(n, e);
    out.emplace_back(r.front().second, r.front().first);
  }
  return out;
}

class Geos {
 public:
  Geos() : h_(GEOS_init_r()) {}
  ~Geos() { GEOS_finish_r(h_); }
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  GEOSGeometry* polygon(const std::vector<Ring>& rings) const { return test::geos_polygon(h_, outline_of(rings)); }
  GEOSGeometry* box(double e, double n, double hw, double hh) const { return test::geos_box(h_, e, n, hw, hh); }
  GEOSGeometry* point(double e, double n) const { return GEOSGeom_createPointFromXY_r(h_, e, n); }

  // The radius of the largest circle inside `g`, to within `tolerance` below it.
  double inscribed_radius(const GEOSGeometry* g, double tolerance) const {
    GEOSGeometry* line = GEOSMaximumInscribedCircle_r(h_, g, tolerance);
    double length = 0;
    GEOSLength_r(h_, line, &length);
    GEOSGeom_destroy_r(h_, line);
    return length;
  }
  bool contains(const GEOSGeometry* a, const GEOSGeometry* b) const { return GEOSContains_r(h_, a, b) == 1; }
  double boundary_distance(const GEOSGeometry* g, const GEOSGeometry* p) const {
    GEOSGeometry* b = GEOSBoundary_r(h_, g);
    double d = 0;
    GEOSDistance_r(h_, b, p, &d);
    GEOSGeom_destroy_r(h_, b);
    return d;
  }
  void destroy(GEOSGeometry* g) const { GEOSGeom_destroy_r(h_, g); }
  GEOSContextHandle_t handle() const { return h_; }

 private:
  GEOSContextHandle_t h_;
};

// The number's box in the tests: 40 × 18 pixels.
constexpr double HW = 20;
constexpr double HH = 9;
constexpr double TOLERANCE = 1e-3;

Ring rect(double e0, double n0, double wide, double tall) {
  return {{e0, n0}, {e0 + wide, n0}, {e0 + wide, n0 + tall}, {e0, n0 + tall}};
}

// A strip of width w along the segment from (e0, n0) to (e1, n1).
Ring strip(double e0, double n0, double e1, double n1, double w) {
  const double len = std::hypot(e1 - e0, n1 - n0);
  const double ne = -(n1 - n0) / len * w / 2, nn = (e1 - e0) / len * w / 2;
  return {{e0 + ne, n0 + nn}, {e0 - ne, n0 - nn}, {e1 - ne, n1 - nn}, {e1 + ne, n1 + nn}};
}

// A ring of k points around (e, n) at radii between 0.8 r and r, as the export generator makes them.
Ring blob(std::mt19937& rng, double e, double n, double r, int k) {
  std::uniform_real_distribution<double> u(0, 1);
  Ring out;
  for (int i = 0; i < k; ++i) {
    const double a = 2 * M_PI * (i + 0.4 * u(rng)) / k;
    const double rr = r * (0.8 + 0.2 * u(rng));
    out.emplace_back(std::round((e + rr * std::cos(a)) * 100) / 100, std::round((n + rr * std::sin(a)) * 100) / 100);
  }
  return out;
}

struct Shape {
  std::string what;
  std::vector<Ring> rings;
  Outline stored;  // as the file stores it; empty: the rings closed one after another
  std::optional<Point> centre{};
  double radius = -1;   // expected exactly where >= 0
  bool capped = false;  // more squares than the search looks at: its bound tells how far short it is

  Outline points() const { return stored.empty() ? outline_of(rings) : stored; }
};

std::vector<Shape> shapes() {
  const double E = 7500000, N = 5800000;  // the register's coordinates are large
  // An L of arms 10 wide and 60 long: the mean of its points lies outside it.
  const Ring ell = {{E, N}, {E + 60, N}, {E + 60, N + 10}, {E + 10, N + 10}, {E + 10, N + 60}, {E, N + 60}};
  // A road: an L 10 m wide with arms of 2 km.
  const Ring road = {{E, N}, {E + 2000, N}, {E + 2000, N + 10}, {E + 10, N + 10}, {E + 10, N + 2000}, {E, N + 2000}};
  std::vector<Shape> out = {
      {"a rectangle: its centre", {rect(E, N, 20, 40)}, {}, Point{N + 20, E + 10}, 10},
      {"an L whose mean lies outside it", {ell}, {}, {}, -1},
      {"a thin diagonal strip", {strip(E, N, E + 300, N + 300, 6)}, {}, {}, 3},
      {"a long thin strip along an axis", {rect(E, N, 1000, 4)}, {}, Point{N + 2, E + 500}, 2},
      {"a right triangle: its incircle", {{{E, N}, {E + 40, N}, {E, N + 30}}}, {}, Point{N + 10, E + 10}, 10},
      {"a square with a hole: in a corner of the frame",
       {rect(E, N, 100, 100), rect(E + 20, N + 20, 60, 60)},
       {},
       {},
       -1},
      {"a road of two arms of 2 km", {road}, {}, {}, -1},
  };
  // The rectangle again, stored with a point repeated inside the ring and its closing point twice.
  Shape repeated{"a ring with repeated points", {rect(E, N, 20, 40)}, {}, Point{N + 20, E + 10}, 10};
  repeated.stored = {{N, E}, {N, E + 20}, {N, E + 20}, {N + 40, E + 20}, {N + 40, E}, {N, E}, {N, E}};
  out.push_back(repeated);
  // The rectangle again, stored with its first point four times.
  Shape fourfold{"a ring whose first point is stored four times", {rect(E, N, 20, 40)}, {}, Point{N + 20, E + 10}, 10};
  fourfold.stored = {{N, E}, {N, E}, {N, E}, {N, E}, {N, E + 20}, {N + 40, E + 20}, {N + 40, E}, {N, E}};
  out.push_back(fourfold);
  // A road of 20 km tapering from 6 m to 2 m: its largest circle (at the wide end) lies beyond the squares
  // the search looks at.
  out.push_back({"a tapered road of 20 km",
                 {{{E, N - 3}, {E + 20000, N - 1}, {E + 20000, N + 1}, {E, N + 3}}},
                 {},
                 {},
                 -1,
                 true});
  std::mt19937 rng(7);
  for (int i = 0; i < 40; ++i) {
    out.push_back({"a generated outline " + std::to_string(i), {blob(rng, E, N, 28, 15 + i % 26)}, {}, {}, -1});
  }
  return out;
}

TEST(MapLabelSpot, CentreOfTheLargestCircleInsideAsGeosFindsIt) {
  const Geos geos;
  for (const Shape& c : shapes()) {
    SCOPED_TRACE(c.what);
    const Outline points = c.points();
    const LabelSpot spot = map_label_spot(points, TOLERANCE);
    GEOSGeometry* poly = geos.polygon(c.rings);
    GEOSGeometry* at = geos.point(spot.at.second, spot.at.first);
    EXPECT_TRUE(geos.contains(poly, at));
    EXPECT_NEAR(geos.boundary_distance(poly, at), spot.radius, 1e-6);
    EXPECT_LE(spot.radius, spot.bound);
    // GEOS's radius lies within its tolerance below the largest one, ours within ours, or, where the
    // search stopped short, within its bound.
    // On an outline the search stops short on, GEOS is asked no finer than a centimetre: at the tolerance
    // it splits hundreds of thousands of cells along the strip. Even so it allocates for every cell, which
    // the sanitizers' slow unwinding makes minutes: there the spot is checked against its promise alone.
#if defined(__SANITIZE_ADDRESS__)
    if (c.capped) {
      geos.destroy(at);
      geos.destroy(poly);
      continue;
    }
#endif
    const double theirs_tolerance = c.capped ? std::max(TOLERANCE, 0.01) : TOLERANCE;
    const double theirs = geos.inscribed_radius(poly, theirs_tolerance);
    EXPECT_LE(spot.radius, theirs + theirs_tolerance + 1e-9);
    EXPECT_LE(theirs, spot.bound + 1e-9);
    if (!c.capped) {
      EXPECT_LE(spot.bound - spot.radius, TOLERANCE);
      EXPECT_GE(spot.radius, theirs - TOLERANCE);
    }
    if (c.radius >= 0) {
      EXPECT_NEAR(spot.radius, c.radius, TOLERANCE);
    }
    if (c.centre) {
      EXPECT_NEAR(spot.at.first, c.centre->first, TOLERANCE);
      EXPECT_NEAR(spot.at.second, c.centre->second, TOLERANCE);
    }
    geos.destroy(at);
    geos.destroy(poly);
  }
}

TEST(MapLabelSpot, AnOutlineWithoutAreaHasNoSpot) {
  struct Case {
    const char* what;
    Outline points;
  };
  const Case cases[] = {
      {"points on one line", {{0, 0}, {1, 1}, {2, 2}, {0, 0}}},
      {"two points", {{0, 0}, {1, 0}}},
      {"one point repeated", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(map_label_spot(c.points, TOLERANCE).radius, 0.0);
    EXPECT_EQ(map_box_fit(c.points, {1, 1}, HW, HH), INF);
  }
}

// Outlines far wider than any parcel, or far from the origin: each gets a finite spot inside it, or
// none, and a label only from a scale at which it fits.
TEST(MapLabelSpot, ExtremeOutlinesGetAFiniteSpotInsideThemOrNone) {
  constexpr double DMAX = std::numeric_limits<double>::max();
  struct Case {
    const char* what;
    Outline points;  // (northing, easting)
  };
  const Case cases[] = {
      {"a triangle 1.56e308 wide", {{-1, -1}, {-1, 0.0138}, {462579.9, -1.56e308}}},
      {"a ±1e200 square", {{-1e200, -1e200}, {-1e200, 1e200}, {1e200, 1e200}, {1e200, -1e200}, {-1e200, -1e200}}},
      {"a ±1e308 square", {{-1e308, -1e308}, {-1e308, 1e308}, {1e308, 1e308}, {1e308, -1e308}, {-1e308, -1e308}}},
      {"a triangle across the doubles", {{-DMAX, -DMAX}, {DMAX, DMAX}, {DMAX, -DMAX}}},
      {"a strip 1e160 long and 1 wide", outline_of({rect(0, 0, 1e160, 1)})},
      {"a square 1e294 wide 1e300 out", outline_of({rect(1e300, -1e300, 1e294, 1e294)})},
  };
  const Geos geos;
  std::vector<Parcel> parcels;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LabelSpot spot = map_label_spot(c.points, TOLERANCE);
    ASSERT_TRUE(std::isfinite(spot.at.first) && std::isfinite(spot.at.second));
    EXPECT_TRUE(std::isfinite(spot.radius) && std::isfinite(spot.bound));
    EXPECT_LE(0.0, spot.radius);
    EXPECT_LE(spot.radius, spot.bound);
    const double fit = map_box_fit(c.points, spot.at, HW, HH);
    EXPECT_TRUE(fit > 0.0) << fit;
    if (spot.radius > 0.0) {
      // GEOS's answer on a copy scaled by a power of two (exactly) into a range it computes in.
      double most = 0.0;
      for (const Point& p : c.points) most = std::max({most, std::abs(p.first), std::abs(p.second)});
      const int shift = std::max(0, std::ilogb(most) - 300);
      Outline scaled;
      for (const Point& p : c.points) scaled.emplace_back(std::ldexp(p.first, -shift), std::ldexp(p.second, -shift));
      GEOSGeometry* poly = test::geos_polygon(geos.handle(), scaled);
      GEOSGeometry* at = geos.point(std::ldexp(spot.at.second, -shift), std::ldexp(spot.at.first, -shift));
      EXPECT_TRUE(geos.contains(poly, at));
      EXPECT_NEAR(std::ldexp(geos.boundary_distance(poly, at), shift) / spot.radius, 1.0, 1e-6);
      geos.destroy(at);
      geos.destroy(poly);
    }
    Parcel p;
    p.nr = "1";
    p.geom = c.points;
    parcels.push_back(p);
  }
  // The labels of a file of these outlines: each shown only from where its box fits.
  const auto shapes = map_shapes(std::make_shared<const std::vector<Parcel>>(parcels), nullptr);
  ASSERT_EQ(shapes->parcels.size(), std::size(cases));
  const MapLabelIndex labels = map_place_labels(*shapes, std::vector<double>(parcels.size(), 2 * HW), 2 * HH, 0.0);
  for (std::size_t k = 0; k < shapes->parcels.size(); ++k) {
    SCOPED_TRACE(cases[k].what);
    const Point& at = labels.at(k);
    ASSERT_TRUE(std::isfinite(at.first) && std::isfinite(at.second));
    for (const MapLabelIndex::Span& sp : labels.spans(k)) {
      EXPECT_GE(sp.from, map_box_fit(cases[k].points, at, HW, HH));
    }
  }
}

TEST(MapBoxFit, FromThisScaleTheBoxLiesInsideAndJustBelowItDoesNot) {
  const Geos geos;
  for (const Shape& c : shapes()) {
    SCOPED_TRACE(c.what);
    const Outline points = c.points();
    const LabelSpot spot = map_label_spot(points, TOLERANCE);
    const double s = map_box_fit(points, spot.at, HW, HH);
    ASSERT_TRUE(std::isfinite(s));
    GEOSGeometry* poly = geos.polygon(c.rings);
    auto inside_at = [&](double scale) {
      GEOSGeometry* box = geos.box(spot.at.second, spot.at.first, HW / scale, HH / scale);
      const bool in = geos.contains(poly, box);
      geos.destroy(box);
      return in;
    };
    EXPECT_TRUE(inside_at(s * (1 + 1e-6)));
    EXPECT_FALSE(inside_at(s * (1 - 1e-6)));
    geos.destroy(poly);
  }
  // A rectangle's centre: the box reaches its sides as its half sizes allow.
  const Outline r = outline_of({rect(0, 0, 20, 40)});
  EXPECT_DOUBLE_EQ(map_box_fit(r, {20, 10}, HW, HH), 2.0);  // 20 px over 10 units east and west
  EXPECT_DOUBLE_EQ(map_box_fit(r, {20, 10}, 5, HH), 0.5);   // 9 px over 20 units: the width decides no more
  EXPECT_EQ(map_box_fit(r, {50, 10}, HW, HH), INF);         // outside
  // In the hole of a frame there is no box at any scale.
  EXPECT_EQ(map_box_fit(outline_of({rect(0, 0, 100, 100), rect(20, 20, 60, 60)}), {50, 50}, HW, HH), INF);
}

// The distance from p to the polyline through `pts` (closed when ring).
double to_polyline(const std::pair<double, double>& p, const std::vector<std::pair<double, double>>& pts) {
  double best = INF;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const auto [ax, ay] = pts[i];
    const auto [bx, by] = pts[i + 1];
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.first - ax) * dx + (p.second - ay) * dy) / len2, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(p.first - ax - t * dx, p.second - ay - t * dy));
  }
  return best;
}

TEST(MapPointWeights, DrawnAtTauEveryPointStaysWithinTauAndEveryRingKeepsItsBox) {
  std::mt19937 rng(11);
  std::vector<Outline> outlines;
  for (const Shape& c : shapes()) outlines.push_back(c.points());
  for (int i = 0; i < 40; ++i) outlines.push_back(outline_of({blob(rng, 1000, 2000, 50 + i, 10 + 7 * i)}));
  for (const Outline& points : outlines) {
    const std::vector<float> w = map_point_weights(points);
    ASSERT_EQ(w.size(), points.size());
    EXPECT_EQ(w.front(), INF);
    EXPECT_EQ(w.back(), INF);
    std::vector<std::size_t> before;
    for (const double tau : {0.01, 0.5, 2.0, 10.0, 1e9}) {
      SCOPED_TRACE(tau);
      std::vector<std::pair<double, double>> kept;
      std::vector<std::size_t> indices;
      for (std::size_t i = 0; i < points.size(); ++i) {
        if (w[i] < tau) continue;
        kept.emplace_back(points[i].first, points[i].second);
        indices.push_back(i);
      }
      // Each ring here is one closed run: simplified, it keeps its box and stays within τ.
      for (const Point& p : points) EXPECT_LE(to_polyline(p, kept), tau + 1e-6);
      auto box = [](const auto& pts) {
        double n0 = INF, n1 = -INF, e0 = INF, e1 = -INF;
        for (const auto& [n, e] : pts)
          n0 = std::min(n0, n), n1 = std::max(n1, n), e0 = std::min(e0, e), e1 = std::max(e1, e);
        return std::vector<double>{n0, n1, e0, e1};
      };
      EXPECT_EQ(box(kept), box(points));
      // A larger τ draws a part of what a smaller one draws.
      if (!before.empty()) {
        EXPECT_TRUE(std::includes(before.begin(), before.end(), indices.begin(), indices.end()));
      }
      before = indices;
    }
  }
}

TEST(MapRings, ARingEndsAtTheRepeatOfItsFirstPointAndRepeatsAddNothing) {
  const Point a{0, 0}, b{0, 10}, c{10, 10}, d{10, 0}, p{20, 20}, q{20, 30}, r{30, 30};
  struct Case {
    const char* what;
    Outline points;
    std::vector<std::vector<std::size_t>> want;  // each ring's points, by position
  };
  const Case cases[] = {
      {"a closed ring", {a, b, c, d, a}, {{0, 1, 2, 3}}},
      {"two rings", {a, b, c, d, a, p, q, r, p}, {{0, 1, 2, 3}, {5, 6, 7}}},
      {"the first point four times", {a, a, a, a, b, c, d, a}, {{0, 4, 5, 6}}},
      {"a point repeated inside and the closing point twice", {a, b, b, c, d, a, a}, {{0, 1, 3, 4}}},
      {"the last ring closed by its first point", {a, b, c, d, a, p, q, r}, {{0, 1, 2, 3}, {5, 6, 7}}},
      {"the first point again before three others", {a, b, a, c, a}, {{0, 1, 2, 3}}},
      {"two points after the last ring", {a, b, c, a, p, q}, {{0, 1, 2}}},
      {"fewer than three points", {a, b, b}, {}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<std::size_t>> got;
    for (const MapRing& ring : map_rings(c.points)) {
      got.emplace_back();
      map_ring_points(c.points, ring, [&](std::size_t i) { got.back().push_back(i); });
    }
    EXPECT_EQ(got, c.want);
  }
}

TEST(MapPointWeights, RepeatedPointsWeighNothingAndLeaveTheOthersAsTheyWere) {
  // A square with a point on its southern side, which any τ leaves out.
  const Point a{0, 0}, m{0, 5}, b{0, 10}, c{10, 10}, d{10, 0};
  struct Case {
    const char* what;
    Outline stored;
  };
  const Case cases[] = {
      {"the first point four times", {a, a, a, a, m, b, c, d, a}},
      {"a point repeated inside", {a, m, m, b, c, c, d, a}},
  };
  const Outline plain{a, m, b, c, d, a};
  const std::vector<float> want = map_point_weights(plain);
  ASSERT_EQ(want[1], 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> w = map_point_weights(c.stored);
    ASSERT_EQ(w.size(), c.stored.size());
    std::vector<float> kept;
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (i > 0 && c.stored[i] == c.stored[i - 1]) {
        EXPECT_EQ(w[i], 0.0f) << "point " << i;
      } else {
        kept.push_back(w[i]);
      }
    }
    EXPECT_EQ(kept, want);
  }
}

}  // namespace
}  // namespace terravid::app
