#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace terravid {

// The data-licence code named after "Kod licencji:" in the first 2000 characters of a GML file, or
// empty text; never fails.
std::string read_license(const std::filesystem::path& path);

// The same search over text already read (UTF-8).
std::string find_license_code(std::u32string_view head);

}  // namespace terravid
