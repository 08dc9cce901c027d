#pragma once
// The split extract: one PDF per registration unit or per parcel in one folder, with an optional ZIP.
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terravid/records/render_context.hpp"
#include "terravid/register/model.hpp"
#include "terravid/checks/problems.hpp"

namespace terravid {

// Called after each written file with its 1-based position `i` and the number of files `n`.
using SplitProgress = std::function<void(int i, int n)>;

// A file-name part of `s`: trimmed, every run of characters other than ASCII letters, digits, "_", "."
// and "-" made one "-", hyphens cut from both ends; "brak" for what leaves nothing.
std::string _safe_name(const std::optional<std::string_view>& s);

// Writes one extract per registration unit (`mode` "jrg") or per parcel (any other mode) into `outdir`,
// created when missing, with names unique within the run regardless of letter case; with `make_zip`
// also the archive of those files beside the folder (folder name + ".zip"). Prints a line per file and
// for the archive to `log`. Gives the paths written, in order. A failure keeps the files written before
// it and makes no archive; a folder that is a file-system root takes no archive (refused before any
// file is written).
std::vector<std::string> build_split(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                     const std::string& outdir, const RenderContext& ctx,
                                     const ProblemSet& problem, const std::string& mode = "jrg",
                                     bool make_zip = false, const SplitProgress& progress_cb = {},
                                     std::ostream& log = std::cout);

// The paths of the PDF files that build_split writes for the same parcels, folder and mode, in order.
std::vector<std::string> split_paths(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                     const std::string& outdir, const std::string& mode = "jrg");

// The archive path of a split into `outdir`: the folder without trailing separators, normalised, plus
// ".zip". Throws Error for a folder that has no name to give (a file-system root).
std::string split_zip_path(const std::string& outdir);

}  // namespace terravid
