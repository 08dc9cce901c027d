#pragma once
// The map's two geometric words: a box of the map's coordinates and a vector of them, both easting
// first, as the canvas reads them (the model's Point is (northing, easting)).
#include <algorithm>
#include <limits>
#include <span>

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

// A point of the map, or a difference of two: easting and northing.
struct MapVec {
  double e = 0.0;
  double n = 0.0;
};

namespace map_detail {

// The smallest box holding every point of `points`, each read as a MapVec by `en`.
template <class Points, class En>
MapRect box_of(const Points& points, En en) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  MapRect r{inf, inf, -inf, -inf};
  for (const auto& p : points) {
    const MapVec v = en(p);
    r.e0 = std::min(r.e0, v.e);
    r.e1 = std::max(r.e1, v.e);
    r.n0 = std::min(r.n0, v.n);
    r.n1 = std::max(r.n1, v.n);
  }
  return r;
}

}  // namespace map_detail

// The smallest box holding every point; for no points, a box that holds nothing (e0 = n0 = +∞).
inline MapRect map_box_of(const Outline& points) {
  return map_detail::box_of(points, [](const Point& p) { return MapVec{p.second, p.first}; });
}
// The smallest box holding every vector, as above.
inline MapRect map_box_of(std::span<const MapVec> points) {
  return map_detail::box_of(points, [](const MapVec& v) { return v; });
}

}  // namespace terravid::app
