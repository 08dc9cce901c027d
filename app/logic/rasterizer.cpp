/*
 * Loads the PDF plugin with dlopen, collects its entry points in one table of function pointers
 * and wraps each opened document in a move-only owner. probe_rasterizer comes first; the table it
 * gives is passed to RasterDocument, which opens the file, reads the page count once and then
 * serves page sizes and pixels. Status codes of the plugin become RasterError here, and documents
 * and pixel buffers go back through the plugin's own close and free.
 */
#include "app/logic/rasterizer.hpp"

#include <dlfcn.h>

#include <cmath>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/raster/raster.h"
#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"

namespace terravid::app {

// The pointer types are taken from the declarations in raster.h, because dlsym matches names only
// and cannot check a signature.
class RasterPlugin {
 public:
  decltype(&::raster_open) open = nullptr;
  decltype(&::raster_page_count) page_count = nullptr;
  decltype(&::raster_page_size) page_size = nullptr;
  decltype(&::raster_render) render = nullptr;
  decltype(&::raster_free) free = nullptr;
  decltype(&::raster_close) close = nullptr;
};

namespace {

template <typename F>
bool resolve(void* handle, const char* name, F& fn) {
  fn = reinterpret_cast<F>(::dlsym(handle, name));
  return fn != nullptr;
}

// The library that dlopen could not load, as a file name: glibc starts its message with the object
// that failed ("libpoppler-glib.so.8: cannot open shared object file: …", "/…/libterravid_raster.so:
// invalid ELF header"). Only the name is kept, never the English rest.
std::string failed_library(const char* error, const std::string& plugin_path) {
  const std::string_view e = error ? error : "";
  // Tested first, since a message that starts with the plugin's own path blames the plugin, and a
  // ": " inside that path would mislead the split below.
  if (e.starts_with(plugin_path)) return RASTER_PLUGIN_FILE;
  std::string_view head = e.substr(0, e.find(": "));
  if (auto slash = head.rfind('/'); slash != std::string_view::npos) head.remove_prefix(slash + 1);
  // A file name has ".so" and no blank; anything else is message text, so the plugin is named
  // instead. "libpoppler-glib.so.8: cannot open…" leaves "libpoppler-glib.so.8", which passes.
  if (head.empty() || head.find(".so") == std::string_view::npos || head.find(' ') != std::string_view::npos)
    return RASTER_PLUGIN_FILE;
  return std::string(head);
}

}  // namespace

std::string RasterProbe::notice() const {
  if (available()) return {};
  return "(podgląd niedostępny — brak " + missing + ")";
}

RasterProbe probe_rasterizer(const std::filesystem::path& folder) {
  RasterProbe probe;
  // Set before anything can fail, so that each early return already names a file; only a failed
  // dlopen replaces it and only full success clears it.
  probe.missing = RASTER_PLUGIN_FILE;
  try {
    std::error_code ec;
    // An absolute path, so that dlopen never searches the system folders for the plugin.
    const std::filesystem::path path = std::filesystem::absolute(folder / RASTER_PLUGIN_FILE, ec);
    if (ec || !std::filesystem::exists(path, ec)) return probe;
    const std::string name = path.string();
    // Never closed: the plugin's libraries register types that cannot be unloaded.
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      probe.missing = failed_library(::dlerror(), name);
      return probe;
    }
    auto plugin = std::make_shared<RasterPlugin>();
    const bool complete =
        resolve(handle, "raster_open", plugin->open) && resolve(handle, "raster_page_count", plugin->page_count) &&
        resolve(handle, "raster_page_size", plugin->page_size) && resolve(handle, "raster_render", plugin->render) &&
        resolve(handle, "raster_free", plugin->free) && resolve(handle, "raster_close", plugin->close);
    // One absent function rejects the whole plugin, so a RasterPlugin that leaves here never holds
    // a null pointer.
    if (!complete) return probe;
    probe.plugin = std::move(plugin);
    probe.missing.clear();
  } catch (...) {
    // The probe never fails the start: any failure leaves the preview off.
  }
  return probe;
}

