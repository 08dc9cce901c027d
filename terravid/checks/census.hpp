#pragma once
// The element census: how many elements of each type a GML file holds, counted in one streaming pass.
#include <filesystem>
#include <string>

#include "terravid/base/ordered_map.hpp"

namespace terravid {

// Counts by lower-case local name, in the order each name was first met. Comments, processing
// instructions and entity references inside the root element count under "".
using Census = OrderedMap<std::string, long>;

// The census of a GML file: what a walk over the tree of load_root would count, without building the
// tree. Fails like load_root when the file cannot be read or holds no element.
Census census(const std::filesystem::path& path);

// The census as printed: the header line and one line per "egb_" name, most frequent first, ties in
// the order first met; every line ends with "\n".
std::string census_report(const Census& counts);

// Prints the census of a GML file on standard output.
void inspect(const std::filesystem::path& path);

}  // namespace terravid
