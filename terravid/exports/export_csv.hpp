#pragma once
// The CSV file set: five files (parcels, land uses, owners, units, metadata) in one format, UTF-8 with a
// byte-order mark, ";" between fields, a decimal comma in the hectare columns and CR LF line ends.
#include <filesystem>
#include <string>
#include <vector>

#include "render_official/render_context.hpp"
#include "terravid/checks/problems.hpp"
#include "terravid/model/model.hpp"

namespace terravid {

// The path less its extension: the part after the last "." of the last component (either slash ends a
// component), when something other than "." stands before that dot in the component.
std::string csv_base(const std::string& path);

// The paths of the five files that export_csv writes for `path`, in its order.
std::vector<std::filesystem::path> csv_paths(const std::filesystem::path& path);

// Writes the five CSV files of `dzialki` beside `path` (its extension dropped) and returns their paths in
// the order parcels, land uses, owners, units, metadata. All five are renamed into place only once all
// are written, so a failure leaves the files of an earlier export as they were. Throws Error (also for an
// empty path).
std::vector<std::filesystem::path> export_csv(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                              const ProblemSet& problem, const std::filesystem::path& path,
                                              const RenderContext& ctx = {});

}  // namespace terravid
