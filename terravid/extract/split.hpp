#pragma once
// The split extract: one PDF per registration unit or per parcel in one folder, with an optional ZIP.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render_official/render_context.hpp"
#include "terravid/checks/problems.hpp"
#include "terravid/model/model.hpp"

namespace terravid {

// One file per registration unit or one per parcel.
enum class SplitMode { jrg, dzialka };

// Called after each written file with its 1-based position `i` and the number of files `n`.
using SplitProgress = std::function<void(int i, int n)>;
// Called with a line of the run's log: one per written file and one for the archive.
using SplitLog = std::function<void(const std::string& line)>;

// A file-name part of `s`: trimmed, every run of characters other than ASCII letters, digits, "_", "."
// and "-" made one "-", hyphens cut from both ends; "brak" for what leaves nothing.
std::string _safe_name(const std::optional<std::string_view>& s);

// Writes one extract per registration unit or per parcel into `outdir`, created when missing, with names
// unique within the run regardless of letter case; with `make_zip` also the archive of those files beside
// the folder (folder name + ".zip"). Hands a line per file and for the archive to `log`. Gives the paths
// written, in order. A failure keeps the files written before
// it and makes no archive; a folder that is a file-system root takes no archive (refused before any
// file is written).
std::vector<std::filesystem::path> build_split(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                               const std::filesystem::path& outdir, const RenderContext& ctx,
                                               const ProblemSet& problem, SplitMode mode = SplitMode::jrg,
                                               bool make_zip = false, const SplitProgress& progress_cb = {},
                                               const SplitLog& log = {});

// The paths of the PDF files that build_split writes for the same parcels, folder and mode, in order.
std::vector<std::filesystem::path> split_paths(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                               const std::filesystem::path& outdir, SplitMode mode = SplitMode::jrg);

// The archive path of a split into `outdir`: the folder without trailing separators, normalised, plus
// ".zip". Throws Error for a folder that has no name to give (a file-system root).
std::filesystem::path split_zip_path(const std::filesystem::path& outdir);

}  // namespace terravid
