#pragma once
// What the map needs of one stored outline beyond its points: where the parcel's number stands (the
// centre of the largest circle inside the outline), the scale from which a text box centred there lies
// inside the outline, and how much each point matters to the drawn shape.
//
// A stored outline holds every ring of a parcel one after another. It is read as rings: a ring ends at
// the point that repeats its first point, and what follows the last such point is a ring of its own,
// closed by its first point; a point that repeats the one before it adds nothing. A point lies inside
// the outline when it lies inside an odd number of its rings, so holes are outside.
#include <vector>

#include "terravid/model/model.hpp"

namespace terravid::app {

struct LabelSpot {
  Point at{};           // (northing, easting), inside the outline when radius > 0
  double radius = 0.0;  // distance from `at` to the nearest edge; 0: the outline encloses no area
  double bound = 0.0;   // no circle inside the outline is larger than this (radius ≤ bound)
};

// The centre of the largest circle inside the outline (its pole of inaccessibility), its radius found to
// within `tolerance`: bound − radius ≤ tolerance. Where several centres are equally good, the area centroid
// of the outline is kept when it is one of them, so that a rectangle's is its centre. An outline that
// encloses no area gives radius 0 at the mean of its points.
LabelSpot map_label_spot(const Outline& points, double tolerance);

// The smallest scale (pixels per unit) from which a box reaching half_w pixels east and west and half_h
// pixels north and south of `at` lies wholly inside the outline; infinity when `at` is not inside it.
double map_box_fit(const Outline& points, Point at, double half_w, double half_h);

// One weight per point of `points`, in map units: drawing only the points whose weight is at least τ
// keeps every ring within τ of its stored shape (a Douglas–Peucker simplification at τ). The ends of each
// ring and its points furthest north, south, east and west weigh infinity, so that every ring keeps its
// box at any τ; a point on the line between its neighbours that remain weighs 0.
std::vector<float> map_point_weights(const Outline& points);

}  // namespace terravid::app
