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

namespace terravid::app {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

Parcel parcel(std::string nr, Outline geom) {
  Parcel p;
  p.nr = std::move(nr);
  p.geom = std::move(geom);
  return p;
}

std::shared_ptr<const MapShapes> shapes_of(std::vector<Parcel> parcels, std::vector<Outline> budynki = {}) {
  auto meta = std::make_shared<RegisterMeta>();
  meta->budynki = std::move(budynki);
  return map_shapes(std::make_shared<const std::vector<Parcel>>(std::move(parcels)), std::move(meta));
}

std::vector<std::uint32_t> indices(const std::vector<MapShapes::Shape>& shapes) {
  std::vector<std::uint32_t> out;
  for (const auto& s : shapes) out.push_back(s.index);
  return out;
}

TEST(MapShapes, DrawsOutlinesOfThreeUsablePointsOrMore) {
  const Outline square = {{10, 0}, {10, 2}, {12, 2}, {12, 0}, {10, 0}};
  auto shapes = shapes_of({
      parcel("1", square), parcel("2", {{0, 0}, {1, 1}}),         // two points
      parcel("3", {}),                                            // no outline
      parcel("4", {{20, 0}, {INF, 5}, {20, 2}, {22, 2}}),         // one infinite point of four
      parcel("5", {{-900, -900}, {NaN, 1}, {-901, -901}}),        // two usable of three
      parcel("6", {{30, 30}, {30, -INF}, {NaN, NaN}, {31, 31}}),  // two usable of four
  });
  EXPECT_EQ(indices(shapes->parcels), (std::vector<std::uint32_t>{0, 3}));
  EXPECT_TRUE(shapes->buildings.empty());

  // The stored outline itself when every point is usable; a copy without the others otherwise.
  EXPECT_EQ(shapes->parcels[0].points, &(*shapes->dzialki)[0].geom);
  EXPECT_EQ(*shapes->parcels[1].points, (Outline{{20, 0}, {20, 2}, {22, 2}}));

  // The label stands at the plain mean of the points, the repeated closing point included.
  EXPECT_DOUBLE_EQ(shapes->parcels[0].label.first, 10.8);
  EXPECT_DOUBLE_EQ(shapes->parcels[0].label.second, 0.8);
  EXPECT_DOUBLE_EQ(shapes->parcels[1].label.first, 62.0 / 3);
  EXPECT_DOUBLE_EQ(shapes->parcels[1].label.second, 4.0 / 3);

  // Points of outlines that are not drawn do not widen the extent.
  ASSERT_TRUE(shapes->extent);
  EXPECT_EQ(shapes->extent->n_min, 10);
  EXPECT_EQ(shapes->extent->n_max, 22);
  EXPECT_EQ(shapes->extent->e_min, 0);
  EXPECT_EQ(shapes->extent->e_max, 2);
}

TEST(MapShapes, BuildingsAloneAreDrawnAndWidenTheExtent) {
  auto shapes = shapes_of({parcel("1", {{0, 0}, {1, 1}})},
                          {{{5, 5}, {5, 7}, {8, 7}, {5, 5}}, {{INF, 1}, {2, 2}, {3, 3}}, {{-1, 9}, {-1, 10}, {0, 10}}});
  EXPECT_TRUE(shapes->parcels.empty());
  EXPECT_EQ(indices(shapes->buildings), (std::vector<std::uint32_t>{0, 2}));
  ASSERT_TRUE(shapes->extent);
  EXPECT_EQ(shapes->extent->n_min, -1);
  EXPECT_EQ(shapes->extent->n_max, 8);
  EXPECT_EQ(shapes->extent->e_min, 5);
  EXPECT_EQ(shapes->extent->e_max, 10);
}

TEST(MapShapes, NothingToDrawGivesNoExtent) {
  EXPECT_TRUE(map_shapes(nullptr, nullptr)->empty());
  EXPECT_TRUE(shapes_of({})->empty());
  EXPECT_TRUE(shapes_of({parcel("1", {{0, 0}, {1, 1}}), parcel("2", {{INF, 0}, {1, NaN}, {2, 2}, {3, 3}})},
                        {{{0, 0}, {NaN, 0}, {1, 1}}})
                  ->empty());
}

// An extent of 100 × 200 (northing × easting) from (1000, 5000).
constexpr MapExtent EXTENT{1000, 1100, 5000, 5200};

TEST(MapView, FitsAndRefitsByTheRules) {
  struct Case {
    const char* what;
    MapViewState before;
    int stamp, width, height;
    bool refit;
    int fit_w, fit_h;
  };
  MapViewState automatic;
  automatic.s = 2.0;
  automatic.ox = 7.0;  // a small pan's shift
  automatic.oy = 9.0;
  automatic.stamp = 3;
  automatic.fit_w = 400;
  automatic.fit_h = 300;
  MapViewState manual = automatic;
  manual.user = true;
  MapViewState stale_automatic = automatic;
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
    const double s_fit = std::min((w - 32) / 200, (h - 32) / 100);
    ASSERT_TRUE(v.s_fit);
    EXPECT_DOUBLE_EQ(*v.s_fit, s_fit);  // stored by every drawing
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
    MapExtent extent;
    double s_fit;
  };
  const Case cases[] = {
      {"one easting: fitted by the northings", {0, 10, 7, 7}, (300.0 - 32) / 10},
      {"one northing: fitted by the eastings", {3, 3, 0, 20}, (400.0 - 32) / 20},
      {"one point", {3, 3, 7, 7}, (300.0 - 32) / 1e-9},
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

MapViewState fitted() {
  MapViewState v;
  map_prepare_view(v, EXTENT, 0, 432, 432);
  return v;
}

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
    ASSERT_EQ(shapes->parcels.size(), 1u);
    const MapShapes::Shape& p = shapes->parcels[0];
    ASSERT_TRUE(std::isfinite(p.label.first) && std::isfinite(p.label.second));
    const MapExtent& x = *shapes->extent;
    MapViewState v;
    const MapTransform t = map_prepare_view(v, x, 0, W, H);
    ASSERT_TRUE(std::isfinite(t.s) && t.s > 0);
    ASSERT_TRUE(std::isfinite(t.ox) && std::isfinite(t.oy));

    // Every point, the label and the extent's corners land on the canvas.
    Outline points = c.outline;
    points.push_back(p.label);
    points.insert(points.end(), {{x.n_min, x.e_min}, {x.n_max, x.e_max}});
    for (const Point& q : points) {
      SCOPED_TRACE(testing::Message() << q.first << ", " << q.second);
      EXPECT_GE(t.x(q.second), 0);
      EXPECT_LE(t.x(q.second), W);
      EXPECT_GE(t.y(q.first), 0);
      EXPECT_LE(t.y(q.first), H);
    }

    // Zoomed in to the limit about a corner, the points still stand where the canvas takes them.
    for (int i = 0; i < 20; ++i) map_zoom_at(v, MAP_ZOOM_IN, 0, 0);
    const MapTransform z = map_prepare_view(v, x, 0, W, H);
    EXPECT_EQ(z.s, *v.s_fit * MAP_ZOOM_MAX);
    for (const Point& q : points) {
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
    EXPECT_EQ(s, map_fit_scale(EXTENT, c.fit.first, c.fit.second));
    EXPECT_TRUE(std::isfinite(s) && s > 0);
  }

  struct PanCase {
    int x0, y0, x1, y1;
  };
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
  EXPECT_NEAR(*v.s / fit, 55.51, 0.01);
  EXPECT_TRUE(map_zoom_at(v, MAP_ZOOM_IN, 216, 216));
  EXPECT_EQ(*v.s, fit * 60);
  const MapViewState at_limit = v;
  EXPECT_FALSE(map_zoom_at(v, MAP_ZOOM_IN, 10, 10));
  EXPECT_EQ(v.s, at_limit.s);
  EXPECT_EQ(v.ox, at_limit.ox);

  v = fitted();
  for (int i = 1; i <= 7; ++i) ASSERT_TRUE(map_zoom_at(v, MAP_ZOOM_OUT, 216, 216)) << i;
  EXPECT_NEAR(*v.s / fit, 0.21, 0.001);
  EXPECT_TRUE(map_zoom_at(v, MAP_ZOOM_OUT, 216, 216));
  EXPECT_EQ(*v.s, fit * 0.2);
  EXPECT_FALSE(map_zoom_at(v, MAP_ZOOM_OUT, 216, 216));
}

TEST(MapZoom, KeepsThePointUnderThePointerAndMakesTheViewManual) {
  MapViewState v = fitted();
  const MapTransform before{*v.s, v.ox, v.oy, EXTENT.e_min, EXTENT.n_max};
  // The map point under (100, 300): its coordinates from the transform before the step.
  const double e = EXTENT.e_min + (100 - before.ox) / before.s;
  const double n = EXTENT.n_max - (300 - before.oy) / before.s;
  ASSERT_TRUE(map_zoom_at(v, MAP_ZOOM_IN, 100, 300));
  const MapTransform after{*v.s, v.ox, v.oy, EXTENT.e_min, EXTENT.n_max};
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
    EXPECT_EQ(map_release(v), c.release);
    EXPECT_FALSE(v.drag);
    EXPECT_EQ(v.moved, 0.0);
  }
}

