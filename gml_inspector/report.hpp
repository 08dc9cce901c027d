#pragma once
// The guidelines report: Markdown text, JSON text, and writing them to their files.
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "gml_inspector/inspection.hpp"

namespace gml_inspector {

// The report's time stamp, "YYYY-MM-DD HH:MM".
std::string format_stamp(const std::tm& local_time);

// The Markdown report; `gml` is the GML path as given, `stamp` the time stamp.
std::string build_markdown(const Inspection& in, const std::string& gml, const std::string& stamp);

// The JSON report (sections 1 to 6), indented by two spaces, without a final line break.
std::string build_json(const Inspection& in);

// Writes `text` to a temporary file beside `path` and renames it over `path` when complete; an existing
// file is left as it was on failure. Throws terravid::Error.
void write_report_file(const std::filesystem::path& path, std::string_view text);

}  // namespace gml_inspector
