/*
 * Chooses the parcels to preview, renders their extract into images and places those on a canvas.
 * render_preview writes a temporary PDF, opens it and rasterises pages at the zoom for the canvas
 * width; layout_preview then stacks the images and adds a note if pages were left out. Failures
 * inside the render are caught and reported through the result.
 */
#include "app/logic/preview.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "app/logic/generation.hpp"
#include "terravid/base/atomic_file.hpp"
#include "terravid/extract/extract.hpp"

namespace terravid::app {

namespace fs = std::filesystem;

std::vector<std::size_t> preview_positions(const std::set<std::string>& selected,
                                           const std::optional<std::string>& remembered, std::size_t count) {
  // Any tick decides the matter: the remembered row is not consulted even if no ticked id yields a
  // position.
  if (!selected.empty()) return row_positions(selected, count);
  if (remembered) return row_positions({*remembered}, count);
  return {};
}

int preview_width(int canvas_width) { return std::max(PREVIEW_MIN_WIDTH, canvas_width); }

// A canvas of 618 and a page 400 points wide give 600 / 400 = 1.5.
double preview_zoom(int cw, double width_pt) { return std::max(0.3, std::min((cw - 18) / width_pt, 3.0)); }

namespace {

// Rounds down for negative values too, where plain division rounds towards zero: -3 gives -2, not
// -1.
int floor_half(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

PreviewLayout layout_preview(int cw, const std::vector<RasterImage>& pages, int total) {
  PreviewLayout out;
  int y = 10;
  for (const RasterImage& page : pages) {
    out.pages.push_back({std::max(8, floor_half(cw - page.width)), y});
    y += page.height + 12;
  }
  const int shown = static_cast<int>(pages.size());
  if (total > shown) {
    // Here y already includes the gap after the last page. One page 800 high leaves y at 822, so
    // the note stands at 828 and the height becomes 850.
    out.note = PreviewLayout::Place{floor_half(cw), y + 6};
    out.note_text = "… podgląd ograniczony do " + std::to_string(shown) + " z " + std::to_string(total) + " stron";
    y += 28;
  }
  out.height = y;
  return out;
}

namespace {

// Removes the temporary file when the render ends, however it ends, or when the program ends first.
class TempFile {
 public:
  explicit TempFile(fs::path path) : path_(std::move(path)), pending_(path_) {}
  ~TempFile() {
    std::error_code ec;
    fs::remove(path_, ec);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const fs::path& path() const { return path_; }

 private:
  // Must stay declared before pending_, which is initialised from it after the constructor's
  // argument has been moved away.
  fs::path path_;
  PendingFile pending_;
};

// A new empty file "wypis_pv_XXXXXX.pdf" in `dir`, closed; none when it cannot be made.
std::optional<fs::path> make_temp_pdf(const fs::path& dir) {
  std::string name = (dir / "wypis_pv_XXXXXX.pdf").string();
  // The 4 is the length of ".pdf", which mkstemps keeps while it replaces the X's in place; `name`
  // then holds the real path.
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return fs::path(name);
}

}  // namespace

std::optional<PreviewResult> render_preview(const std::shared_ptr<const RasterPlugin>& plugin,
                                            const std::vector<Parcel>& parcels, const RegisterMeta& meta,
                                            const RenderContext& ctx, const ProblemSet& problem, int cw, int max_pages,
                                            const fs::path& temp_dir) {
  std::optional<fs::path> made;
  try {
    made = make_temp_pdf(temp_dir);
  } catch (...) {
  }
  if (!made) return std::nullopt;
  std::optional<TempFile> owned;
  try {
    owned.emplace(*made);
  } catch (...) {
    // The program is ending: no render.
    std::error_code ec;
    // No TempFile exists at this point to remove the file, so it is done by hand.
    fs::remove(*made, ec);
    return std::nullopt;
  }
  const TempFile& temp = *owned;
  PreviewResult result;
  try {
    build_official(parcels, meta, temp.path(), ctx, problem);
    // Declared inside the try block, so the document is closed before `owned` deletes its file.
    RasterDocument doc(plugin, temp.path());
    // Stored before rasterising, so the count survives a page that fails.
    result.total = doc.page_count();
    std::vector<RasterImage> pages;
    for (int i = 0; i < result.total && static_cast<int>(pages.size()) < max_pages; ++i) {
      pages.push_back(doc.render(i, preview_zoom(cw, doc.page_size(i).width_pt)));
    }
    // Handed over only once every wanted page is done; a failure midway never yields a partial
    // set.
    result.pages = std::move(pages);
  } catch (...) {
    result.pages.reset();
  }
  return result;
}

}  // namespace terravid::app
