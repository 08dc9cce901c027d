#pragma once
// A generator of realistic EGiB GML exports for tests and benchmarks: precincts, parcels with outlines and
// land uses, buildings, registration units, shares, persons, marriages, institutions, group subjects and
// addresses, written in schema 1.9 (wrapped links, correspondence addresses) or 1.11 (direct links).
// The same seed and size give the same register in both schemas, byte for byte the same in each.
#include <cstdint>
#include <ostream>
#include <string_view>

namespace egib_gen {

enum class Dialect { v1_9, v1_11 };

struct Options {
  long parcels = 1000;
  Dialect dialect = Dialect::v1_11;
  std::uint64_t seed = 1;
};

// Writes one export of `opt.parcels` parcels to `out`.
void write_egib(std::ostream& out, const Options& opt);

// The dialect named "1.9" or "1.11"; false for any other text.
bool parse_dialect(std::string_view text, Dialect& out);

}  // namespace egib_gen
