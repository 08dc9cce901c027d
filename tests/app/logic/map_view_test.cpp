// The parcel map without Tk: shapes of a file, fit and refit, extreme extents and sizes, zoom limits,
// pan and click, the double click, colours, hit tags and the scales at which labels show.
#include "app/logic/map_view.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/logic/map_labels.hpp"

namespace terravid::app {
namespace {

// Checks how parcel and building outlines become drawable shapes with a common extent, and how a
// view state turns that extent into canvas pixels. Outlines pass through map_shapes. Its extent
// goes to map_prepare_view, which fits or keeps the scale and offsets in a MapViewState and
// returns the transform for drawing. Zoom, pan, release and double click change that same state
// between drawings, so the tests replay event sequences on it in order: a press before motion, a
// release before the next press. Clearing the scale is how an event asks for a refit at the next
// drawing.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Sets only the number and the outline; every other field keeps its default, so a test that uses
// this depends on these two alone.
Parcel parcel(std::string nr, Outline geom) {
  Parcel p;
  p.nr = std::move(nr);
  p.geom = std::move(geom);
  return p;
}

// The parcels move into a shared const vector that the shapes hold on to as dzialki, so pointers
// to outlines stored there remain valid for as long as the returned shapes live.
std::shared_ptr<const MapShapes> shapes_of(std::vector<Parcel> parcels, std::vector<Outline> budynki = {}) {
  auto meta = std::make_shared<RegisterMeta>();
  meta->budynki = std::move(budynki);
  return map_shapes(std::make_shared<const std::vector<Parcel>>(std::move(parcels)), std::move(meta));
}

// The label point of each drawn parcel, as the labels' index holds it (no widths: every parcel gets its
// point, none a label).
std::vector<Point> label_points(const MapShapes& shapes) {
  const MapLabelIndex labels = map_place_labels(shapes, {}, 1.0, 0.0);
  std::vector<Point> out;
  for (std::size_t k = 0; k < shapes.parcels.size(); ++k) out.push_back(labels.at(k));
  return out;
}

// Gives each drawn shape's position in the file's own list, not in the list of drawn shapes, so
// gaps show which outlines were left out.
std::vector<std::uint32_t> indices(const std::vector<MapShapes::Shape>& shapes) {
  std::vector<std::uint32_t> out;
  for (const auto& s : shapes) out.push_back(s.index);
  return out;
}

TEST(MapShapes, DrawsOutlinesOfThreeUsablePointsOrMore) {
  // Northings 10 to 12 and eastings 0 to 2, closed by its first point. All five points are finite,
  // so nothing has to be dropped from it.
  const Outline square = {{10, 0}, {10, 2}, {12, 2}, {12, 0}, {10, 0}};
  auto shapes = shapes_of({
      parcel("1", square), parcel("2", {{0, 0}, {1, 1}}),         // two points
      parcel("3", {}),                                            // no outline
      parcel("4", {{20, 0}, {INF, 5}, {20, 2}, {22, 2}}),         // one infinite point of four
      parcel("5", {{-900, -900}, {NaN, 1}, {-901, -901}}),        // two usable of three
      parcel("6", {{30, 30}, {30, -INF}, {NaN, NaN}, {31, 31}}),  // two usable of four
  });
  // Parcels "1" and "4" are left. The fourth loses its infinite point and still has three, just
  // enough, while the fifth and sixth come down to two.
  EXPECT_EQ(indices(shapes->parcels), (std::vector<std::uint32_t>{0, 3}));
  EXPECT_TRUE(shapes->buildings.empty());

  // The stored outline itself when every point is usable; a copy without the others otherwise.
  EXPECT_EQ(shapes->parcels[0].points, &(*shapes->dzialki)[0].geom);
  // The surviving points keep their stored order, since the ring is drawn by joining them in
  // sequence.
  EXPECT_EQ(*shapes->parcels[1].points, (Outline{{20, 0}, {20, 2}, {22, 2}}));

  // The label stands at the centre of the largest circle inside the outline: the square's centre, the
  // right triangle's incircle, not the mean of the points.
  const std::vector<Point> at = label_points(*shapes);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_NEAR(at[0].first, 11, 1e-9);
  EXPECT_NEAR(at[0].second, 1, 1e-9);
  // The legs from the right angle at (20, 2) are both 2 long, so the incircle's radius is (2 + 2 -
  // 2√2) / 2 = 2 - √2, about 0.586. The centre lies that far from each leg: northing 20.586,
  // easting 1.414.
  const double r = 2 - std::sqrt(2.0);
  EXPECT_NEAR(at[1].first, 20 + r, 1e-4);
  EXPECT_NEAR(at[1].second, 2 - r, 1e-4);

  // Points of outlines that are not drawn do not widen the extent.
  ASSERT_TRUE(shapes->extent);
  // The south edge comes from the square and the north edge from the triangle's point at 22. The
  // finite points at -900 and 30 belong to parcels that are not drawn, so they must not count
  // here.
  EXPECT_EQ(shapes->extent->n0, 10);
  EXPECT_EQ(shapes->extent->n1, 22);
  EXPECT_EQ(shapes->extent->e0, 0);
  EXPECT_EQ(shapes->extent->e1, 2);
}

TEST(MapShapes, BuildingsAloneAreDrawnAndWidenTheExtent) {
  // The lone parcel has two points and is dropped, so the extent can come only from buildings. The
  // second building is left with two finite points and drops out as well, which leaves positions 0
  // and 2.
  auto shapes = shapes_of({parcel("1", {{0, 0}, {1, 1}})},
                          {{{5, 5}, {5, 7}, {8, 7}, {5, 5}}, {{INF, 1}, {2, 2}, {3, 3}}, {{-1, 9}, {-1, 10}, {0, 10}}});
  EXPECT_TRUE(shapes->parcels.empty());
  EXPECT_EQ(indices(shapes->buildings), (std::vector<std::uint32_t>{0, 2}));
  ASSERT_TRUE(shapes->extent);
  EXPECT_EQ(shapes->extent->n0, -1);
  EXPECT_EQ(shapes->extent->n1, 8);
  EXPECT_EQ(shapes->extent->e0, 5);
  EXPECT_EQ(shapes->extent->e1, 10);
}

TEST(MapShapes, NothingToDrawGivesNoExtent) {
  // Both arguments may be null, as before a file is loaded; the result is still an object that can
  // be asked whether it is empty.
  EXPECT_TRUE(map_shapes(nullptr, nullptr)->empty());
  EXPECT_TRUE(shapes_of({})->empty());
  EXPECT_TRUE(shapes_of({parcel("1", {{0, 0}, {1, 1}}), parcel("2", {{INF, 0}, {1, NaN}, {2, 2}, {3, 3}})},
                        {{{0, 0}, {NaN, 0}, {1, 1}}})
                  ->empty());
}

// An extent of 200 × 100 (easting × northing) from (5000, 1000).
constexpr MapRect EXTENT{5000, 1000, 5200, 1100};

TEST(MapView, RefitsWithoutAViewOnAnotherFileAndWhenAnAutomaticViewIsResized) {
  struct Case {
    const char* what;
    MapViewState before;
    int stamp, width, height;
    bool refit;
    int fit_w, fit_h;
  };
  MapViewState automatic;
  // Differs on purpose from the fit for 400 × 300, which is min(368 / 200, 268 / 100) = 1.84 with
  // offsets 16 and 58. A refit therefore shows in the scale and in both offsets.
  automatic.s = 2.0;
  automatic.ox = 7.0;  // a small pan's shift
  automatic.oy = 9.0;
  automatic.stamp = 3;
  automatic.fit_w = 400;
  automatic.fit_h = 300;
  MapViewState manual = automatic;
  manual.user = true;
  MapViewState stale_automatic = automatic;
  // Stamp and canvas size still match here, so the missing scale is the only thing that can cause
  // the refit.
  stale_automatic.s.reset();

  const Case cases[] = {
      {"no view yet", MapViewState{}, 3, 400, 300, true, 400, 300},
      {"view cleared by a fit", stale_automatic, 3, 400, 300, true, 400, 300},
      {"automatic, same size and stamp", automatic, 3, 400, 300, false, 400, 300},
      {"automatic, resized", automatic, 3, 500, 300, true, 500, 300},
      {"automatic, another file", automatic, 4, 400, 300, true, 400, 300},
      {"manual, resized", manual, 3, 800, 600, false, 400, 300},
      {"manual, another file", manual, 4, 400, 300, true, 400, 300},
      {"40 × 30 canvas counts as 50 × 50", MapViewState{}, 3, 40, 30, true, 50, 50},
      {"unmapped canvas", MapViewState{}, 3, 1, 1, true, 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapViewState v = c.before;
    const MapTransform t = map_prepare_view(v, EXTENT, c.stamp, c.width, c.height);
    const double w = std::max(50, c.width);
    const double h = std::max(50, c.height);
    // The 32 leaves a margin of 16 pixels on either side, and the tighter direction decides. At
    // 500 × 300 that is min(2.34, 2.68) = 2.34; a 40 × 30 canvas counts as 50 × 50 and gives
    // min(0.09, 0.18) = 0.09.
    const double s_fit = std::min((w - 32) / 200, (h - 32) / 100);
    ASSERT_TRUE(v.s_fit);
    EXPECT_DOUBLE_EQ(*v.s_fit, s_fit);  // stored by every drawing
    // The size kept is that of the last fit, not of the last drawing. The manual view resized to
    // 800 × 600 keeps 400 × 300 here, although its s_fit has already moved to 3.84.
    EXPECT_EQ(v.fit_w, c.fit_w);
    EXPECT_EQ(v.fit_h, c.fit_h);
    if (c.refit) {
      EXPECT_EQ(*v.s, s_fit);
      EXPECT_DOUBLE_EQ(v.ox, (w - 200 * s_fit) / 2);
      EXPECT_DOUBLE_EQ(v.oy, (h - 100 * s_fit) / 2);
      EXPECT_EQ(v.stamp, c.stamp);
      EXPECT_FALSE(v.user);
    } else {
      EXPECT_EQ(v.s, c.before.s);
      EXPECT_EQ(v.ox, c.before.ox);
      EXPECT_EQ(v.oy, c.before.oy);
      EXPECT_EQ(v.user, c.before.user);
    }
    // The transform is anchored at the extent's north-west corner, easting 5000 and northing 1100,
    // because canvas y grows downwards while northings grow upwards.
    EXPECT_EQ(t, (MapTransform{*v.s, v.ox, v.oy, 5000, 1100}));
  }
}

TEST(MapView, FitCentresTheExtentEastRightNorthUp) {
  MapViewState v;
  const MapTransform t = map_prepare_view(v, EXTENT, 0, 432, 432);
  // 400 / 200 = 2 px per unit across; the 200 px tall picture is centred in 432.
  EXPECT_EQ(*v.s, 2.0);
  EXPECT_DOUBLE_EQ(t.x(5000), 16);
  EXPECT_DOUBLE_EQ(t.x(5200), 416);
  EXPECT_DOUBLE_EQ(t.y(1100), 116);
  EXPECT_DOUBLE_EQ(t.y(1000), 316);
}

TEST(MapView, DegenerateExtentsStayFinite) {
  struct Case {
    const char* what;
    MapRect extent;
    double s_fit;
  };
  // A side of no length must not lead to a division by zero. The side that has a length decides
  // the scale, and a single point is fitted as if it were 1e-9 units across.
  const Case cases[] = {
      {"one easting: fitted by the northings", {7, 0, 7, 10}, (300.0 - 32) / 10},
      {"one northing: fitted by the eastings", {0, 3, 20, 3}, (400.0 - 32) / 20},
      {"one point", {7, 3, 7, 3}, (300.0 - 32) / 1e-9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapViewState v;
    map_prepare_view(v, c.extent, 0, 400, 300);
    EXPECT_DOUBLE_EQ(*v.s, c.s_fit);
    EXPECT_TRUE(std::isfinite(v.ox));
    EXPECT_TRUE(std::isfinite(v.oy));
  }
}

// A freshly fitted automatic view with round numbers: scale 2, offsets 16 and 116, stamp 0. The
// zoom and pan tests below start from it and rely on these values.
MapViewState fitted() {
  MapViewState v;
  map_prepare_view(v, EXTENT, 0, 432, 432);
  return v;
}

// From -1e308 to 1e308 is 2e308, more than the largest double (about 1.8e308), so subtracting the
// two ends directly gives infinity. Extents built from this value test that the fit avoids that.
constexpr double BIG = 1e308;
constexpr double DMAX = std::numeric_limits<double>::max();

TEST(MapView, ExtremeFiniteExtentsFitInsideTheCanvas) {
  struct Case {
    const char* what;
    Outline outline;  // (northing, easting)
  };
  const Case cases[] = {
      {"±1e308 eastings", {{0, -BIG}, {0, BIG}, {1, 0}}},
      {"±1e308 northings", {{-BIG, 0}, {BIG, 0}, {0, 1}}},
      {"±1e308 both ways", {{-BIG, -BIG}, {BIG, BIG}, {BIG, -BIG}, {-BIG, BIG}}},
      {"the largest doubles", {{-DMAX, -DMAX}, {DMAX, DMAX}, {DMAX, -DMAX}}},
      {"1e-300 wide", {{0, 0}, {1, 0}, {0, 1e-300}}},
      {"1e-300 both ways", {{0, 0}, {1e-300, 0}, {0, 1e-300}}},
      {"one point", {{5e6, 6e6}, {5e6, 6e6}, {5e6, 6e6}}},
      {"one point at the largest double", {{DMAX, -DMAX}, {DMAX, -DMAX}, {DMAX, -DMAX}}},
      {"1e308 tall and 1e-300 wide", {{-BIG, 0}, {BIG, 1e-300}, {0, 0}}},
      {"a town and one point far out", {{5e6, 6e6}, {5e6 + 10, 6e6}, {5e6, 6e6 + 10}, {BIG, -BIG}}},
  };
  constexpr int W = 400;
  constexpr int H = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto shapes = shapes_of({parcel("1", c.outline)});
    // Even three equal points count as a drawable outline: the rule is the number of finite
    // points, not the area. The label must then still get a finite place.
    ASSERT_EQ(shapes->parcels.size(), 1u);
    const Point label = label_points(*shapes)[0];
    ASSERT_TRUE(std::isfinite(label.first) && std::isfinite(label.second));
    const MapRect& x = *shapes->extent;
    MapViewState v;
    const MapTransform t = map_prepare_view(v, x, 0, W, H);
    ASSERT_TRUE(std::isfinite(t.s) && t.s > 0);
    ASSERT_TRUE(std::isfinite(t.ox) && std::isfinite(t.oy));

    // Every point, the label and the extent's corners land on the canvas.
    Outline points = c.outline;
    points.push_back(label);
    points.insert(points.end(), {{x.n0, x.e0}, {x.n1, x.e1}});
    for (const Point& q : points) {
      SCOPED_TRACE(testing::Message() << q.first << ", " << q.second);
      EXPECT_GE(t.x(q.second), 0);
      EXPECT_LE(t.x(q.second), W);
      EXPECT_GE(t.y(q.first), 0);
      EXPECT_LE(t.y(q.first), H);
    }

    // Zoomed in 20 steps about a corner (to 60 fit scales where 20 pixels per unit is less), the
    // points still stand where the canvas takes them.
    for (int i = 0; i < 20; ++i) map_zoom_at(v, MAP_ZOOM_IN, 0, 0);
    const MapTransform z = map_prepare_view(v, x, 0, W, H);
    // Twenty steps of 1.25 multiply the scale by about 86.7. That passes 60 fit scales, so small
    // extents stop at the limit, while huge ones, whose limit is set in pixels per unit, reach the
    // full 86.7.
    EXPECT_DOUBLE_EQ(z.s, std::min(*v.s_fit * std::pow(MAP_ZOOM_IN, 20), map_zoom_limit(*v.s_fit)));
    for (const Point& q : points) {
      // map_canvas_coord returns its input unchanged only within the coordinate limit, so equality
      // shows that no point had to be clamped and the drawn shape is not distorted.
      EXPECT_EQ(map_canvas_coord(z.x(q.second)), z.x(q.second));
      EXPECT_EQ(map_canvas_coord(z.y(q.first)), z.y(q.first));
    }
  }
}

TEST(MapView, IntSizesAndPointerPositionsCannotOverflow) {
  struct SizeCase {
    int width, height;
    std::pair<int, int> fit;
  };
  // Each side is clamped separately, to between 50 and MAP_MAX_SIDE, so a negative width beside a
  // huge height yields one value from each end.
  constexpr SizeCase sizes[] = {
      {INT_MIN, INT_MIN, {50, 50}},
      {INT_MAX, INT_MAX, {MAP_MAX_SIDE, MAP_MAX_SIDE}},
      {-1, INT_MAX, {50, MAP_MAX_SIDE}},
      {400, 300, {400, 300}},
  };
  for (SizeCase c : sizes) {
    SCOPED_TRACE(testing::Message() << c.width << " × " << c.height);
    EXPECT_EQ(map_fit_size(c.width, c.height), c.fit);
    const double s = map_fit_scale(EXTENT, c.width, c.height);
    // The raw size and its clamped form must give the same scale; otherwise the stored fit size
    // would not describe the scale it was computed for.
    EXPECT_EQ(s, map_fit_scale(EXTENT, c.fit.first, c.fit.second));
    EXPECT_TRUE(std::isfinite(s) && s > 0);
  }

  struct PanCase {
    int x0, y0, x1, y1;
  };
  // From INT_MIN to INT_MAX is 4294967295, which does not fit an int, and signed overflow is
  // undefined behaviour. The travel has to be computed in double, where these whole numbers are
  // exact and can be compared with EXPECT_EQ.
  constexpr PanCase pans[] = {
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
      {INT_MAX, 0, INT_MIN, 0},
      {0, INT_MAX, 0, INT_MIN},
      {INT_MIN, INT_MAX, INT_MAX, INT_MIN},
  };
  for (PanCase c : pans) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " → " << c.x1 << "," << c.y1);
    MapViewState v = fitted();
    const MapViewState start = v;
    map_pan_start(v, c.x0, c.y0);
    ASSERT_TRUE(map_pan_move(v, c.x1, c.y1));
    const double dx = static_cast<double>(c.x1) - c.x0;
    const double dy = static_cast<double>(c.y1) - c.y0;
    EXPECT_EQ(v.ox, start.ox + dx);
    EXPECT_EQ(v.oy, start.oy + dy);
    EXPECT_EQ(v.moved, std::abs(dx) + std::abs(dy));
    EXPECT_TRUE(v.user);
    EXPECT_EQ(map_release(v), MapRelease::drag);
  }

