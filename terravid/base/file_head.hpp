#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

namespace terravid {

// The first `chars` characters of a file decoded as UTF-8 (bad bytes become U+FFFD, CR LF and CR become
// LF); empty when the file cannot be read.
std::u32string read_text_head(const std::filesystem::path& path, std::size_t chars);

}  // namespace terravid
