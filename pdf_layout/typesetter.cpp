#include "pdf_layout/typesetter.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <pango/pangofc-fontmap.h>

#include "pdf_layout/error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/base/threads.hpp"

namespace pdf_layout {

namespace {

DescPtr make_description(const std::string& key, double size) {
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
  auto special = [](unsigned char c) {
    return c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f' || c == 0 || c == 0xC2 || c == 0xE2;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    // Ordinary characters go over in one piece.
    std::size_t j = i;
    while (j < text.size() && !special(static_cast<unsigned char>(text[j]))) ++j;
    out.append(text, i, j - i);
    if (j == text.size()) break;
    i = j;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const auto at = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
    if (c == 0xC2 && at(1) == 0x85) {
      out += ' ';  // NEL
      i += 2;
    } else if (c == 0xE2 && at(1) == 0x80 && (at(2) == 0xA8 || at(2) == 0xA9)) {
      out += ' ';  // line and paragraph separators
      i += 3;
    } else if (c == 0xC2 || c == 0xE2) {
      out += static_cast<char>(c);
      ++i;
    } else {
      out += ' ';
      ++i;
    }
  }
}

// The font map of this thread, kept from one rendering to the next: a fresh one costs more than a
// small document (fontconfig set-up, loading and shaping caches, pango's helper threads), which would
// dominate a run of many one-page files. A map never serves two threads; a new configuration of the
// registry (a font registered since) gets a new map.
struct ThreadFontMap {
  std::shared_ptr<FcConfig> config;
  FontMapPtr map;
  std::map<std::pair<std::string, double>, FontMetrics> metrics;
  std::map<std::pair<std::string, double>, GPtr<PangoFontset>> fontsets;
  bool in_use = false;
};
thread_local ThreadFontMap thread_font_map;

// What fontconfig may take while it matches or sets up: it does not survive memory that runs out.
constexpr std::size_t kFontconfigRoom = std::size_t{16} << 20;

FontMapPtr new_font_map(FcConfig* config) {
  // The first map of the process starts a thread that initialises fontconfig, and GLib ends the
  // process when it cannot.
  const terravid::ThreadReservation room(1, kFontconfigRoom);
  FontMapPtr map(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
  if (!map) throw FontError("Nie można przygotować czcionek dokumentu.");
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map.get()), config);
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map.get()), 72.0);
  return map;
}

}  // namespace

void FontMapDeleter::operator()(PangoFontMap* map) const {
  // A map is used by one thread only: no other reference can appear while this one is looked at.
  if (G_OBJECT(map)->ref_count == 1) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), nullptr);
  g_object_unref(map);
}