  struct CoordCase {
    double in, want;
  };
  // Values up to the limit pass unchanged, larger ones and the infinities go to the limit on their
  // own side, and NaN, which has no side, becomes 0.
  const CoordCase coords[] = {
      {12.5, 12.5},
      {-3e6, -3e6},
      {MAP_COORD_LIMIT, MAP_COORD_LIMIT},
      {1e300, MAP_COORD_LIMIT},
      {-INF, -MAP_COORD_LIMIT},
      {INF, MAP_COORD_LIMIT},
      {NaN, 0},
  };
  for (CoordCase c : coords) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(map_canvas_coord(c.in), c.want);
  }
}

TEST(MapZoom, StopsAtSixtyAndAtOneFifthOfTheFitScale) {
  MapViewState v = fitted();
  const double fit = *v.s_fit;
  for (int i = 1; i <= 18; ++i) ASSERT_TRUE(map_zoom_at(v, MAP_ZOOM_IN, 216, 216)) << i;
  // 1.25 to the 18th is 55.51, so the 19th step would reach 69.4 and is cut to 60. It still
  // returns true because the scale changed; only the call after it, which changes nothing, returns
  // false and leaves the offsets alone.
  EXPECT_NEAR(*v.s / fit, 55.51, 0.01);
  EXPECT_TRUE(map_zoom_at(v, MAP_ZOOM_IN, 216, 216));
  EXPECT_EQ(*v.s, fit * 60);
  const MapViewState at_limit = v;
  EXPECT_FALSE(map_zoom_at(v, MAP_ZOOM_IN, 10, 10));
  EXPECT_EQ(v.s, at_limit.s);
  EXPECT_EQ(v.ox, at_limit.ox);

  v = fitted();
  for (int i = 1; i <= 7; ++i) ASSERT_TRUE(map_zoom_at(v, MAP_ZOOM_OUT, 216, 216)) << i;
  // 0.8 to the 7th is 0.2097, and the eighth step would give 0.168, so it is cut to 0.2 in the
  // same way.
  EXPECT_NEAR(*v.s / fit, 0.21, 0.001);
  EXPECT_TRUE(map_zoom_at(v, MAP_ZOOM_OUT, 216, 216));
  EXPECT_EQ(*v.s, fit * 0.2);
  EXPECT_FALSE(map_zoom_at(v, MAP_ZOOM_OUT, 216, 216));
}

