#pragma once
// Polish texts of libxml2's schema-validity and schema-loading errors.
#include <filesystem>
#include <string>
#include <string_view>

#include <libxml/xmlerror.h>

namespace terravid {

// The Polish text of one schema-validity error, with the element, attribute and values it names; an
// error of a rare kind without its own text gives "Błąd zgodności ze schematem (kod N)." with the element.
// Never returns libxml2's English text.
std::string schema_validity_message(const xmlError& e);

// The Polish text of an error met while the schema file `schema` is compiled, with its line and the
// names it refers to (libxml2's code only for a rare kind without words of its own); `url` is the address
// by which libxml2 names `schema` itself, which is named as given instead. Never returns libxml2's
// English text.
std::string schema_load_message(const xmlError& e, const std::filesystem::path& schema, std::string_view url = {});

}  // namespace terravid
