#include "render_official/render_official.hpp"
#include "terravid/extract/extract.hpp"

namespace terravid {

void build_official(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                    const std::filesystem::path& out, const RenderContext& ctx, const ProblemSet& problem) {
  // The records are complete (all words made) before the layout runs, so a refused area writes no file.
  render_official(assemble_official(dzialki, meta, ctx, problem), ctx, out);
}

}  // namespace terravid