TEST(MapZoom, ACountyReachesTwentyPixelsPerMetre) {
  // 30 km across: 60 fit scales leave a 20 m parcel about 20 pixels wide, too narrow for its number.
  const MapRect county{7'500'000, 5'800'000, 7'530'000, 5'830'000};
  MapViewState v;
  map_prepare_view(v, county, 1, 800, 600);
  // min(768, 568) / 30000 is about 0.0189 pixels per metre. Sixty times that is only 1.14, so the
  // limit in pixels per unit takes over.
  const double fit = *v.s_fit;
  ASSERT_LT(fit * MAP_ZOOM_MAX, MAP_ZOOM_MAX_PX);
  int steps = 0;
  while (map_zoom_at(v, MAP_ZOOM_IN, 400, 300)) ++steps;
  EXPECT_EQ(*v.s, MAP_ZOOM_MAX_PX);
  // The ratio 20 / 0.0189 is about 1056, and its logarithm to base 1.25 is 31.2, so 32 steps
  // succeed. The last one is cut short at the limit but still counts as a change.
  EXPECT_EQ(steps, static_cast<int>(std::ceil(std::log(MAP_ZOOM_MAX_PX / fit) / std::log(MAP_ZOOM_IN))));
  // The lower limit stays a fifth of the fit.
  while (map_zoom_at(v, MAP_ZOOM_OUT, 400, 300)) {
  }
  EXPECT_DOUBLE_EQ(*v.s, fit * MAP_ZOOM_MIN);
}

