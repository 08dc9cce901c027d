#pragma once
// A generator of realistic EGiB GML exports for tests and benchmarks: precincts, parcels with outlines and
// land uses, buildings, registration units, shares, persons, marriages, institutions, group subjects and
// addresses, written in schema 1.9 (wrapped links, correspondence addresses) or 1.11 (direct links).
// The same seed and size give the same register in both schemas, byte for byte the same in each.
// The parcels' outlines follow a layout: the default grid of irregular polygons, a village block of
// adjacent rectangles, or nested L shapes.
#include <cstdint>
#include <ostream>
#include <string_view>

namespace egib_gen {

enum class Dialect { v1_9, v1_11 };

enum class Layout {
  // Polygons of 15–40 points, some with a hole, 70 m apart in rows of 300 (the default).
  grid,
  // Rows of 100 adjacent rectangles, each 20–40 m wide along the row and 40–80 m deep, fronting a
  // 10 m road; rows stacked northwards in columns of rows side by side, about as wide as tall.
  // Numbers all have a part after a slash ("1234/5").
  village,
  // Square blocks of eight nested L shapes around an empty square, each L's plain mean of points in
  // the L inside it (or the empty square); the blocks touch. Numbers as in the village.
  lshape,
};

struct Options {
  long parcels = 1000;
  Dialect dialect = Dialect::v1_11;
  std::uint64_t seed = 1;
  Layout layout = Layout::grid;
};

// Writes one export of `opt.parcels` parcels to `out`.
void write_egib(std::ostream& out, const Options& opt);

// The dialect named "1.9" or "1.11"; false for any other text.
bool parse_dialect(std::string_view text, Dialect& out);

// The layout named "grid", "village" or "lshape"; false for any other text.
bool parse_layout(std::string_view text, Layout& out);

}  // namespace egib_gen
