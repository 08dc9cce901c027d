#pragma once
// The preview's PDF rasteriser: the plugin libterravid_raster.so loaded at run time, and documents
// opened through it. Knows nothing of Tk.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "terravid/base/error.hpp"

struct raster_doc;

namespace terravid::app {

// File name of the plugin, looked for in the program's own folder.
inline constexpr const char* RASTER_PLUGIN_FILE = "libterravid_raster.so";

// A failure to open or render a document; the message is Polish.
class RasterError : public Error {
 public:
  using Error::Error;
};

// The functions of a loaded plugin. Immutable: shared by every thread; the plugin stays loaded until
// the program ends.
class RasterPlugin;

// Outcome of looking for the plugin.
struct RasterProbe {
  std::shared_ptr<const RasterPlugin> plugin;  // null when the preview is unavailable
  std::string missing;                         // file name of the library that failed to load

  // True when the preview can be rendered.
  bool available() const { return plugin != nullptr; }
  // "(podgląd niedostępny — brak <missing>)"; empty when available.
  std::string notice() const;
};

// Loads the plugin from `folder` (RTLD_NOW | RTLD_LOCAL). Never throws: a missing plugin, a missing
// library of the plugin or a plugin without the expected functions gives a probe without plugin.
RasterProbe probe_rasterizer(const std::filesystem::path& folder);

// Size of a page in points.
struct PageSize {
  double width_pt = 0;
  double height_pt = 0;
};

// A rendered page: packed 8-bit RGB, width × height × 3 bytes row by row.
struct RasterImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// An open PDF document. Not shared between threads: each worker opens its own; documents of different
// threads may be used at once.
class RasterDocument {
 public:
  // Opens the PDF file at `pdf`; throws RasterError.
  RasterDocument(std::shared_ptr<const RasterPlugin> plugin, const std::filesystem::path& pdf);
  ~RasterDocument();
  RasterDocument(RasterDocument&& other) noexcept;
  RasterDocument& operator=(RasterDocument&& other) noexcept;
  RasterDocument(const RasterDocument&) = delete;
  RasterDocument& operator=(const RasterDocument&) = delete;

  // Number of pages.
  int page_count() const;
  // Size of page `page` (from 0); throws RasterError.
  PageSize page_size(int page) const;
  // Page `page` (from 0) rendered at `zoom` pixels per point on white; its size is the page size times
  // zoom, rounded up. Throws RasterError.
  RasterImage render(int page, double zoom);

 private:
  std::shared_ptr<const RasterPlugin> plugin_;
  raster_doc* doc_ = nullptr;
  int pages_ = 0;
};

}  // namespace terravid::app
