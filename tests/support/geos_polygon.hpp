#pragma once
// GEOS geometries of the map's outlines, for an answer of its own to what the map works out.
#include <geos_c.h>

#include <vector>

#include "app/logic/map_outline.hpp"
#include "terravid/model/model.hpp"

namespace terravid::test {

// A GEOS polygon of a stored outline read as the map reads it (map_rings): its first ring the shell, the
// others holes; null when it has no ring or GEOS refuses it.
inline GEOSGeometry* geos_polygon(GEOSContextHandle_t h, const Outline& points) {
  std::vector<GEOSGeometry*> rings;
  for (const app::MapRing& ring : app::map_rings(points)) {
    std::vector<std::size_t> at;
    app::map_ring_points(points, ring, [&](std::size_t i) { at.push_back(i); });
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(at.size() + 1), 2);
    for (std::size_t i = 0; i <= at.size(); ++i) {
      const Point& p = points[at[i % at.size()]];
      GEOSCoordSeq_setXY_r(h, s, static_cast<unsigned>(i), p.second, p.first);
    }
    GEOSGeometry* r = GEOSGeom_createLinearRing_r(h, s);
    if (r != nullptr) rings.push_back(r);
  }
  if (rings.empty()) return nullptr;
  return GEOSGeom_createPolygon_r(h, rings[0], rings.data() + 1, static_cast<unsigned>(rings.size() - 1));
}

// A GEOS polygon of the box reaching hw east and west and hh north and south of (e, n).
inline GEOSGeometry* geos_box(GEOSContextHandle_t h, double e, double n, double hw, double hh) {
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, 5, 2);
  const double xs[] = {e - hw, e + hw, e + hw, e - hw, e - hw};
  const double ys[] = {n - hh, n - hh, n + hh, n + hh, n - hh};
  for (unsigned i = 0; i < 5; ++i) GEOSCoordSeq_setXY_r(h, s, i, xs[i], ys[i]);
  return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
}

}  // namespace terravid::test
