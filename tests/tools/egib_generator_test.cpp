// The generator's layouts read back with the register reader: the village block's rows of adjacent
// rectangles and the nested L shapes whose plain mean lies outside them, their numbers, areas and
// buildings, the same parcels in both schemas, and the grid layout's bytes as earlier exports have them.
#include "tools/egib_generator.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "terravid/register/reader.hpp"
#include "tests/support/sha256.hpp"

namespace {

using egib_gen::Dialect;
using egib_gen::Layout;
using terravid::Outline;
using terravid::Parcel;
using terravid::Point;
using terravid::Register;

std::string generated(Layout layout, Dialect dialect, long parcels, std::uint64_t seed = 7) {
  std::ostringstream out;
  egib_gen::write_egib(out, {parcels, dialect, seed, layout});
  return out.str();
}

Register read(Layout layout, Dialect dialect, long parcels) {
  return terravid::parse_memory(generated(layout, dialect, parcels));
}

// The layouts as the window's tests and benchmarks use them. 10 200 village parcels make 102 rows, which
// the block lays out in two columns.
struct LayoutCase {
  const char* name;
  Layout layout;
  long parcels;
};
constexpr LayoutCase kLayouts[] = {{"village", Layout::village, 10200}, {"lshape", Layout::lshape, 1000}};

struct Box {
  double n0 = 0.0, n1 = 0.0, e0 = 0.0, e1 = 0.0;
};

Box box_of(const Outline& ring) {
  Box b{ring.at(0).first, ring.at(0).first, ring.at(0).second, ring.at(0).second};
  for (const auto& [n, e] : ring) {
    b.n0 = std::min(b.n0, n), b.n1 = std::max(b.n1, n);
    b.e0 = std::min(b.e0, e), b.e1 = std::max(b.e1, e);
  }
  return b;
}

bool interiors_meet(const Box& a, const Box& b) { return a.n0 < b.n1 && b.n0 < a.n1 && a.e0 < b.e1 && b.e0 < a.e1; }

// A closed ring whose every edge runs along northing or easting.
bool closed_and_axis_parallel(const Outline& ring) {
  if (ring.size() < 5 || ring.front() != ring.back()) return false;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    if (ring[i].first != ring[i + 1].first && ring[i].second != ring[i + 1].second) return false;
  }
  return true;
}

// Even-odd ray casting; the points tested here never lie on an edge.
bool inside(const Outline& ring, Point p) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const auto [ni, ei] = ring[i];
    const auto [nj, ej] = ring[j];
    if ((ei > p.second) != (ej > p.second) && p.first < (nj - ni) * (p.second - ei) / (ej - ei) + ni) in = !in;
  }
  return in;
}

// Two outlines of axis-parallel edges share interior exactly when some cell of the grid through all
// their corners lies in both; a cell lies in an outline when its centre does.
bool share_interior(const Outline& a, const Outline& b) {
  std::vector<double> ns, es;
  for (const Outline* r : {&a, &b}) {
    for (const auto& [n, e] : *r) ns.push_back(n), es.push_back(e);
  }
  for (std::vector<double>* v : {&ns, &es}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  for (std::size_t i = 0; i + 1 < ns.size(); ++i) {
    for (std::size_t j = 0; j + 1 < es.size(); ++j) {
      const Point c{(ns[i] + ns[i + 1]) / 2, (es[j] + es[j + 1]) / 2};
      if (inside(a, c) && inside(b, c)) return true;
    }
  }
  return false;
}

// Every pair of parcels whose outlines share interior, found by a sweep along northing.
std::vector<std::pair<std::size_t, std::size_t>> overlapping(const std::vector<Parcel>& dzialki) {
  std::vector<Box> boxes;
  for (const Parcel& d : dzialki) boxes.push_back(box_of(d.geom));
  std::vector<std::size_t> order(dzialki.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return boxes[a].n0 < boxes[b].n0; });
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t x = 0; x < order.size(); ++x) {
    for (std::size_t y = x + 1; y < order.size() && boxes[order[y]].n0 < boxes[order[x]].n1; ++y) {
      const std::size_t i = order[x], j = order[y];
      if (interiors_meet(boxes[i], boxes[j]) && share_interior(dzialki[i].geom, dzialki[j].geom))
        out.emplace_back(std::min(i, j), std::max(i, j));
    }
  }
  return out;
}

