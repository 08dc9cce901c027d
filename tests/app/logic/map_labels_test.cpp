// The scales at which the map shows each parcel's number and the labels a view shows.
#include "app/logic/map_labels.hpp"

#include <geos_c.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/logic/map_outline.hpp"
#include "tests/support/geos_polygon.hpp"

// Bytes held through operator new, and the most held at once since the last reset: the test of outlines
// piled on one spot bounds the memory the labels take.
namespace {
std::atomic<long long> g_held{0};
std::atomic<long long> g_peak{0};
}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  const long long now = g_held += static_cast<long long>(n);
  long long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  char* base = static_cast<char*>(p) - 16;
  g_held -= static_cast<long long>(*reinterpret_cast<std::size_t*>(base));
  std::free(base);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace terravid::app {
namespace {

constexpr double BIG = 1e308;
constexpr double TEXT_PX = 20;
constexpr double LINE_PX = 10;
constexpr double MARGIN_PX = 2;

Parcel parcel(std::optional<std::string> nr, Outline geom) {
  Parcel p;
  p.nr = std::move(nr);
  p.geom = std::move(geom);
  return p;
}

std::shared_ptr<const MapShapes> shapes_of(std::vector<Parcel> parcels) {
  return map_shapes(std::make_shared<const std::vector<Parcel>>(std::move(parcels)),
                    std::make_shared<const RegisterMeta>());
}

// A rectangle from (n0, e0), closed.
Outline rect(double n0, double e0, double tall, double wide) {
  return {{n0, e0}, {n0, e0 + wide}, {n0 + tall, e0 + wide}, {n0 + tall, e0}, {n0, e0}};
}

TEST(MapLabels, ShownWhereTheTextFitsItsOwnParcelAndMeetsNoShownLabel) {
  struct Case {
    const char* what;
    std::vector<Parcel> parcels;
    std::vector<double> widths;  // text width of each drawn parcel's label
    double s;
    std::vector<bool> shown;
  };
  // A 10 × 10 square: 12 px each side of its centre need 12 / 5 = 2.4 px per unit.
  const Parcel square = parcel("1", rect(0, 0, 10, 10));
  // An L of arms 10 wide and 60 long: its box would hold the label from 12 / 30 = 0.4; the L itself from
  // 12 / r, r = 10 (2 − √2) the radius of its largest circle, about which the label stands.
  const Parcel ell = parcel("1", {{0, 0}, {0, 60}, {10, 60}, {10, 10}, {60, 10}, {60, 0}, {0, 0}});
  // A 20 × 20 square fits at 1.2; the 8 × 8 square east of its centre, over it, fits at 3, and their
  // label points 5 units apart east-west part at (12 + 12) / 5 = 4.8.
  const Parcel big = parcel("1", rect(0, 0, 20, 20));
  const Parcel east = parcel("2", rect(6, 11, 8, 8));
  const Parcel flat = parcel("1", rect(0, 0, 2, 100));    // 7 px above and below in 1 unit
  const Parcel beside = parcel("2", rect(0, 3, 10, 10));  // the square again, 3 units east, over it
  const Parcel across = parcel("1", {{0, -BIG}, {BIG, 0}, {0, BIG}, {-BIG, 0}, {0, -BIG}});
  // Beyond 60 fit scales of the largest canvas, beside a large unlabelled parcel: no view shows it.
  const Parcel tiny = parcel("1", rect(0, 0, 1e-6, 1e-6));
  const Parcel wide = parcel("", rect(0, 0, 1e6, 1e6));
  const std::vector<double> two = {TEXT_PX, TEXT_PX};
  const double ell_fit = 12 / (10 * (2 - std::sqrt(2.0)));
  const Case cases[] = {
      {"a label that fits", {square}, {TEXT_PX}, 2.4, {true}},
      {"one that does not", {square}, {TEXT_PX}, 2.39, {false}},
      {"before a zoom step", {square}, {TEXT_PX}, 2.0, {false}},
      {"after the zoom step", {square}, {TEXT_PX}, 2.0 * MAP_ZOOM_IN, {true}},
      {"a wider text needs more", {square}, {2 * TEXT_PX}, 4.39, {false}},
      {"a wider text at 4.4", {square}, {2 * TEXT_PX}, 4.4, {true}},
      {"an L is not its box", {ell}, {TEXT_PX}, ell_fit * 0.999, {false}},
      {"the L from the scale its arms allow", {ell}, {TEXT_PX}, ell_fit * 1.001, {true}},
      {"the line's height decides a flat parcel", {flat}, {TEXT_PX}, 6.99, {false}},
      {"a flat parcel at 7", {flat}, {TEXT_PX}, 7.0, {true}},
      {"hidden by an overlapping shown label", {big, east}, two, 4.0, {true, false}},
      {"both once apart", {big, east}, two, 4.8, {true, true}},
      {"the one that fits first wins, not list order", {east, big}, two, 4.0, {false, true}},
      {"equal fits: the earlier wins", {square, beside}, two, 7.9, {true, false}},
      {"equal fits apart at 24 / 3", {square, beside}, two, 8.0, {true, true}},
      {"an empty number has no label and hides none", {parcel("", big.geom), east}, two, 3.0, {false, true}},
      {"nor does a missing number", {parcel(std::nullopt, big.geom), east}, two, 1e6, {false, true}},
      {"a parcel reaching ±1e308", {across}, {TEXT_PX}, 1e-300, {true}},
      {"±1e308 below its scale", {across}, {TEXT_PX}, 1e-308, {false}},
      {"beyond every view", {tiny, wide}, two, 1e12, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto shapes = shapes_of(c.parcels);
    ASSERT_EQ(shapes->parcels.size(), c.shown.size());
    const MapLabelIndex labels = map_place_labels(*shapes, c.widths, LINE_PX, MARGIN_PX);
    std::vector<bool> got;
    for (std::size_t k = 0; k < labels.size(); ++k) got.push_back(labels.shown(k, c.s));
    EXPECT_EQ(got, c.shown);
  }
}

// A generated map dense with labels: cells of varied sizes, each cut along a diagonal into two
// triangles; strips across whole rows of cells and large squares over others, so that outlines of every
// size overlap; numbers of varied width, some empty.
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
    o.push_back(o.front());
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
  auto box = [&](double n0, double e0, double tall, double wide) {
    Outline o = rect(n0, e0, tall, wide);
    o.pop_back();
    add(o);
  };
  for (int r = 0; r < side; r += 8) box(row[r] + 0.25, 0, 0.5, col[side]);
  for (int r = 0; r + 10 <= side; r += 12) box(row[r], col[r], row[r + 10] - row[r], col[r + 10] - col[r]);
  DenseMap m;
  m.shapes = shapes_of(std::move(parcels));
  m.widths = std::move(widths);
  m.labels = map_place_labels(*m.shapes, m.widths, LINE_PX, MARGIN_PX);
  return m;
}

// GEOS polygons of the drawn parcels, for an answer of its own to whether a label box lies inside.
class GeosParcels {
 public:
  explicit GeosParcels(const MapShapes& shapes) : h_(GEOS_init_r()) {
    for (const MapShapes::Shape& p : shapes.parcels) polygons_.push_back(test::geos_polygon(h_, *p.points));
  }
  ~GeosParcels() {
    for (GEOSGeometry* g : polygons_) {
      if (g != nullptr) GEOSGeom_destroy_r(h_, g);
    }
    GEOS_finish_r(h_);
  }
  GeosParcels(const GeosParcels&) = delete;
  GeosParcels& operator=(const GeosParcels&) = delete;

  // The box of half sizes (hw, hh) about (e, n) lies inside parcel k.
  bool holds(std::size_t k, double e, double n, double hw, double hh) const {
    GEOSGeometry* box = test::geos_box(h_, e, n, hw, hh);
    const bool in = GEOSCovers_r(h_, polygons_[k], box) == 1;
    GEOSGeom_destroy_r(h_, box);
    return in;
  }

 private:
  GEOSContextHandle_t h_;
  std::vector<GEOSGeometry*> polygons_;
};

TEST(MapLabels, OnADenseMapShownLabelsNeverOverlapAndNoneThatFitsAndMeetsNoneIsMissing) {
  const DenseMap m = dense_map(20);
  const auto& parcels = m.shapes->parcels;
  const GeosParcels geos(*m.shapes);
  struct Box {
    double hw, hh, e, n;
  };
  std::vector<Box> boxes;
  for (std::size_t k = 0; k < parcels.size(); ++k) {
    const Point& at = m.labels.at(k);
    boxes.push_back({m.widths[k] / 2 + MARGIN_PX, LINE_PX / 2 + MARGIN_PX, at.second, at.first});
  }
  // Scales from far out to far in, and just above and below where labels appear.
  std::vector<double> scales;
  for (double s = 0.05; s < 500; s *= MAP_ZOOM_IN) scales.push_back(s);
  for (std::size_t k = 0; k < m.labels.size(); k += 17) {
    for (const MapLabelIndex::Span& sp : m.labels.spans(k)) {
      scales.push_back(sp.from * (1 + 1e-9));
      if (std::isfinite(sp.to)) scales.push_back(sp.to * (1 - 1e-9));
    }
  }
  constexpr double EPS = 1e-7;  // the quotients of the scales are rounded
  std::size_t held_back = 0;
  for (const double s : scales) {
    SCOPED_TRACE(s);
    std::vector<std::size_t> shown;
    std::vector<bool> fits(parcels.size(), false);
    for (std::size_t k = 0; k < parcels.size(); ++k) {
      const Box& b = boxes[k];
      fits[k] = m.widths[k] > 0 && geos.holds(k, b.e, b.n, b.hw / s * (1 - EPS), b.hh / s * (1 - EPS));
      if (m.labels.shown(k, s)) shown.push_back(k);
    }
    auto overlap = [&](std::size_t a, std::size_t b) {
      const Box& p = boxes[a];
      const Box& q = boxes[b];
      return s * std::abs(p.e - q.e) < (p.hw + q.hw) * (1 - EPS) && s * std::abs(p.n - q.n) < (p.hh + q.hh) * (1 - EPS);
    };
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_TRUE(geos.holds(shown[i], boxes[shown[i]].e, boxes[shown[i]].n, boxes[shown[i]].hw / s * (1 - 1e-6),
                             boxes[shown[i]].hh / s * (1 - 1e-6)))
          << "label " << shown[i];
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        EXPECT_FALSE(overlap(shown[i], shown[j])) << "labels " << shown[i] << " and " << shown[j];
      }
    }
    for (std::size_t k = 0; k < parcels.size(); ++k) {
      if (!fits[k] || m.labels.shown(k, s)) continue;
      const bool met = std::any_of(shown.begin(), shown.end(), [&](std::size_t o) { return overlap(k, o); });
      EXPECT_TRUE(met) << "label " << k << " fits and meets no shown label";
      held_back += met;
    }
  }
  // Overlapping outlines did hold labels back.
  EXPECT_GT(held_back, 0u);
}

