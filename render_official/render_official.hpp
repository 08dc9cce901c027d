#pragma once
// The PDF layout of the official extract "WYKAZ Z REJESTRU GRUNTÓW".
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "render_official/extract_records.hpp"
#include "render_official/render_context.hpp"

namespace terravid {

class AtomicOutput;

// Writes the extract of `jrg_groups` (precinct sections in print order, each from a new page) to `out`,
// replacing a file there only once the whole document is written; no sections give one page with only
// the running header and footer. Throws terravid::Error for a font or a path that fails. With `hold`,
// the finished file is not renamed: *hold receives it for the caller to commit or drop.
void render_official(const std::vector<JrgGroup>& jrg_groups, const RenderContext& ctx,
                     const std::filesystem::path& out, std::unique_ptr<AtomicOutput>* hold = nullptr);

}  // namespace terravid
