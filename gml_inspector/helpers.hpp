#pragma once
// The inspection tool's own tables and small helpers: header metadata, personal-data fields, samples.
#include <filesystem>
#include <string>
#include <string_view>

#include "terravid/base/ordered_map.hpp"

namespace gml_inspector {

// Insertion-ordered text map (metadata, checklist).
using TextMap = terravid::OrderedMap<std::string, std::string>;

// Technical fields left out of the per-field statistics (lower-case local names).
bool is_meta_field(std::string_view name);
// The 15 object types that get per-object, per-field and per-link statistics.
bool is_key_type(std::string_view type);

// The header metadata of the file: "Eksporter", "Czas eksportu", "Dane", "Kod licencji" and
// "CRS (pierwszy)", each only when found in the first 2000 characters. Never fails on content.
TextMap read_header_comment(const std::filesystem::path& path);
// The same over a head already decoded (line ends already LF).
TextMap header_from_text(std::u32string_view head);

// True when the samples of field `field` of object type `typ` (lower-case names) are personal data.
bool redactable(std::string_view typ, std::string_view field);

// The sample text shown for a value: stripped, masked when `mask`, cut to 48 characters with "…".
std::string sample_val(std::string_view v, bool mask);

}  // namespace gml_inspector
