#pragma once
// The official extract "WYKAZ Z REJESTRU GRUNTÓW": the chosen parcels grouped into precinct sections
// and registration units, ready for the layout.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "render_official/extract_records.hpp"
#include "render_official/render_context.hpp"
#include "terravid/base/atomic_file.hpp"
#include "terravid/checks/problems.hpp"
#include "terravid/model/model.hpp"

namespace terravid {

// The precinct sections of the extract of `dzialki`, in print order: sections by precinct, then by
// registration area; units and rows in input order. Throws NumberWordsRangeError for a unit area that
// has no words.
std::vector<JrgGroup> assemble_official(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                        const RenderContext& ctx, const ProblemSet& problem);

// Writes the PDF extract of `dzialki` to `out`, replacing a file of that name. An empty list gives a
// document without sections. With `hold`, the finished file is not renamed: *hold receives it for the
// caller to commit or drop.
void build_official(const std::vector<Parcel>& dzialki, const RegisterMeta& meta, const std::filesystem::path& out,
                    const RenderContext& ctx, const ProblemSet& problem, std::unique_ptr<AtomicOutput>* hold = nullptr);

}  // namespace terravid
