#pragma once
// The live preview without Tk: which parcels a request previews, the numbering that drops stale
// renders, the render itself (the extract into a temporary PDF, rasterised page by page) and where the
// pages stand on the canvas.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/logic/rasterizer.hpp"
#include "render_official/render_context.hpp"
#include "terravid/checks/problems.hpp"
#include "terravid/model/model.hpp"

namespace terravid::app {

inline constexpr int PREVIEW_DEBOUNCE_MS = 250;
inline constexpr int PREVIEW_MIN_WIDTH = 220;

inline constexpr std::string_view PREVIEW_FAILED_TEXT = "(nie udało się wygenerować podglądu)";
inline constexpr std::string_view PREVIEW_EMPTY_TEXT = "(zaznacz działkę lub kliknij wiersz, aby zobaczyć podgląd)";

// The positions a render previews: the ticked rows when any is ticked, else the remembered row; only
// decimal ids of positions below `count`, ascending.
std::vector<std::size_t> preview_positions(const std::set<std::string>& selected,
                                           const std::optional<std::string>& remembered, std::size_t count);

// The width the preview lays out for: the canvas width, at least 220 pixels.
int preview_width(int canvas_width);

// Pixels per point of a page `width_pt` wide on a canvas `cw` wide: (cw − 18) / width, kept within
// 0.3 … 3.0.
double preview_zoom(int cw, double width_pt);

// Numbers the preview requests. A render carries the number that was current when it started; its
// result is shown only while that number is still the latest.
class PreviewRequests {
 public:
  // A new request: every render started before it is stale from now on.
  std::uint64_t next() { return ++latest_; }
  std::uint64_t latest() const { return latest_; }
  bool is_latest(std::uint64_t n) const { return n == latest_; }

 private:
  std::uint64_t latest_ = 0;
};

// What a render hands back: the rasterised pages (none when the render failed) and the extract's
// page count (0 when the failure came before the document was opened).
struct PreviewResult {
  std::optional<std::vector<RasterImage>> pages;
  int total = 0;
};

// Where a render's pages stand on a canvas `cw` wide (cw already at least 220).
struct PreviewLayout {
  struct Place {
    int x = 0;
    int y = 0;
  };
  std::vector<Place> pages;   // top-left corner of each page
  std::optional<Place> note;  // top centre of the note of a cut preview
  std::string note_text;      // "… podgląd ograniczony do 30 z 45 stron"
  int height = 0;             // bottom of the scroll region
};

// Pages centred one under another from y = 10, 12 pixels apart, at least 8 pixels from the left edge;
// the note 6 pixels under the last page when `total` is more than the pages shown.
PreviewLayout layout_preview(int cw, const std::vector<RasterImage>& pages, int total);

// Renders the preview of `parcels` on a worker: builds the extract into a new file
// "wypis_pv_XXXXXX.pdf" in `temp_dir`, rasterises at most `max_pages` pages for a canvas `cw` wide and
// removes the file whatever happens. Gives nothing when the temporary file cannot be made; a failure to
// build, open or rasterise gives a result without pages.
std::optional<PreviewResult> render_preview(const std::shared_ptr<const RasterPlugin>& plugin,
                                            const std::vector<Parcel>& parcels, const RegisterMeta& meta,
                                            const RenderContext& ctx, const ProblemSet& problem, int cw, int max_pages,
                                            const std::filesystem::path& temp_dir);

}  // namespace terravid::app
