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

// Writes `text` to a temporary file beside `path` and renames it over `path` when complete; an existing
// file is left as it was on failure. Text that is not valid UTF-8 is refused before anything is written.
// Throws terravid::Error.
void write_report_file(const std::filesystem::path& path, std::string_view text);

// Writes the JSON report of `in` to `path` as write_report_file does; a text of `in` that is not valid
// UTF-8 is refused, naming it. Throws terravid::Error.
void write_json_report(const std::filesystem::path& path, const Inspection& in);

}  // namespace gml_inspector