double ring_area(const Outline& ring) {
  double s = 0.0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    // From the first point, so that the county-sized coordinates do not swallow the digits.
    const double n0 = ring[i].first - ring[0].first, e0 = ring[i].second - ring[0].second;
    const double n1 = ring[i + 1].first - ring[0].first, e1 = ring[i + 1].second - ring[0].second;
    s += n0 * e1 - n1 * e0;
  }
  return std::fabs(s) / 2;
}

// The plain mean of a ring's points, with its closing point (the first point again) or without.
Point plain_mean(const Outline& ring, bool with_closing) {
  const std::size_t n = with_closing ? ring.size() : ring.size() - 1;
  Point m{0.0, 0.0};
  for (std::size_t i = 0; i < n; ++i) m.first += ring[i].first, m.second += ring[i].second;
  return {m.first / static_cast<double>(n), m.second / static_cast<double>(n)};
}

TEST(GeneratedLayouts, NoTwoParcelsOverlapAndEveryBuildingStandsInsideOne) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const Register r = read(c.layout, Dialect::v1_11, c.parcels);
    ASSERT_EQ(r.dzialki.size(), static_cast<std::size_t>(c.parcels));
    for (const Parcel& d : r.dzialki) ASSERT_TRUE(closed_and_axis_parallel(d.geom)) << *d.id;
    const auto pairs = overlapping(r.dzialki);
    EXPECT_TRUE(pairs.empty()) << pairs.size() << " par, pierwsza: " << *r.dzialki[pairs.at(0).first].id << " i "
                               << *r.dzialki[pairs.at(0).second].id;
    ASSERT_FALSE(r.meta.budynki.empty());
    std::vector<Box> boxes;
    for (const Parcel& d : r.dzialki) boxes.push_back(box_of(d.geom));
    for (const Outline& b : r.meta.budynki) {
      const Box bb = box_of(b);
      std::size_t holders = 0;
      for (std::size_t k = 0; k < r.dzialki.size(); ++k) {
        if (!interiors_meet(bb, boxes[k])) continue;
        const bool all_in = std::all_of(b.begin(), b.end(), [&](Point p) { return inside(r.dzialki[k].geom, p); });
        EXPECT_TRUE(all_in || !share_interior(b, r.dzialki[k].geom)) << "budynek w " << *r.dzialki[k].id;
        holders += all_in;
      }
      EXPECT_EQ(holders, 1u) << b.at(0).first << " " << b.at(0).second;
    }
  }
}

TEST(GeneratedLayouts, NumbersHaveAPartAfterASlashAndIdentifiersAreUnique) {
  // Four-digit base numbers, as in villages, make labels as wide as the map must place.
  const std::regex form("[1-9][0-9]{3}/[1-9][0-9]?");
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const Register r = read(c.layout, Dialect::v1_9, c.parcels);
    std::set<std::string> ids;
    std::set<std::string> precincts;
    for (const Parcel& d : r.dzialki) {
      ASSERT_TRUE(d.nr && d.id && d.obreb);
      EXPECT_TRUE(std::regex_match(*d.nr, form)) << *d.nr;
      EXPECT_TRUE(ids.insert(*d.id).second) << *d.id;
      precincts.insert(*d.obreb);
    }
    // The usual precincts of 400 parcels.
    EXPECT_EQ(precincts.size(), static_cast<std::size_t>((c.parcels + 399) / 400));
  }
}

TEST(GeneratedLayouts, AreaAndLandUsesAreThoseOfTheOutline) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const Register r = read(c.layout, Dialect::v1_11, c.parcels);
    for (const Parcel& d : r.dzialki) {
      SCOPED_TRACE(*d.id);
      ASSERT_TRUE(d.pole_m2.has_value());
      // The register's area is whole square metres, a half rounded either way.
      EXPECT_NEAR(*d.pole_m2, ring_area(d.geom), 0.5 + 1e-6);
      double uses = 0.0;
      for (const auto& u : d.uzytki) uses += u.pole_m2.value_or(0.0);
      ASSERT_FALSE(d.uzytki.empty());
      EXPECT_NEAR(uses, *d.pole_m2, 1e-6);
    }
  }
}

