#pragma once
// The PDF layout of the official extract "WYKAZ Z REJESTRU GRUNTÓW".
#include <filesystem>
#include <string>
#include <vector>

#include "terravid/records/extract_records.hpp"
#include "terravid/records/render_context.hpp"

namespace terravid {

// Writes the extract of `jrg_groups` (precinct sections in print order, each from a new page) to `out`,
// replacing a file there only once the whole document is written; no sections give one page with only
// the running header and footer. Throws terravid::Error for a font or a path that fails.
void render_official(const std::vector<JrgGroup>& jrg_groups, const RenderContext& ctx,
                     const std::filesystem::path& out);

}  // namespace terravid