RasterDocument::RasterDocument(std::shared_ptr<const RasterPlugin> plugin, const std::filesystem::path& pdf)
    : plugin_(std::move(plugin)) {
  if (!plugin_) throw RasterError(std::string("Podgląd niedostępny: nie wczytano ") + RASTER_PLUGIN_FILE + ".");
  switch (plugin_->open(pdf.c_str(), &doc_)) {
    case RASTER_OK:
      break;
    case RASTER_E_MISSING:
      throw RasterError("Nie ma pliku " + quoted(pdf.string()) + ".");
    case RASTER_E_MEMORY:
      throw RasterError("Brak pamięci na otwarcie pliku PDF " + quoted(pdf.string()) + ".");
    default:
      throw RasterError("Nie udało się otworzyć pliku PDF " + quoted(pdf.string()) + ".");
  }
  if (plugin_->page_count(doc_, &pages_) != RASTER_OK || pages_ < 0) {
    // The destructor does not run when a constructor throws, so the document just opened has to be
    // closed by hand.
    plugin_->close(doc_);
    throw RasterError("Nie udało się odczytać stron pliku PDF " + quoted(pdf.string()) + ".");
  }
}

RasterDocument::~RasterDocument() {
  // A moved-from object has a null plugin_ as well as a null doc_, so this test also keeps the
  // null table from being used.
  if (doc_) plugin_->close(doc_);
}

RasterDocument::RasterDocument(RasterDocument&& other) noexcept
    : plugin_(std::move(other.plugin_)),
      doc_(std::exchange(other.doc_, nullptr)),
      pages_(std::exchange(other.pages_, 0)) {}

RasterDocument& RasterDocument::operator=(RasterDocument&& other) noexcept {
  if (this != &other) {
    // Must precede the change of plugin_: the old document is closed through the table that opened
    // it.
    if (doc_) plugin_->close(doc_);
    plugin_ = std::move(other.plugin_);
    doc_ = std::exchange(other.doc_, nullptr);
    pages_ = std::exchange(other.pages_, 0);
  }
  return *this;
}

int RasterDocument::page_count() const { return pages_; }

namespace {

// Pages count from 0 in the code and from 1 in the messages: page 0 is reported as "1".
[[noreturn]] void throw_page_error(int status, int page, int pages) {
  const std::string nr = std::to_string(page + 1);
  switch (status) {
    case RASTER_E_PAGE:
      throw RasterError("Plik PDF nie ma strony " + nr + " (stron: " + std::to_string(pages) + ").");
    case RASTER_E_SIZE:
      throw RasterError("Obraz strony " + nr + " byłby pusty albo za duży.");
    case RASTER_E_MEMORY:
      throw RasterError("Brak pamięci na obraz strony " + nr + ".");
    case RASTER_E_ARGUMENT:
      throw RasterError("Nieprawidłowe powiększenie strony " + nr + ".");
    default:
      throw RasterError("Nie udało się narysować strony " + nr + ".");
  }
}

}  // namespace

PageSize RasterDocument::page_size(int page) const {
  // After a move the object acts as a document of 0 pages, and plugin_ is not touched.
  if (!doc_) throw_page_error(RASTER_E_PAGE, page, 0);
  PageSize size;
  if (int s = plugin_->page_size(doc_, page, &size.width_pt, &size.height_pt); s != RASTER_OK)
    throw_page_error(s, page, pages_);
  return size;
}

RasterImage RasterDocument::render(int page, double zoom) {
  if (!doc_) throw_page_error(RASTER_E_PAGE, page, 0);
  unsigned char* rgb = nullptr;
  RasterImage image;
  if (int s = plugin_->render(doc_, page, zoom, &rgb, &image.width, &image.height); s != RASTER_OK)
    throw_page_error(s, page, pages_);
  // Takes the buffer before the copy, which may throw, so that it is released by the plugin's free
  // on every way out.
  const std::unique_ptr<unsigned char, decltype(plugin_->free)> owned(rgb, plugin_->free);
  try {
    // The cast comes first so that the whole product is computed in size_t: 30000 × 30000 × 3 is
    // 2,700,000,000, more than a 32-bit int holds.
    image.rgb.assign(rgb, rgb + static_cast<std::size_t>(image.width) * image.height * 3);
  } catch (const std::bad_alloc&) {
    throw_page_error(RASTER_E_MEMORY, page, pages_);
  }
  return image;
}

}  // namespace terravid::app
