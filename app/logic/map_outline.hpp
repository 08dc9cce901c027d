#pragma once
// What the map needs of one stored outline beyond its points: where the parcel's number stands (the
// centre of the largest circle inside the outline), the scale from which a text box centred there lies
// inside the outline, and how much each point matters to the drawn shape.
//
// A stored outline holds every ring of a parcel one after another. It is read as rings: a ring ends at
// the point that repeats its first point, and what follows the last such point is a ring of its own,
// closed by its first point; a point that repeats the one before it adds nothing. A point lies inside
// the outline when it lies inside an odd number of its rings, so holes are outside.
#include <cstddef>
#include <vector>

#include "terravid/model/model.hpp"

namespace terravid::app {

// One ring of a stored outline: the points [begin, end) of the outline, without those that repeat the
// point before them; the point at `end`, where there is one, is the repeat of `begin` that closes it.
struct MapRing {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The rings of `points` as the rule above reads them, in stored order, each of at least 3 points.
std::vector<MapRing> map_rings(const Outline& points);

// Calls f(i) for the position i in `points` of each point of `ring`, in order.
template <class F>
void map_ring_points(const Outline& points, const MapRing& ring, F f) {
  for (std::size_t i = ring.begin; i < ring.end; ++i) {
    if (i == ring.begin || points[i] != points[i - 1]) f(i);
  }
}

// Where a parcel's number stands, and how good a spot it is.
struct LabelSpot {
  Point at{};           // (northing, easting), inside the outline when radius > 0
  double radius = 0.0;  // distance from `at` to the nearest edge; 0: the outline encloses no area
  double bound = 0.0;   // no circle inside the outline is larger than this (radius ≤ bound)
};

// The most squares the search of map_label_spot looks at: a bound on the time any one outline takes.
inline constexpr int MAP_SPOT_MAX_SQUARES = 1 << 14;

// The centre of the largest circle inside the outline (its pole of inaccessibility), its radius found to
// within `tolerance`: bound − radius ≤ tolerance. Where several centres are equally good, the area centroid
// of the outline is kept when it is one of them, so that a rectangle's is its centre. An outline that
// encloses no area gives radius 0 at the mean of its points.
// An outline that needs more than MAP_SPOT_MAX_SQUARES squares gets the best centre among them, still
// inside it, and a bound that says how much larger the largest circle may be (bound − radius then exceeds
// the tolerance): a strip thousands of times longer than wide whose width changes along it, such as a
// road of 20 km from 2 to 6 m wide, or a needle far thinner than the tolerance.
LabelSpot map_label_spot(const Outline& points, double tolerance);

// The smallest scale (pixels per unit) from which a box reaching half_w pixels east and west and half_h
// pixels north and south of `at` lies wholly inside the outline; infinity when `at` is not inside it or
// the scale runs past the doubles.
double map_box_fit(const Outline& points, Point at, double half_w, double half_h);

// One weight per point of `points`, in map units: drawing only the points whose weight is at least τ
// keeps every ring within τ of its stored shape (a Douglas–Peucker simplification at τ). The ends of each
// ring (its first point and the repeat that closes it) and its points furthest north, south, east and
// west weigh infinity, so that every ring keeps its box at any τ; a point on the line between its
// neighbours that remain weighs 0. Points after the last ring are simplified as one open line with both
// its ends kept.
std::vector<float> map_point_weights(const Outline& points);

}  // namespace terravid::app
