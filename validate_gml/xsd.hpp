#pragma once
// Validation of a GML file against an XML Schema (the official EGiB XSD), read while streaming.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace terravid {

// One entry of the validation's error log. Its text is Polish, never libxml2's own wording: a schema
// rule broken (schema_validity_message), a syntax error of the file (xml_syntax_message) or a schema
// that cannot be loaded (schema_load_message).
struct XsdIssue {
  long line = 0;
  // Equal messages of one run share their Polish text: an invalid county export repeats a few messages
  // hundreds of thousands of times.
  std::shared_ptr<const std::string> shared_text;

  const std::string& polish_text() const { return *shared_text; }
  bool operator==(const XsdIssue& o) const { return line == o.line && polish_text() == o.polish_text(); }
};

struct XsdResult {
  bool valid = false;
  std::vector<XsdIssue> issues;  // in log order, nothing left out
};

// Validates `gml_path` against the schema at `xsd_path`. The schema and what it includes or imports are
// read from local files only, resolved through the XML catalogs that XML_CATALOG_FILES names, each as
// strictly as the GML (no entities, a bound on attributes). A schema that cannot be loaded gives
// (false, [(0, "Nie udało się wczytać XSD: …")]) with the first error of the document that failed, and
// the GML is not read; a GML file that is not well-formed gives (false, [(line, "Błąd składni XML: …")]).
// Fails only when the GML file cannot be read.
XsdResult validate_xsd(const std::filesystem::path& gml_path, const std::filesystem::path& xsd_path);

}  // namespace terravid
