// The rasteriser plugin: poppler-glib renders a page with cairo onto a white RGB24 image, which is
// repacked into plain RGB. Nothing here throws past the C functions.
#include "app/raster/raster.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <cairo.h>
#include <glib.h>
#include <poppler.h>

struct raster_doc {
  PopplerDocument* document;
};

namespace {

// poppler creates its global parameters on the first open without a lock of its own.
std::mutex open_mutex;

// cairo refuses image surfaces with a larger side.
constexpr double kMaxSide = 32767;

// Pixels covering `points` at `zoom`, rounded up with a small tolerance so that 200 pt at zoom 1 stay
// 200 pixels; 0 when the side is empty or too large.
int pixels(double points, double zoom) {
  if (!(points > 0)) return 0;
  const double v = std::ceil(points * zoom - 0.001);
  if (!(v <= kMaxSide)) return 0;
  return v < 1 ? 1 : static_cast<int>(v);
}

bool page_in_range(const raster_doc* doc, int page) {
  return page >= 0 && page < poppler_document_get_n_pages(doc->document);
}

struct PageRef {
  PopplerPage* page;
  ~PageRef() {
    if (page) g_object_unref(page);
  }
};

struct SurfaceRef {
  cairo_surface_t* surface;
  ~SurfaceRef() { cairo_surface_destroy(surface); }
};

}  // namespace

extern "C" {

int raster_open(const char* path, raster_doc** doc) {
  if (!path || !doc) return RASTER_E_ARGUMENT;
  *doc = nullptr;
  try {
    if (!g_file_test(path, G_FILE_TEST_EXISTS)) return RASTER_E_MISSING;
    // poppler-glib takes a file URI, which needs an absolute path.
    gchar* absolute = g_canonicalize_filename(path, nullptr);
    gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
    g_free(absolute);
    if (!uri) return RASTER_E_OPEN;
    GError* error = nullptr;
    PopplerDocument* document;
    {
      std::lock_guard lock(open_mutex);
      document = poppler_document_new_from_file(uri, nullptr, &error);
    }
    g_free(uri);
    if (error) g_error_free(error);
    if (!document) return RASTER_E_OPEN;
    auto* opened = new (std::nothrow) raster_doc{document};
    if (!opened) {
      g_object_unref(document);
      return RASTER_E_MEMORY;
    }
    *doc = opened;
    return RASTER_OK;
  } catch (...) {
    return RASTER_E_OPEN;
  }
}

int raster_page_count(const raster_doc* doc, int* count) {
  if (!doc || !count) return RASTER_E_ARGUMENT;
  *count = poppler_document_get_n_pages(doc->document);
  return RASTER_OK;
}

int raster_page_size(const raster_doc* doc, int page, double* width_pt, double* height_pt) {
  if (!doc || !width_pt || !height_pt) return RASTER_E_ARGUMENT;
  *width_pt = *height_pt = 0;
  // poppler_document_get_page logs a critical for an index out of range.
  if (!page_in_range(doc, page)) return RASTER_E_PAGE;
  PageRef p{poppler_document_get_page(doc->document, page)};
  if (!p.page) return RASTER_E_OPEN;
  poppler_page_get_size(p.page, width_pt, height_pt);
  return RASTER_OK;
}

int raster_render(raster_doc* doc, int page, double zoom, unsigned char** rgb, int* width, int* height) {
  if (!doc || !rgb || !width || !height) return RASTER_E_ARGUMENT;
  *rgb = nullptr;
  *width = *height = 0;
  if (!std::isfinite(zoom) || zoom <= 0) return RASTER_E_ARGUMENT;
  if (!page_in_range(doc, page)) return RASTER_E_PAGE;
  try {
    PageRef p{poppler_document_get_page(doc->document, page)};
    if (!p.page) return RASTER_E_RENDER;
    double w_pt = 0, h_pt = 0;
    poppler_page_get_size(p.page, &w_pt, &h_pt);
    const int w = pixels(w_pt, zoom), h = pixels(h_pt, zoom);
    if (w == 0 || h == 0) return RASTER_E_SIZE;

    SurfaceRef s{cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)};
    if (cairo_surface_status(s.surface) != CAIRO_STATUS_SUCCESS) return RASTER_E_MEMORY;
    cairo_t* cr = cairo_create(s.surface);
    // poppler paints no page background.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, zoom, zoom);
    poppler_page_render(p.page, cr);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) return RASTER_E_RENDER;
    cairo_surface_flush(s.surface);

    const std::size_t row_bytes = static_cast<std::size_t>(w) * 3;
    auto* out = static_cast<unsigned char*>(std::malloc(row_bytes * static_cast<std::size_t>(h)));
    if (!out) return RASTER_E_MEMORY;
    const unsigned char* data = cairo_image_surface_get_data(s.surface);
    const int stride = cairo_image_surface_get_stride(s.surface);
    // RGB24 keeps each pixel as a native-endian 32-bit 0x00RRGGBB word.
    for (int y = 0; y < h; ++y) {
      const unsigned char* in = data + static_cast<std::size_t>(y) * stride;
      unsigned char* o = out + static_cast<std::size_t>(y) * row_bytes;
      for (int x = 0; x < w; ++x, in += 4, o += 3) {
        std::uint32_t px;
        std::memcpy(&px, in, 4);
        o[0] = static_cast<unsigned char>(px >> 16);
        o[1] = static_cast<unsigned char>(px >> 8);
        o[2] = static_cast<unsigned char>(px);
      }
    }
    *rgb = out;
    *width = w;
    *height = h;
    return RASTER_OK;
  } catch (...) {
    return RASTER_E_RENDER;
  }
}

void raster_free(unsigned char* rgb) { std::free(rgb); }

void raster_close(raster_doc* doc) {
  if (!doc) return;
  g_object_unref(doc->document);
  delete doc;
}

}  // extern "C"
