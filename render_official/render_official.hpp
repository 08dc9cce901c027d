#pragma once
// Lays out the extract of `jrg_groups` (in print order) and writes the PDF to `out`.
#include <string>
#include <vector>

#include "render_official/records.hpp"

namespace terravid {

void render_official(const std::vector<JrgGroup>& jrg_groups, const RenderContext& ctx, const std::string& out);

}  // namespace terravid