TEST(MapPan, DoesNothingWithoutAViewOrAPress) {
  MapViewState v;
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
  EXPECT_EQ(map_item_index({"dzx", "current", "dz5", "dz6"}), 5u);
  EXPECT_EQ(map_item_index({"bud", "current"}), std::nullopt);
  EXPECT_EQ(map_item_index({}), std::nullopt);
}

// Labels of 20 px text in 10 px lines with a 2 px margin: boxes of 24 × 14 px.
constexpr double TEXT_PX = 20;
constexpr double LINE_PX = 10;
constexpr double MARGIN_PX = 2;

// A rectangle from (n0, e0), without a closing point: its label point is its centre.
Outline rect(double n0, double e0, double tall, double wide) {
  return {{n0, e0}, {n0, e0 + wide}, {n0 + tall, e0 + wide}, {n0 + tall, e0}};
}

TEST(MapLabels, ShownWhereTheTextFitsItsParcelAndNoOtherShownLabel) {
  struct Case {
    const char* what;
    std::vector<Parcel> parcels;
    std::vector<double> widths;  // text width of each drawn parcel's label
    double s;
    std::vector<bool> shown;
  };
  // A 10 × 10 square: 12 px each side of the label point need 12 / 5 = 2.4 px per unit.
  const Parcel square = parcel("1", rect(0, 0, 10, 10));
  // A 20 × 20 square fits at 1.2; the 8 × 8 square east of its centre fits at 3, and their label
  // points 5 units apart east-west part at (12 + 12) / 5 = 4.8.
  const Parcel big = parcel("1", rect(0, 0, 20, 20));
  const Parcel east = parcel("2", rect(6, 11, 8, 8));
  Parcel unnumbered = big;
  unnumbered.nr = "";
  Parcel no_number = big;
  no_number.nr.reset();
  // The closing point pulls the label point to (4, 4): 12 / 4 = 3 on the nearer sides.
  const Parcel closed = parcel("1", {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
  const Parcel flat = parcel("1", rect(0, 0, 2, 100));    // 7 px above and below in 1 unit
  const Parcel beside = parcel("2", rect(0, 3, 10, 10));  // the square again, 3 units east
  const Parcel across = parcel("1", {{0, -BIG}, {BIG, 0}, {0, BIG}, {-BIG, 0}});
  // More than 60 fit scales of the largest canvas, beside the unlabelled parcel: no view shows it.
  const Parcel tiny = parcel("1", rect(0, 0, 1e-6, 1e-6));
  const Parcel wide = parcel("", rect(0, 0, 1e6, 1e6));
  const std::vector<double> two = {TEXT_PX, TEXT_PX};
  const Case cases[] = {
      {"a label that fits", {square}, {TEXT_PX}, 2.4, {true}},
      {"one that does not", {square}, {TEXT_PX}, 2.3, {false}},
      {"before a zoom step", {square}, {TEXT_PX}, 2.0, {false}},
      {"after the zoom step", {square}, {TEXT_PX}, 2.0 * MAP_ZOOM_IN, {true}},
      {"a wider text needs more", {square}, {2 * TEXT_PX}, 4.3, {false}},
      {"a wider text at 4.4", {square}, {2 * TEXT_PX}, 4.4, {true}},
      {"label point off the centre", {closed}, {TEXT_PX}, 2.9, {false}},
      {"off the centre at 3", {closed}, {TEXT_PX}, 3.0, {true}},
      {"the line's height decides a flat parcel", {flat}, {TEXT_PX}, 6.9, {false}},
      {"a flat parcel at 7", {flat}, {TEXT_PX}, 7.0, {true}},
      {"hidden by an overlapping shown label", {big, east}, two, 4.0, {true, false}},
      {"both once apart", {big, east}, two, 4.8, {true, true}},
      {"the one that fits first wins, not list order", {east, big}, two, 4.0, {false, true}},
      {"equal fits: the earlier wins", {square, beside}, two, 7.9, {true, false}},
      {"equal fits apart at 24 / 3", {square, beside}, two, 8.0, {true, true}},
      {"an empty number has no label and hides none", {unnumbered, east}, two, 3.0, {false, true}},
      {"nor does a missing number", {no_number, east}, two, 1e6, {false, true}},
      {"a parcel reaching ±1e308", {across}, {TEXT_PX}, 1e-300, {true}},
      {"±1e308 below its scale", {across}, {TEXT_PX}, 1e-308, {false}},
      {"beyond every view", {tiny, wide}, two, 1e12, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto shapes = shapes_of(c.parcels);
    ASSERT_EQ(shapes->parcels.size(), c.shown.size());
    const MapLabelIndex labels(map_label_thresholds(*shapes, c.widths, LINE_PX, MARGIN_PX));
    std::vector<bool> got;
    for (std::size_t k = 0; k < labels.size(); ++k) got.push_back(labels.shown(k, c.s));
    EXPECT_EQ(got, c.shown);
  }
}

// A generated map dense with labels: cells of varied sizes, each cut along a diagonal into two
// triangles that share its bounding box; strips across whole rows of cells and large squares over
// others, so that bounding boxes of every size overlap; numbers of varied width, some empty.
struct DenseMap {
  std::shared_ptr<const MapShapes> shapes;
  std::vector<double> widths;
  MapLabelIndex labels;
};

DenseMap dense_map(int side) {
  std::vector<Parcel> parcels;
  std::vector<double> widths;
  auto add = [&](Outline o) {
    const std::size_t i = parcels.size();
    const int digits = static_cast<int>(i * 7 % 6);  // 0 to 5 characters, 0 an empty number
    parcels.push_back(parcel(std::string(static_cast<std::size_t>(digits), '7'), std::move(o)));
    widths.push_back(6.0 * digits);
  };
  std::vector<double> col(side + 1, 0.0);
  std::vector<double> row(side + 1, 0.0);
  for (int i = 0; i < side; ++i) {
    col[i + 1] = col[i] + 1 + (i * 7 % 5);
    row[i + 1] = row[i] + 1 + (i * 3 % 4);
  }
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      const double n0 = row[r], n1 = row[r + 1], e0 = col[c], e1 = col[c + 1];
      if ((r + c) % 2 == 0) {
        add({{n0, e0}, {n0, e1}, {n1, e1}});
        add({{n0, e0}, {n1, e1}, {n1, e0}});
      } else {
        add({{n0, e1}, {n1, e1}, {n1, e0}});
        add({{n0, e0}, {n0, e1}, {n1, e0}});
      }
    }
  }
  for (int r = 0; r < side; r += 8) add(rect(row[r] + 0.25, 0, 0.5, col[side]));
  for (int r = 0; r + 10 <= side; r += 12) add(rect(row[r], col[r], row[r + 10] - row[r], col[r + 10] - col[r]));
  DenseMap m;
  m.shapes = shapes_of(std::move(parcels));
  m.widths = std::move(widths);
  m.labels = MapLabelIndex(map_label_thresholds(*m.shapes, m.widths, LINE_PX, MARGIN_PX));
  return m;
}

// Scales from far out to far in, and thresholds themselves, where labels appear.
std::vector<double> sample_scales(const MapLabelIndex& labels) {
  std::vector<double> out;
  for (double s = 0.01; s < 2000; s *= MAP_ZOOM_IN) out.push_back(s);
  for (std::size_t k = 0; k < labels.size(); k += 37) {
    if (std::isfinite(labels.threshold(k))) out.push_back(labels.threshold(k));
  }
  return out;
}

struct PixelBox {
  double hw, hh, e, n;
};

TEST(MapLabels, NoTwoShownLabelsOverlapOnADenseMapAtAnyScale) {
  const DenseMap m = dense_map(24);
  const auto& parcels = m.shapes->parcels;
  std::vector<PixelBox> boxes;
  std::size_t numbered = 0;
  for (std::size_t k = 0; k < parcels.size(); ++k) {
    const Point& at = parcels[k].label;
    boxes.push_back({m.widths[k] / 2 + MARGIN_PX, LINE_PX / 2 + MARGIN_PX, at.second, at.first});
    numbered += !(*m.shapes->dzialki)[parcels[k].index].nr->empty();
  }
  // Tolerance for the rounding of a threshold computed as a quotient.
  constexpr double EPS = 1e-9;
  std::size_t last = 0;
  std::size_t fit_but_hidden = 0;
  std::vector<double> scales = sample_scales(m.labels);
  std::sort(scales.begin(), scales.end());
  for (double s : scales) {
    SCOPED_TRACE(s);
    const auto shown = m.labels.shown_at(s);
    // Zooming in only reveals.
    EXPECT_GE(shown.size(), last);
    last = shown.size();
    std::vector<bool> is_shown(parcels.size(), false);
    for (std::uint32_t k : shown) is_shown[k] = true;
    for (std::size_t k = 0; k < parcels.size(); ++k) {
      const PixelBox& b = boxes[k];
      double e0 = INF, e1 = -INF, n0 = INF, n1 = -INF;
      for (const Point& q : *parcels[k].points) {
        n0 = std::min(n0, q.first), n1 = std::max(n1, q.first);
        e0 = std::min(e0, q.second), e1 = std::max(e1, q.second);
      }
      const bool fits = s * (b.e - e0) >= b.hw - EPS && s * (e1 - b.e) >= b.hw - EPS && s * (b.n - n0) >= b.hh - EPS &&
                        s * (n1 - b.n) >= b.hh - EPS && !(*m.shapes->dzialki)[parcels[k].index].nr->empty();
      if (is_shown[k]) {
        EXPECT_TRUE(fits) << "label " << k;
      } else if (fits) {
        ++fit_but_hidden;
      }
    }
    for (std::size_t a = 0; a < shown.size(); ++a) {
      for (std::size_t b = a + 1; b < shown.size(); ++b) {
        const PixelBox& p = boxes[shown[a]];
        const PixelBox& q = boxes[shown[b]];
        const bool overlap = s * std::abs(p.e - q.e) < p.hw + q.hw - EPS && s * std::abs(p.n - q.n) < p.hh + q.hh - EPS;
        EXPECT_FALSE(overlap) << "labels " << shown[a] << " and " << shown[b];
      }
    }
  }
  // Labels that fit were held back by others at some scales, and far in every numbered one shows.
  EXPECT_GT(fit_but_hidden, 0u);
  EXPECT_EQ(last, numbered);
}

TEST(MapLabels, LabelsBetweenTwoScalesAreExactlyThoseThatFlip) {
  const DenseMap m = dense_map(16);
  const std::vector<double> scales = sample_scales(m.labels);
  auto as_set = [](std::span<const std::uint32_t> s) { return std::set<std::uint32_t>(s.begin(), s.end()); };
  for (double a : scales) {
    std::set<std::uint32_t> at_a;
    for (std::uint32_t k = 0; k < m.labels.size(); ++k) {
      if (m.labels.shown(k, a)) at_a.insert(k);
    }
    EXPECT_EQ(as_set(m.labels.shown_at(a)), at_a) << a;
    for (double b : {a, a * MAP_ZOOM_IN, a * MAP_ZOOM_OUT, a * 7.0, a / 7.0}) {
      SCOPED_TRACE(testing::Message() << a << " → " << b);
      std::set<std::uint32_t> flips;
      for (std::uint32_t k = 0; k < m.labels.size(); ++k) {
        if (m.labels.shown(k, a) != m.labels.shown(k, b)) flips.insert(k);
      }
      const auto between = m.labels.labels_between(a, b);
      EXPECT_EQ(between.size(), flips.size());  // each once
      EXPECT_EQ(as_set(between), flips);
      EXPECT_EQ(as_set(m.labels.labels_between(b, a)), flips);
    }
  }
}

TEST(MapLabels, AHundredThousandParcelsGetTheirThresholds) {
  const DenseMap m = dense_map(224);  // 100 352 triangles and 31 strips and squares
  ASSERT_GE(m.labels.size(), 100000u);
  EXPECT_GT(m.labels.shown_at(1.0).size(), 0u);
  EXPECT_LT(m.labels.shown_at(1.0).size(), m.labels.shown_at(100.0).size());
}

}  // namespace
}  // namespace terravid::app