Typesetter::Typesetter(FontSet fonts) : fonts_(std::move(fonts)) {
  ThreadFontMap& cached = thread_font_map;
  if (!cached.in_use) {
    if (!cached.map || cached.config != fonts_.config) {
      cached.fontsets.clear();  // before the map they came from
      cached.metrics.clear();
      cached.map.reset();
      cached.map = new_font_map(fonts_.config.get());
      cached.config = fonts_.config;
    }
    cached.in_use = true;
    uses_thread_map_ = true;
    font_map_.reset(PANGO_FONT_MAP(g_object_ref(cached.map.get())));
    metrics_cache_ = &cached.metrics;
    fontsets_ = &cached.fontsets;
  } else {
    // A rendering inside a rendering on this thread: a map of its own.
    font_map_ = new_font_map(fonts_.config.get());
    metrics_cache_ = &own_metrics_;
    fontsets_ = &own_fontsets_;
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
  own_fontsets_.clear();  // before the map they came from
  if (uses_thread_map_) thread_font_map.in_use = false;
}

DescPtr Typesetter::description(const std::string& key, double size) {
  DescPtr d = make_description(key, size);
  auto ck = std::make_pair(key, size);
  if (fontsets_->count(ck)) return d;
  // Pango matches a face it has not met in this map on two threads of its own, started together, and
  // GLib ends the process when one cannot start; so they are asked for here, where the room for them
  // was just seen, not inside a layout. The fontset is kept: it keeps the match, and no later layout
  // starts threads for it again.
  PangoLanguage* language = pango_context_get_language(context_.get());
  GPtr<PangoFontset> set;
  {
    const terravid::ThreadReservation room(2, kFontconfigRoom);
    set.reset(pango_font_map_load_fontset(font_map_.get(), context_.get(), d.get(), language));
  }
  if (!set) throw FontError("Nie można przygotować czcionek dokumentu.");
  // A layout asks the font for its line metrics, which pango measures on a sample text in a context of
  // its own, matched on threads again: they are asked for here too, in the two languages a layout
  // names (the paragraph's and none). The font keeps them.
  GPtr<PangoFont> font(pango_fontset_get_font(set.get(), 'a'));
  if (font) {
    for (PangoLanguage* lang : {language, static_cast<PangoLanguage*>(nullptr)}) {
      const terravid::ThreadReservation room(2, kFontconfigRoom);
      pango_font_metrics_unref(pango_font_get_metrics(font.get(), lang));
    }
  }
  fontsets_->emplace(std::move(ck), std::move(set));
  return d;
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
  if (it == fonts_.faces.end()) throw FontError("Nie zarejestrowano czcionki " + terravid::quoted(face) + ".");
  return face_cache_.emplace(ck, it->second).first->second;
}

FontMetrics Typesetter::metrics(const std::string& key, double size) {
  auto ck = std::make_pair(key, size);
  if (auto it = metrics_cache_->find(ck); it != metrics_cache_->end()) return it->second;
  DescPtr d = description(key, size);
  // The metrics lay out a sample text in the language of the locale, whose fonts pango matches on
  // threads of its own as for any face.
  const terravid::ThreadReservation room(2, kFontconfigRoom);
  PangoFontMetrics* m = pango_context_get_metrics(context_.get(), d.get(), nullptr);
  FontMetrics fm{pango_font_metrics_get_ascent(m) / double(PANGO_SCALE),
                 pango_font_metrics_get_descent(m) / double(PANGO_SCALE)};
  pango_font_metrics_unref(m);
  metrics_cache_->emplace(ck, fm);
  return fm;
}

int Typesetter::face(const std::string& key, double size) {
  auto ck = std::make_pair(key, size);
  if (auto it = face_numbers_.find(ck); it != face_numbers_.end()) return it->second;
  faces_.push_back(ck);
  return face_numbers_.emplace(std::move(ck), static_cast<int>(faces_.size() - 1)).first->second;
}

double Typesetter::advance(int face, gunichar c) {
  const std::uint64_t ck = (static_cast<std::uint64_t>(face) << 32) | c;
  if (auto it = advances_.find(ck); it != advances_.end()) return it->second;
  if (!measure_) measure_.reset(pango_layout_new(context_.get()));
  const auto& [key, size] = faces_[static_cast<std::size_t>(face)];
  DescPtr d = description(key, size);
  pango_layout_set_font_description(measure_.get(), d.get());
  char buf[8];
  pango_layout_set_text(measure_.get(), buf, g_unichar_to_utf8(c, buf));
  PangoRectangle logical;
  pango_layout_line_get_extents(pango_layout_get_line_readonly(measure_.get(), 0), nullptr, &logical);
  const double w = logical.width / double(PANGO_SCALE);
  advances_.emplace(ck, w);
  return w;
}

SetText Typesetter::prepare(const RichText& text, const ParagraphStyle& style) {
  SetText out;
  out.spans.reserve(text.runs().size());
  // Neighbouring runs mostly share their face.
  const std::string* last_key = nullptr;
  double last_size = 0;
  int last_face = 0;
  for (const Run& run : text.runs()) {
    const std::size_t start = out.text.size();
    if (run.line_break) {
      out.text += '\n';
    } else {
      append_data(out.text, run.text);
    }
    if (out.text.size() == start) continue;
    const std::string& key = face_key(style.font, run.style.bold, run.style.italic);
    const double size = run.style.size.value_or(style.size);
    if (&key != last_key || size != last_size) {
      last_key = &key;
      last_size = size;
      last_face = face(key, size);
    }
    out.spans.push_back({start, out.text.size(), last_face, run.style.color.value_or(style.color)});
  }
  return out;
}

GPtr<PangoLayout> Typesetter::layout(const SetText& text, std::size_t from, std::size_t to, const ParagraphStyle& style,
                                     double width) {
  GPtr<PangoLayout> lay(pango_layout_new(context_.get()));
  PangoAttrList* attrs = pango_attr_list_new();
  // The spans that reach into [from, to), each cut to it.
  auto it = std::upper_bound(text.spans.begin(), text.spans.end(), from,
                             [](std::size_t at, const SetText::Span& sp) { return at < sp.end; });
  for (; it != text.spans.end() && it->start < to; ++it) {
    const auto start = static_cast<guint>(std::max(it->start, from) - from);
    const auto end = static_cast<guint>(std::min(it->end, to) - from);
    const auto& [key, size] = faces_[static_cast<std::size_t>(it->face)];
    DescPtr d = description(key, size);
    PangoAttribute* a = pango_attr_font_desc_new(d.get());
    a->start_index = start;
    a->end_index = end;
    pango_attr_list_insert(attrs, a);
    a = pango_attr_foreground_new(channel(it->color.red), channel(it->color.green), channel(it->color.blue));
    a->start_index = start;
    a->end_index = end;
    pango_attr_list_insert(attrs, a);
  }
  // The base font gives an empty line its height and the paragraph its metrics.
  DescPtr base = description(face_key(style.font, false, false), style.size);
  pango_layout_set_font_description(lay.get(), base.get());
  pango_layout_set_text(lay.get(), text.text.data() + from, static_cast<int>(to - from));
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
