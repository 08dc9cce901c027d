#pragma once
// The register reader: one EGiB GML export (schema 1.9 or 1.11) into the register model.
#include <filesystem>
#include <string_view>

#include "terravid/model/model.hpp"

namespace terravid {

// The parcels and the metadata of the file, with the link warnings and the field audit. The file is
// streamed: only the object being read is held in memory. A large file is read in ranges on a pool of
// threads (stream_objects_parallel) when it can be, with the same result. Throws Error when the file
// cannot be read and CoordinateError when a coordinate is not a number; a damaged file is read as far as
// recovery goes and says so in the first warning.
Register parse(const std::filesystem::path& path);

// The same for a document held in memory.
Register parse_memory(std::string_view data);

}  // namespace terravid
