#pragma once
// Version numbers of the update check: dot-separated whole numbers, compared part by part.
#include <cstdint>
#include <string_view>
#include <vector>

namespace terravid::updater {

// The numbers of a version text: the leading digits of each dot-separated part, up to the first part
// without any ("1.2rc3.4" gives 1, 2, 4; "v1.8" and "" give none). A number too large for 64 bits counts
// as the largest one. Never fails.
std::vector<std::uint64_t> parse_version(std::string_view s);

// True when `candidate` names a strictly newer version than `current`: the first differing number decides,
// and a sequence that continues the other is newer (1.2.0.0 is newer than 1.2.0).
bool is_newer(std::string_view candidate, std::string_view current);

}  // namespace terravid::updater
