// Where the map puts each parcel's number: the centre of the largest circle inside its outline, found by
// map_label_spot and by GEOS's GEOSMaximumInscribedCircle_r on the same outlines at the tolerance the map
// uses, one thread each. Prints, per file, the time of each, the slowest outline of each, how far the
// radii found lie apart and how many outlines stopped at the cap of cells before reaching the tolerance.
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "app/logic/map_labels.hpp"
#include "app/logic/map_outline.hpp"
#include "app/logic/map_view.hpp"
#include "terravid/register/reader.hpp"
#include "tests/support/geos_polygon.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "użycie: map_label_bench PLIK.gml...\n");
    return 2;
  }
  GEOSContextHandle_t h = GEOS_init_r();
  try {
    for (int a = 1; a < argc; ++a) {
      terravid::Register reg = terravid::parse(argv[a]);
      auto dzialki = std::make_shared<const std::vector<terravid::Parcel>>(std::move(reg.dzialki));
      const auto shapes = terravid::app::map_shapes(dzialki, nullptr);
      if (shapes->empty()) continue;
      const double tolerance = terravid::app::map_label_tolerance(*shapes->extent);

      std::vector<const terravid::Outline*> outlines;
      for (const auto& p : shapes->parcels) outlines.push_back(p.points);
      std::vector<double> own_radius(outlines.size()), own_us(outlines.size());
      std::size_t capped = 0;
      const auto t_own = Clock::now();
      for (std::size_t k = 0; k < outlines.size(); ++k) {
        const auto t0 = Clock::now();
        const terravid::app::LabelSpot s = terravid::app::map_label_spot(*outlines[k], tolerance);
        own_us[k] = ms_since(t0) * 1000.0;
        own_radius[k] = s.radius;
        if (s.bound - s.radius > tolerance * (1 + 1e-9)) ++capped;
      }
      const double own_ms = ms_since(t_own);

      std::vector<GEOSGeometry*> polygons;
      for (const terravid::Outline* o : outlines) polygons.push_back(terravid::test::geos_polygon(h, *o));
      std::vector<double> geos_us(outlines.size(), 0.0);
      std::size_t refused = 0, below = 0;
      double apart = 0.0;
      const auto t_geos = Clock::now();
      for (std::size_t k = 0; k < outlines.size(); ++k) {
        if (polygons[k] == nullptr) {
          ++refused;
          continue;
        }
        const auto t0 = Clock::now();
        GEOSGeometry* line = GEOSMaximumInscribedCircle_r(h, polygons[k], tolerance);
        geos_us[k] = ms_since(t0) * 1000.0;
        double r = 0.0;
        if (line == nullptr || GEOSLength_r(h, line, &r) != 1) {
          ++refused;
        } else {
          apart = std::max(apart, std::abs(r - own_radius[k]));
          if (own_radius[k] < r - 2 * tolerance) ++below;
        }
        if (line != nullptr) GEOSGeom_destroy_r(h, line);
      }
      const double geos_ms = ms_since(t_geos);
      for (GEOSGeometry* g : polygons)
        if (g != nullptr) GEOSGeom_destroy_r(h, g);

      std::printf(
          "%s: %zu działek, tolerancja %.3g; własne %.1f ms (najdłużej %.0f µs), GEOS %.1f ms (najdłużej %.0f "
          "µs), GEOS / własne %.1f; promienie różne o najwyżej %.3g, własny mniejszy o ponad 2 tolerancje: "
          "%zu; limit komórek: %zu; GEOS odmówił: %zu\n",
          argv[a], outlines.size(), tolerance, own_ms, *std::max_element(own_us.begin(), own_us.end()), geos_ms,
          *std::max_element(geos_us.begin(), geos_us.end()), geos_ms / own_ms, apart, below, capped, refused);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    GEOS_finish_r(h);
    return 1;
  }
  GEOS_finish_r(h);
  return 0;
}
