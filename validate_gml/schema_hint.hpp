#pragma once
// What a GML file says about its schema, read from the head of the file only.
#include <filesystem>
#include <optional>
#include <string>

namespace terravid {

// The last schema location of the first xsi:schemaLocation="…" value in the first 4000 characters of
// the file, as written there; no value when there is none or the file cannot be read. Never fails.
std::optional<std::string> schema_hint(const std::filesystem::path& path);

// The first EGiB schema file name ("EGIB_1.11.XSD", any case, kept as written) in the first 4000
// characters of the file; no value when there is none or the file cannot be read. Never fails.
std::optional<std::string> egib_schema_name(const std::filesystem::path& path);

// The schema name for the feedback report: the EGiB schema file named in the first 4000 characters,
// else the file name (last path component only) of schema_hint; no value when neither. Never fails.
std::optional<std::string> report_schema_name(const std::filesystem::path& path);

}  // namespace terravid
