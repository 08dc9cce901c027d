#pragma once
// One streaming pass over a GML file that gathers the inspection statistics, the checklist inputs and
// the anomalies without holding the document tree.
#include <filesystem>

#include "gml_inspector/inspection.hpp"

namespace gml_inspector {

struct ScanOptions {
  long long samples = 2;  // at most this many samples per field
  bool redact = false;    // mask the samples of personal-data fields
};

// The statistics of the file. Throws terravid::Error when it cannot be read or holds no element.
Statistics scan_file(const std::filesystem::path& path, const ScanOptions& options);

}  // namespace gml_inspector
