#pragma once
// The map's two geometric words: a box of the map's coordinates and a vector of them, both easting
// first, as the canvas reads them (the model's Point is (northing, easting)).
#include <algorithm>
#include <limits>

#include "terravid/model/model.hpp"

namespace terravid::app {

// A box of the map in its coordinates: eastings e0 ≤ e1, northings n0 ≤ n1.
struct MapRect {
  double e0 = 0.0;
  double n0 = 0.0;
  double e1 = 0.0;
  double n1 = 0.0;

  // The two boxes share at least a point.
  bool meets(const MapRect& o) const { return e0 <= o.e1 && o.e0 <= e1 && n0 <= o.n1 && o.n0 <= n1; }
  // `o` lies wholly inside this box.
  bool holds(const MapRect& o) const { return e0 <= o.e0 && o.e1 <= e1 && n0 <= o.n0 && o.n1 <= n1; }
};

// The smallest box holding both.
inline MapRect map_cover(const MapRect& a, const MapRect& b) {
  return {std::min(a.e0, b.e0), std::min(a.n0, b.n0), std::max(a.e1, b.e1), std::max(a.n1, b.n1)};
}

// The smallest box holding every point; for no points, a box that holds nothing (e0 = n0 = +∞).
inline MapRect map_box_of(const Outline& points) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  MapRect r{inf, inf, -inf, -inf};
  for (const Point& p : points) {
    r.e0 = std::min(r.e0, p.second);
    r.e1 = std::max(r.e1, p.second);
    r.n0 = std::min(r.n0, p.first);
    r.n1 = std::max(r.n1, p.first);
  }
  return r;
}

// A point of the map, or a difference of two: easting and northing.
struct MapVec {
  double e = 0.0;
  double n = 0.0;
};

}  // namespace terravid::app
