#pragma once
// The XLSX workbook of the chosen parcels: the parcel × land use × owner sheet "Działki", the unit
// summary "Podsumowanie JRG" and the run's "Metadane".
#include <filesystem>
#include <string>
#include <vector>

#include "render_official/render_context.hpp"
#include "terravid/checks/problems.hpp"
#include "terravid/model/model.hpp"

namespace terravid {

// Writes the workbook of `dzialki` exactly at `path`, replacing a file there, and returns `path`. The
// rows are streamed, so memory does not grow with them; nothing takes the name `path` before the workbook
// is complete. Throws Error when a sheet would hold more rows, or a cell a longer text, than XLSX allows,
// and when the file cannot be written.
std::filesystem::path export_xlsx(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                  const ProblemSet& problem, const std::filesystem::path& path,
                                  const RenderContext& ctx = {});

}  // namespace terravid
