#pragma once
// The inspection tool's run: options, statistics, checklist, anomalies, report files and output.
#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "gml_inspector/inspection.hpp"
#include "gml_inspector/scan.hpp"

namespace gml_inspector {

// Gives the local time at which the report is made.
using Clock = std::function<std::tm()>;

// The system's local time now.
std::tm local_now();

// Everything the report needs about the file at `gml`. Throws terravid::Error.
Inspection inspect_gml(const std::filesystem::path& gml, const ScanOptions& options);

// One run of the tool with the arguments after the program name; prints on `out` and `err` and gives
// the exit status (0, 1 for a failure, 2 for an option error).
int run(std::string_view argv0, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Clock& clock = local_now);

}  // namespace gml_inspector