TEST(GeneratedLayouts, BothSchemasGiveTheSameParcels) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const std::string v19 = generated(c.layout, Dialect::v1_9, 1000);
    const std::string v111 = generated(c.layout, Dialect::v1_11, 1000);
    ASSERT_NE(v19, v111);
    EXPECT_EQ(generated(c.layout, Dialect::v1_9, 1000), v19);
    const Register a = terravid::parse_memory(v19);
    const Register b = terravid::parse_memory(v111);
    EXPECT_EQ(a.dzialki, b.dzialki);
    EXPECT_EQ(a.meta.budynki, b.meta.budynki);
    EXPECT_EQ(a.dzialki.size(), 1000u);
  }
}

TEST(VillageLayout, RowsOfAHundredAdjacentRectanglesWithinTheirSizes) {
  const Register r = read(Layout::village, Dialect::v1_9, 10200);
  ASSERT_EQ(r.dzialki.size(), 10200u);
  std::set<std::pair<double, double>> row_starts;
  for (std::size_t i = 0; i < r.dzialki.size(); ++i) {
    const Outline& g = r.dzialki[i].geom;
    SCOPED_TRACE(*r.dzialki[i].id);
    ASSERT_EQ(g.size(), 5u);
    ASSERT_TRUE(closed_and_axis_parallel(g));
    const Box b = box_of(g);
    EXPECT_GE(b.e1 - b.e0, 20.0 - 1e-6);
    EXPECT_LE(b.e1 - b.e0, 40.0 + 1e-6);
    EXPECT_GE(b.n1 - b.n0, 40.0 - 1e-6);
    EXPECT_LE(b.n1 - b.n0, 80.0 + 1e-6);
    if (i % 100 == 0) {
      row_starts.emplace(b.n0, b.e0);
      continue;
    }
    // Along the row: the same front, the west edge exactly the east edge of the parcel before.
    const Box prev = box_of(r.dzialki[i - 1].geom);
    EXPECT_EQ(b.n0, prev.n0);
    EXPECT_EQ(b.e0, prev.e1);
  }
  EXPECT_EQ(row_starts.size(), 102u);
  // Two columns of rows.
  std::set<double> column_starts;
  for (const auto& s : row_starts) column_starts.insert(s.second);
  EXPECT_EQ(column_starts.size(), 2u);
}

TEST(LShapeLayout, ThePlainMeanOfEveryLLiesOutsideItMostlyInANeighbour) {
  const Register r = read(Layout::lshape, Dialect::v1_9, 1000);
  std::vector<Box> boxes;
  for (const Parcel& d : r.dzialki) boxes.push_back(box_of(d.geom));
  std::size_t in_neighbour = 0;
  for (std::size_t i = 0; i < r.dzialki.size(); ++i) {
    const Outline& g = r.dzialki[i].geom;
    SCOPED_TRACE(*r.dzialki[i].id);
    ASSERT_EQ(g.size(), 7u);
    ASSERT_TRUE(closed_and_axis_parallel(g));
    for (const bool with_closing : {false, true}) {
      const Point m = plain_mean(g, with_closing);
      EXPECT_FALSE(inside(g, m)) << with_closing;
      // Within its bounding box, where a label centred on it would stand.
      EXPECT_TRUE(m.first > boxes[i].n0 && m.first < boxes[i].n1 && m.second > boxes[i].e0 && m.second < boxes[i].e1);
    }
    const Point m = plain_mean(g, true);
    for (std::size_t k = 0; k < r.dzialki.size(); ++k) {
      if (k != i && m.first > boxes[k].n0 && m.first < boxes[k].n1 && m.second > boxes[k].e0 &&
          m.second < boxes[k].e1 && inside(r.dzialki[k].geom, m)) {
        ++in_neighbour;
        break;
      }
    }
  }
  EXPECT_GE(in_neighbour, r.dzialki.size() * 3 / 4);
}

TEST(GridLayout, WritesTheBytesOfEarlierExports) {
  struct Case {
    Dialect dialect;
    const char* name;
    const char* sha256;
  };
  const Case cases[] = {
      {Dialect::v1_9, "1.9", "29f910373b60e71251fc253953cb13a557a408ee974add9eb4c40b9e5ffc90ac"},
      {Dialect::v1_11, "1.11", "a63dcbd4c081463719e51ac52b0a5a681a4bf7fb78fa0c6abc88cc6c80a9835a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(terravid::test::sha256_hex(generated(Layout::grid, c.dialect, 2000)), c.sha256);
  }
}

}  // namespace