TEST(MapZoom, ThousandsOfWheelStepsKeepTheViewOfAHugeExtentFinite) {
  constexpr double E307 = 1e307;
  struct Case {
    const char* what;
    Outline outline;  // (northing, easting)
  };
  const Case cases[] = {
      {"a ±1e307 square", {{-E307, -E307}, {-E307, E307}, {E307, E307}, {E307, -E307}, {-E307, -E307}}},
      {"a ±1e308 square", {{-BIG, -BIG}, {-BIG, BIG}, {BIG, BIG}, {BIG, -BIG}, {-BIG, -BIG}}},
      {"the largest doubles", {{-DMAX, -DMAX}, {DMAX, DMAX}, {DMAX, -DMAX}}},
  };
  // At 20 pixels per unit a ±1e307 square would be 4e308 pixels wide, beyond the largest double,
  // so coordinates and offsets need care even when the scale itself is ordinary.
  constexpr int W = 400;
  constexpr int H = 300;
  const std::pair<int, int> pointers[] = {{0, 0}, {W / 2, H / 2}, {W - 1, H - 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto shapes = shapes_of({parcel("1", c.outline)});
    const MapRect& x = *shapes->extent;
    // Each end is halved before the addition, since two ends of the same sign near the largest
    // double would overflow when summed.
    const Point middle{x.n0 * 0.5 + x.n1 * 0.5, x.e0 * 0.5 + x.e1 * 0.5};
    for (const auto& [mx, my] : pointers) {
      SCOPED_TRACE(testing::Message() << "pointer at " << mx << ", " << my);
      MapViewState v;
      map_prepare_view(v, x, 0, W, H);
      const double fit = *v.s_fit;
      auto finite = [&](const MapTransform& t) {
        for (const Point& q : {Point{x.n0, x.e0}, Point{x.n1, x.e1}, middle}) {
          if (!std::isfinite(t.x(q.second)) || !std::isfinite(t.y(q.first))) return false;
        }
        return std::isfinite(t.ox) && std::isfinite(t.oy);
      };
      // The wheel turned in well past the limit, out to the lower one, and in again.
      for (const double factor : {MAP_ZOOM_IN, MAP_ZOOM_OUT, MAP_ZOOM_IN}) {
        // Without the limit, 1.25 to the 4000th is about 1e387 and would overflow. Checking after
        // every step also catches a value that is infinite only on the way.
        for (int i = 0; i < 4000; ++i) {
          map_zoom_at(v, factor, mx, my);
          ASSERT_TRUE(finite(map_prepare_view(v, x, 0, W, H))) << "step " << i;
        }
      }
      EXPECT_EQ(*v.s, map_zoom_limit(fit));
      EXPECT_GT(*v.s, fit * MAP_ZOOM_MAX);
      // Zoomed in about the middle, the middle stays where it was, far from the clamp.
      if (mx == W / 2) {
        const MapTransform t = map_prepare_view(v, x, 0, W, H);
        EXPECT_NEAR(t.x(middle.second), W / 2.0, 1.0);
        EXPECT_NEAR(t.y(middle.first), H / 2.0, 1.0);
      }
    }
  }
}

TEST(MapZoom, KeepsThePointUnderThePointerAndMakesTheViewManual) {
  MapViewState v = fitted();
  const MapTransform before{*v.s, v.ox, v.oy, EXTENT.e0, EXTENT.n1};
  // The map point under (100, 300): its coordinates from the transform before the step.
  const double e = EXTENT.e0 + (100 - before.ox) / before.s;
  const double n = EXTENT.n1 - (300 - before.oy) / before.s;
  ASSERT_TRUE(map_zoom_at(v, MAP_ZOOM_IN, 100, 300));
  const MapTransform after{*v.s, v.ox, v.oy, EXTENT.e0, EXTENT.n1};
  EXPECT_DOUBLE_EQ(*v.s, before.s * 1.25);
  EXPECT_NEAR(after.x(e), 100, 1e-9);
  EXPECT_NEAR(after.y(n), 300, 1e-9);
  EXPECT_TRUE(v.user);
}

TEST(MapZoom, LimitsFollowTheCanvasSize) {
  MapViewState v = fitted();
  for (int i = 0; i < 19; ++i) map_zoom_at(v, MAP_ZOOM_IN, 216, 216);
  const double at_old_limit = *v.s;
  // Shrunk to half: the manual view keeps its scale, which now lies above the new upper limit.
  map_prepare_view(v, EXTENT, 0, 232, 232);
  EXPECT_EQ(*v.s, at_old_limit);
  // A step inwards here lowers the scale from 120 to 60: the limit is applied to the result
  // whatever the direction of the wheel, and the call reports a change.
  ASSERT_TRUE(map_zoom_at(v, MAP_ZOOM_IN, 116, 116));
  EXPECT_EQ(*v.s, *v.s_fit * 60);
  EXPECT_LT(*v.s, at_old_limit);
}

TEST(MapZoom, DoesNothingWithoutAView) {
  MapViewState v;
  EXPECT_FALSE(map_zoom_at(v, MAP_ZOOM_IN, 10, 10));
  EXPECT_FALSE(v.s);
  EXPECT_FALSE(v.user);
  // A view without its fit scale takes its own scale as the base.
  v.s = 3.0;
  EXPECT_TRUE(map_zoom_at(v, MAP_ZOOM_OUT, 0, 0));
  EXPECT_DOUBLE_EQ(*v.s, 2.4);
}

TEST(MapZoom, OneStepPerWheelEvent) {
  struct Case {
    double delta;
    double factor;
  };
  // Only the sign of the delta matters, not its size, so one event is one step. Zero falls on the
  // zoom-out side.
  constexpr Case cases[] = {{120, 1.25}, {240, 1.25}, {1, 1.25}, {-120, 0.8}, {-1, 0.8}, {0, 0.8}};
  for (Case c : cases) {
    SCOPED_TRACE(c.delta);
    EXPECT_EQ(map_wheel_factor(c.delta), c.factor);
  }
}

TEST(MapPan, ThresholdTellsAClickFromADrag) {
  struct Step {
    int dx, dy;
  };
  struct Case {
    const char* what;
    std::vector<Step> path;
    MapRelease release;
    bool user;
    double ox_shift, oy_shift;
  };
  // The travel is the sum of |dx| + |dy| over every motion, and more than 4 makes a drag. Going 3
  // pixels out and back adds up to 6, a drag with no net shift. Shorter motion still moves the
  // picture but leaves the view automatic, so a later resize refits it.
  const Case cases[] = {
      {"no motion", {}, MapRelease::click, false, 0, 0},
      {"3 px", {{3, 0}}, MapRelease::click, false, 3, 0},
      {"4 px in two directions", {{2, -2}}, MapRelease::click, false, 2, -2},
      {"4 px in steps", {{1, 0}, {1, 0}, {0, 1}, {0, 1}}, MapRelease::click, false, 2, 2},
      {"5 px", {{5, 0}}, MapRelease::drag, true, 5, 0},
      {"3 + 2 px", {{3, 2}}, MapRelease::drag, true, 3, 2},
      {"away and back counts the whole path", {{3, 0}, {-3, 0}}, MapRelease::drag, true, 0, 0},
      {"a long drag", {{40, 0}, {0, -25}}, MapRelease::drag, true, 40, -25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapViewState v = fitted();
    const MapViewState start = v;
    map_pan_start(v, 100, 100);
    int x = 100;
    int y = 100;
    for (Step s : c.path) {
      x += s.dx;
      y += s.dy;
      EXPECT_TRUE(map_pan_move(v, x, y));
    }
    EXPECT_EQ(v.user, c.user);
    EXPECT_EQ(v.ox, start.ox + c.ox_shift);
    EXPECT_EQ(v.oy, start.oy + c.oy_shift);
    // The release judges the travel and then clears it along with the press, so the user flag and
    // offsets are checked first and the cleared fields after.
    EXPECT_EQ(map_release(v), c.release);
    EXPECT_FALSE(v.drag);
    EXPECT_EQ(v.moved, 0.0);
  }
}

TEST(MapPan, DoesNothingWithoutAViewOrAPress) {
  MapViewState v;
  // With no scale there is nothing to pan, so the press must not make the following motion count,
  // and the release is still judged a click.
  map_pan_start(v, 10, 10);
  EXPECT_FALSE(map_pan_move(v, 40, 40));
  EXPECT_EQ(v.moved, 0.0);
  EXPECT_EQ(v.ox, 0.0);
  EXPECT_EQ(map_release(v), MapRelease::click);

  v = fitted();
  const double ox = v.ox;
  EXPECT_FALSE(map_pan_move(v, 40, 40));  // motion without a press
  EXPECT_EQ(v.ox, ox);
  EXPECT_FALSE(v.user);
}

TEST(MapPan, APressStartsAfresh) {
  MapViewState v = fitted();
  map_pan_start(v, 0, 0);
  map_pan_move(v, 3, 0);
  // The middle button's release is not seen: the next press forgets the travel.
  map_pan_start(v, 50, 50);
  map_pan_move(v, 52, 50);
  // The second press travelled 2 pixels. Had the 3 from the first press been kept, the sum of 5
  // would have made this a drag.
  EXPECT_EQ(map_release(v), MapRelease::click);
}

TEST(MapDoubleClick, TakesBackTheFirstReleasesToggleAndJudgesNoReleaseAsAClick) {
  struct Case {
    const char* what;
    int drag_px;                      // travel of the first press and release
    std::optional<MapToggle> toggle;  // what its release toggled, when a click
    int stamp_now;
    bool ticked_now;  // the toggled parcel's tick state when the second press arrives
    std::optional<std::uint32_t> undo;
  };
  // A toggle is taken back only if the file's stamp is the one noted at the click and the parcel
  // still has the tick state that click gave it. Otherwise index 7 may mean another parcel, or the
  // undo would overwrite a later change.
  const Case cases[] = {
      {"click that ticked", 0, MapToggle{7, true, 2}, 2, true, 7},
      {"click that unticked", 2, MapToggle{7, false, 2}, 2, false, 7},
      {"click on no parcel", 0, std::nullopt, 2, false, std::nullopt},
      {"drag", 9, std::nullopt, 2, false, std::nullopt},
      {"file loaded in between", 0, MapToggle{7, true, 2}, 3, true, std::nullopt},
      {"parcel changed elsewhere in between", 0, MapToggle{7, true, 2}, 2, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapViewState v = fitted();
    // Makes the view manual first, so that the checks below can see the double click clear both
    // the scale and the user flag.
    map_zoom_at(v, MAP_ZOOM_IN, 30, 30);
    map_pan_start(v, 100, 100);
    if (c.drag_px > 0) map_pan_move(v, 100 + c.drag_px, 100);
    const MapRelease first = map_release(v);
    ASSERT_EQ(first, c.drag_px > MAP_DRAG_PX ? MapRelease::drag : MapRelease::click);
    if (first == MapRelease::click) map_note_click(v, c.toggle);

    const auto undo = map_double_click(v, c.stamp_now, [&](std::uint32_t i) {
      EXPECT_EQ(i, 7u);
      return c.ticked_now;
    });
    EXPECT_EQ(undo, c.undo);
    EXPECT_FALSE(v.s);  // back to the whole view at the drawing
    EXPECT_FALSE(v.user);
    // Motion before the second release neither pans nor counts.
    EXPECT_FALSE(map_pan_move(v, 300, 300));
    // The double-click mark is used up by this one release, which is why the next press and
    // release are judged as usual.
    EXPECT_EQ(map_release(v), MapRelease::double_click);
    // The release after that is judged again.
    map_pan_start(v, 0, 0);
    EXPECT_EQ(map_release(v), MapRelease::click);
  }
}

TEST(MapDoubleClick, ATripleClickTakesNothingBackTwice) {
  MapViewState v = fitted();
  map_pan_start(v, 5, 5);
  ASSERT_EQ(map_release(v), MapRelease::click);
  map_note_click(v, MapToggle{3, true, 0});
  // Reports the parcel as still ticked every time, so the state check cannot be what refuses the
  // second undo; only forgetting the noted click can.
  auto ticked = [](std::uint32_t) { return true; };
  EXPECT_EQ(map_double_click(v, 0, ticked), 3u);
  EXPECT_EQ(map_release(v), MapRelease::double_click);
  // Tk reports the third quick press as a double click again.
  EXPECT_EQ(map_double_click(v, 0, ticked), std::nullopt);
  EXPECT_EQ(map_release(v), MapRelease::double_click);
}

TEST(MapLooks, TickedBeforeFlaggedBeforePlain) {
  struct Case {
    bool ticked, flagged;
    std::string_view fill, outline;
    int width;
  };
  // Both flags set must look exactly like ticked alone, so the flagged colours show only on
  // parcels that are not ticked.
  constexpr Case cases[] = {
      {true, true, "#CDEFCD", "#1b7d1b", 2},
      {true, false, "#CDEFCD", "#1b7d1b", 2},
      {false, true, "#FFF2CC", "#8a6d1a", 1},
      {false, false, "#FBFBF6", "#777777", 1},
  };
  for (Case c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticked << c.flagged);
    const MapColours got = map_colours(map_look(c.ticked, c.flagged));
    EXPECT_EQ(got.fill, c.fill);
    EXPECT_EQ(got.outline, c.outline);
    EXPECT_EQ(got.width, c.width);
  }
}

TEST(MapTags, OnlyDzFollowedByADecimalNumberNamesAParcel) {
  struct Case {
    std::string_view tag;
    std::optional<std::uint32_t> want;
  };
  // The number must fill the rest of the tag and fit 32 bits: 4294967295 is the last accepted and
  // 4294967296 is refused rather than wrapped to 0. Leading zeros are allowed; signs, spaces and
  // trailing letters are not.
  const Case cases[] = {
      {"dz0", 0u},
      {"dz12", 12u},
      {"dz007", 7u},
      {"dz4294967295", 4294967295u},
      {"dz", std::nullopt},
      {"dzx", std::nullopt},
      {"dz1a", std::nullopt},
      {"dz-1", std::nullopt},
      {"dz+1", std::nullopt},
      {"dz 1", std::nullopt},
      {"dz4294967296", std::nullopt},
      {"bud", std::nullopt},
      {"current", std::nullopt},
      {"Dz1", std::nullopt},
      {"", std::nullopt},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(map_tag_index(c.tag), c.want);
  }
  EXPECT_EQ(map_tag(42), "dz42");
  // Tags that name no parcel are skipped and the first that does wins, so the result is 5 and not
  // 6.
  EXPECT_EQ(map_item_index({"dzx", "current", "dz5", "dz6"}), 5u);
  EXPECT_EQ(map_item_index({"bud", "current"}), std::nullopt);
  EXPECT_EQ(map_item_index({}), std::nullopt);
}

// Labels of 20 px text in 10 px lines with a 2 px margin: boxes of 24 × 14 px.
}  // namespace
}  // namespace terravid::app
