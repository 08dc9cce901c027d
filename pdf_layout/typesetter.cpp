#include "pdf_layout/typesetter.hpp"

#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "pdf_layout/error.hpp"
#include "terravid/base/text.hpp"

namespace pdf_layout {

namespace {

struct DescDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using DescPtr = std::unique_ptr<PangoFontDescription, DescDeleter>;

DescPtr description(const std::string& key, double size) {
  DescPtr d(pango_font_description_new());
  pango_font_description_set_family(d.get(), key.c_str());
  pango_font_description_set_absolute_size(d.get(), size * PANGO_SCALE);
  return d;
}

guint16 channel(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

// Appends `text` to `out` with no character that breaks the line: data text prints as it stands, and
// only the layout's own breaks start a new line. Text that is not valid UTF-8 is refused (TextError).
void append_data(std::string& out, std::string_view text) {
  if (std::size_t at = terravid::invalid_utf8_at(text); at != std::string_view::npos)
    throw TextError(terravid::describe_invalid_utf8(text, at));
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f') {
      out += ' ';
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      out += ' ';  // NEL
      ++i;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      out += ' ';  // line and paragraph separators
      i += 2;
    } else if (c == 0) {
      out += ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
}

// The font map of this thread, kept from one rendering to the next: a fresh one costs more than a
// small document (fontconfig set-up, loading and shaping caches, pango's helper threads), which would
// dominate a run of many one-page files. A map never serves two threads; a new configuration of the
// registry (a font registered since) gets a new map.
struct ThreadFontMap {
  std::shared_ptr<FcConfig> config;
  GPtr<PangoFontMap> map;
  std::map<std::pair<std::string, double>, FontMetrics> metrics;
  bool in_use = false;
};
thread_local ThreadFontMap thread_font_map;

GPtr<PangoFontMap> new_font_map(FcConfig* config) {
  GPtr<PangoFontMap> map(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
  if (!map) throw FontError("Nie można przygotować czcionek dokumentu.");
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map.get()), config);
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map.get()), 72.0);
  return map;
}

}  // namespace

Typesetter::Typesetter(FontSet fonts) : fonts_(std::move(fonts)) {
  ThreadFontMap& cached = thread_font_map;
  if (!cached.in_use) {
    if (!cached.map || cached.config != fonts_.config) {
      cached.map = new_font_map(fonts_.config.get());
      cached.config = fonts_.config;
      cached.metrics.clear();
    }
    cached.in_use = true;
    uses_thread_map_ = true;
    font_map_.reset(PANGO_FONT_MAP(g_object_ref(cached.map.get())));
    metrics_cache_ = &cached.metrics;
  } else {
    // A rendering inside a rendering on this thread: a map of its own.
    font_map_ = new_font_map(fonts_.config.get());
    metrics_cache_ = &own_metrics_;
  }
  context_.reset(pango_font_map_create_context(font_map_.get()));
  // Widths must not depend on a screen: no hinting of outlines or metrics, no rounding of positions.
  cairo_font_options_t* opts = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context_.get(), opts);
  cairo_font_options_destroy(opts);
  pango_cairo_context_set_resolution(context_.get(), 72.0);
  pango_context_set_round_glyph_positions(context_.get(), FALSE);
  pango_context_set_language(context_.get(), pango_language_from_string("pl"));
  pango_context_set_base_dir(context_.get(), PANGO_DIRECTION_LTR);
}

Typesetter::~Typesetter() {
  if (uses_thread_map_) thread_font_map.in_use = false;
}

const std::string& Typesetter::face_key(const std::string& font, bool bold, bool italic) {
  auto ck = std::make_tuple(font, bold, italic);
  if (auto it = face_cache_.find(ck); it != face_cache_.end()) return it->second;
  // A family by its own name, else the family whose normal face is `font`, else the face alone.
  const Family* fam = nullptr;
  if (auto it = fonts_.families.find(font); it != fonts_.families.end()) {
    fam = &it->second;
  } else {
    for (const auto& [name, f] : fonts_.families)
      if (f.normal == font) fam = &f;
  }
  std::string face = font;
  if (fam) face = bold ? (italic ? fam->bold_italic : fam->bold) : (italic ? fam->italic : fam->normal);
  auto it = fonts_.faces.find(face);
  if (it == fonts_.faces.end()) throw FontError("Nie zarejestrowano czcionki „" + face + "”.");
  return face_cache_.emplace(ck, it->second).first->second;
}

FontMetrics Typesetter::metrics(const std::string& key, double size) {
  auto ck = std::make_pair(key, size);
  if (auto it = metrics_cache_->find(ck); it != metrics_cache_->end()) return it->second;
  DescPtr d = description(key, size);
  PangoFontMetrics* m = pango_context_get_metrics(context_.get(), d.get(), nullptr);
  FontMetrics fm{pango_font_metrics_get_ascent(m) / double(PANGO_SCALE),
                 pango_font_metrics_get_descent(m) / double(PANGO_SCALE)};
  pango_font_metrics_unref(m);
  metrics_cache_->emplace(ck, fm);
  return fm;
}

GPtr<PangoLayout> Typesetter::layout(const RichText& text, const ParagraphStyle& style, double width) {
  GPtr<PangoLayout> lay(pango_layout_new(context_.get()));
  std::string buf;
  PangoAttrList* attrs = pango_attr_list_new();
  for (const Run& run : text.runs()) {
    const auto start = static_cast<guint>(buf.size());
    if (run.line_break) {
      buf += '\n';
    } else {
      append_data(buf, run.text);
    }
    const auto end = static_cast<guint>(buf.size());
    if (end == start) continue;
    const std::string& key = face_key(style.font, run.style.bold, run.style.italic);
    DescPtr d = description(key, run.style.size.value_or(style.size));
    PangoAttribute* a = pango_attr_font_desc_new(d.get());
    a->start_index = start;
    a->end_index = end;
    pango_attr_list_insert(attrs, a);
    const Color c = run.style.color.value_or(style.color);
    a = pango_attr_foreground_new(channel(c.r), channel(c.g), channel(c.b));
    a->start_index = start;
    a->end_index = end;
    pango_attr_list_insert(attrs, a);
  }
  // The base font gives an empty line its height and the paragraph its metrics.
  DescPtr base = description(face_key(style.font, false, false), style.size);
  pango_layout_set_font_description(lay.get(), base.get());
  pango_layout_set_text(lay.get(), buf.data(), static_cast<int>(buf.size()));
  pango_layout_set_attributes(lay.get(), attrs);
  pango_attr_list_unref(attrs);
  if (width >= 0) {
    pango_layout_set_width(lay.get(), static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(lay.get(), PANGO_WRAP_WORD_CHAR);
  }
  pango_layout_set_alignment(lay.get(), style.align == Align::center  ? PANGO_ALIGN_CENTER
                                        : style.align == Align::right ? PANGO_ALIGN_RIGHT
                                                                      : PANGO_ALIGN_LEFT);
  return lay;
}

GPtr<PangoLayout> Typesetter::line(const std::string& key, double size, std::string_view text) {
  GPtr<PangoLayout> lay(pango_layout_new(context_.get()));
  std::string buf;
  append_data(buf, text);
  DescPtr d = description(key, size);
  pango_layout_set_font_description(lay.get(), d.get());
  pango_layout_set_text(lay.get(), buf.data(), static_cast<int>(buf.size()));
  return lay;
}

}  // namespace pdf_layout
