#pragma once
// Structural validation of an EGiB GML file without any XSD: well-formedness, links that leave the
// file, parcel identifiers, areas and geometries, and reference systems of geometries.
#include <filesystem>
#include <string>
#include <vector>

namespace terravid {

// The findings, each list in the order appended; shown in the order errors, warnings, info.
struct StructuralReport {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::vector<std::string> info;
  bool operator==(const StructuralReport&) const = default;
};

// Checks the file in one strict streaming pass. A file that is not well-formed gives the one error
// "XML niepoprawny składniowo (linia …): …" and nothing else. Fails only when the file cannot be read.
StructuralReport validate_lite(const std::filesystem::path& gml_path);

}  // namespace terravid