// The time and the most memory held while the labels of `parcels` are placed: the least of three runs,
// so that a machine busy with other work during one run does not count.
struct Cost {
  double ms;
  long long bytes;
};
Cost place_cost(const std::shared_ptr<const MapShapes>& shapes, const std::vector<double>& widths) {
  Cost least{std::numeric_limits<double>::infinity(), std::numeric_limits<long long>::max()};
  for (int run = 0; run < 3; ++run) {
    const long long before = g_held.load();
    g_peak = before;
    const auto t0 = std::chrono::steady_clock::now();
    const MapLabelIndex labels = map_place_labels(*shapes, widths, LINE_PX, MARGIN_PX);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    least = {std::min(least.ms, ms), std::min(least.bytes, g_peak.load() - before)};
  }
  return least;
}

TEST(MapLabels, OutlinesPiledOnOneSpotCostAboutWhatAGridCosts) {
  constexpr int N = 8000;
  std::vector<Parcel> pile, grid;
  for (int i = 0; i < N; ++i) {
    pile.push_back(parcel(std::to_string(1000 + i), rect(0, 0, 30, 60)));
    grid.push_back(parcel(std::to_string(1000 + i), rect(30.0 * (i / 100), 60.0 * (i % 100), 30, 60)));
  }
  const std::vector<double> widths(N, TEXT_PX);
  const auto piled = shapes_of(std::move(pile));
  const auto spread = shapes_of(std::move(grid));
  const Cost on_grid = place_cost(spread, widths);
  const Cost on_pile = place_cost(piled, widths);
  // Quadratic work would be thousands of times the grid's: each pair of the pile overlaps.
  EXPECT_LT(on_pile.ms, 10 * on_grid.ms + 50) << on_grid.ms;
  EXPECT_LT(on_pile.bytes, 3 * on_grid.bytes + (1 << 20)) << on_grid.bytes;
  // Only one label of the pile shows, at every scale.
  const MapLabelIndex labels = map_place_labels(*piled, widths, LINE_PX, MARGIN_PX);
  for (const double s : {1.0, 10.0, 1000.0}) {
    int shown = 0;
    for (std::size_t k = 0; k < labels.size(); ++k) shown += labels.shown(k, s);
    EXPECT_EQ(shown, 1) << s;
  }
}

TEST(MapLabels, AViewShowsTheReadableLabelsWhosePointsItHolds) {
  // Ten by ten squares of 10 units, each labelled from 2.4 pixels per unit, centres at 5, 15, … 95.
  std::vector<Parcel> parcels;
  for (int i = 0; i < 100; ++i)
    parcels.push_back(parcel(std::to_string(i), rect(10.0 * (i / 10), 10.0 * (i % 10), 10, 10)));
  const auto shapes = shapes_of(std::move(parcels));
  const MapLabelIndex labels = map_place_labels(*shapes, std::vector<double>(100, TEXT_PX), LINE_PX, MARGIN_PX);
  // The labels of the squares in columns [c0, c1) and rows [r0, r1).
  auto block = [](int c0, int c1, int r0, int r1) {
    std::vector<std::uint32_t> out;
    for (int r = r0; r < r1; ++r) {
      for (int c = c0; c < c1; ++c) out.push_back(static_cast<std::uint32_t>(10 * r + c));
    }
    return out;
  };
  struct Case {
    const char* what;
    MapRect area;
    double s;
    std::vector<std::uint32_t> want;
  };
  const Case cases[] = {
      {"the whole map, too far out", {0, 0, 100, 100}, 2.0, {}},
      {"the whole map, readable", {0, 0, 100, 100}, 2.4, block(0, 10, 0, 10)},
      {"the west half", {0, 0, 50, 100}, 3.0, block(0, 5, 0, 10)},
      {"panned 30 east: columns 3 to 7 come, 0 to 2 go", {30, 0, 80, 100}, 3.0, block(3, 8, 0, 10)},
      {"zoomed in about the middle", {40, 40, 60, 60}, 6.0, block(4, 6, 4, 6)},
      {"zoomed out again below the scale", {40, 40, 60, 60}, 2.3, {}},
      {"an edge through the centres counts them in", {15, 15, 25, 25}, 3.0, block(1, 3, 1, 3)},
      {"beside the map", {200, 200, 300, 300}, 3.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(map_labels_in(*shapes, labels, c.area, c.s), c.want);
  }
}

}  // namespace
}  // namespace terravid::app
