#include "pdf_layout/typesetter.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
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

// Lets `map` go, a map that no typesetter uses any more, once the threads pango matched fonts on for it
// have let go of the references they hold (moments after the matches they were started for; a second at
// the most), so that its deleter sees the last reference and gives the configuration back.
void let_go(FontMapPtr& map) {
  if (!map) return;
  GObject* object = G_OBJECT(map.get());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (g_atomic_int_get(&object->ref_count) > 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  map.reset();
}

// The font map of this thread, kept from one rendering to the next: a fresh one costs more than a
// small document (fontconfig set-up, loading and shaping caches, pango's helper threads), which would
// dominate a run of many one-page files. A map never serves two threads; a new configuration of the
// registry (a font registered since) gets a new map.
struct ThreadFontMap {
  std::shared_ptr<FcConfig> config;
  FontMapPtr map;
  std::map<std::pair<std::string, double>, FontMetrics> metrics;
  std::map<FontsetKey, PreparedFontset, std::less<>> fontsets;
  bool in_use = false;

  ThreadFontMap() = default;
  ThreadFontMap(const ThreadFontMap&) = delete;
  ThreadFontMap& operator=(const ThreadFontMap&) = delete;
  ~ThreadFontMap() {
    fontsets.clear();  // before the map they came from
    let_go(map);
  }
};
thread_local ThreadFontMap thread_font_map;

// What fontconfig may take while it matches or sets up: it does not survive memory that runs out.
constexpr std::size_t kFontconfigRoom = std::size_t{16} << 20;

FontMapPtr new_font_map(FcConfig* config) {
  // The first map of the process starts a thread that initialises fontconfig, and GLib ends the
  // process when it cannot.
  const terravid::ThreadReservation room(1, kFontconfigRoom);
  init_fontconfig();  // before that thread, which would print what it finds amiss
  FontMapPtr map(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
  if (!map) throw FontError("Nie można przygotować czcionek dokumentu.");
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map.get()), config);
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map.get()), 72.0);
  return map;
}

// True for a character that may begin or continue a sequence that pango 1.50 sets as emoji (in the
// family "emoji"): the characters shown as emoji by default, their modifiers, flags and tags, and the
// marks that ask for an emoji presentation (a keycap, the variation selector 16). Some characters of
// these blocks are ordinary symbols: their fontsets are matched in vain, never missed.
bool may_be_emoji(gunichar c) {
  return (c >= 0x2300 && c <= 0x23FF) || (c >= 0x25A0 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF) ||
         (c >= 0x1F000 && c <= 0x1FFFF) || c == 0x20E0 || c == 0x20E3 || c == 0xFE0F;
}

gboolean keep_font(PangoFontset*, PangoFont* font, gpointer fonts) {
  static_cast<std::vector<GPtr<PangoFont>>*>(fonts)->emplace_back(PANGO_FONT(g_object_ref(font)));
  return FALSE;
}

gboolean keep_first_font(PangoFontset*, PangoFont* font, gpointer first) {
  static_cast<GPtr<PangoFont>*>(first)->reset(PANGO_FONT(g_object_ref(font)));
  return TRUE;
}

}  // namespace

void FontMapDeleter::operator()(PangoFontMap* map) const {
  // A map is used by one thread only: no other reference can appear while this one is looked at.
  if (g_atomic_int_get(&G_OBJECT(map)->ref_count) == 1) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), nullptr);
  g_object_unref(map);
}

Typesetter::Typesetter(FontSet fonts) : fonts_(std::move(fonts)) {
  ThreadFontMap& cached = thread_font_map;
  if (!cached.in_use) {
    if (!cached.map || cached.config != fonts_.config) {
      cached.fontsets.clear();  // before the map they came from
      cached.metrics.clear();
      let_go(cached.map);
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
  language_ = pango_language_from_string("pl");
  pango_context_set_language(context_.get(), language_);
  pango_context_set_base_dir(context_.get(), PANGO_DIRECTION_LTR);
}

Typesetter::~Typesetter() {
  own_fontsets_.clear();  // before the map they came from
  if (uses_thread_map_) {
    thread_font_map.in_use = false;
  } else {
    measure_.reset();
    context_.reset();
    let_go(font_map_);
  }
}

DescPtr Typesetter::description(const std::string& key, double size) {
  DescPtr d = make_description(key, size);
  fontset(key, size, language_, false);
  return d;
}

DescPtr Typesetter::description(int face) {
  face_fontset(face);
  const auto& [key, size] = faces_[static_cast<std::size_t>(face)];
  return make_description(key, size);
}

PreparedFontset& Typesetter::face_fontset(int face) {
  const auto i = static_cast<std::size_t>(face);
  if (face_fontsets_.size() <= i) face_fontsets_.resize(faces_.size(), nullptr);
  if (!face_fontsets_[i]) {
    const auto& [key, size] = faces_[i];
    face_fontsets_[i] = &fontset(key, size, language_, false);
  }
  return *face_fontsets_[i];
}

PreparedFontset& Typesetter::fontset(const std::string& key, double size, PangoLanguage* language, bool emoji) {
  if (auto it = fontsets_->find(std::tie(key, size, language, emoji)); it != fontsets_->end()) return it->second;
  DescPtr d = make_description(key, size);
  // Pango's itemizer asks for emoji in the face's description under this family name.
  if (emoji) pango_font_description_set_family(d.get(), "emoji");
  // Pango matches a face it has not met in this map, in a language it has not met for that face, on
  // two threads of its own, started together, and GLib ends the process when one cannot start; so they
  // are asked for here, where the room for them was just seen, not inside a layout. The fontset is
  // kept: it keeps the match, and no later layout starts threads for it again.
  PreparedFontset prepared;
  {
    const terravid::ThreadReservation room(2, kFontconfigRoom);
    prepared.set.reset(pango_font_map_load_fontset(font_map_.get(), context_.get(), d.get(), language));
  }
  if (!prepared.set) throw FontError("Nie można przygotować czcionek dokumentu.");
  pango_fontset_foreach(prepared.set.get(), keep_first_font, &prepared.first);
  if (language != language_ || emoji) {
    // Text in another script or as emoji is set from whichever font of the set has its characters.
    prepare_every_font(prepared, language);
  } else {
    // A layout asks the font for its line metrics, which pango measures on a sample text in a context
    // of its own, matched on threads again: they are asked for here too, in the two languages a layout
    // names (the paragraph's and none). The font keeps them.
    GPtr<PangoFont> font(pango_fontset_get_font(prepared.set.get(), 'a'));
    if (font) {
      for (PangoLanguage* lang : {language, static_cast<PangoLanguage*>(nullptr)}) {
        const terravid::ThreadReservation room(2, kFontconfigRoom);
        pango_font_metrics_unref(pango_font_get_metrics(font.get(), lang));
      }
    }
    // Characters beyond ASCII are looked at as they come (see needs); ASCII is not, and a face that
    // lacks some of it has them set from the other fonts of the set.
    bool ascii = static_cast<bool>(prepared.first);
    for (gunichar c = 0x21; ascii && c < 0x7F; ++c) ascii = pango_font_has_char(prepared.first.get(), c);
    if (!ascii) prepare_every_font(prepared, language);
  }
  return fontsets_->emplace(FontsetKey(key, size, language, emoji), std::move(prepared)).first->second;
}

void Typesetter::prepare_every_font(PreparedFontset& prepared, PangoLanguage* language) {
  if (prepared.every_font) return;
  std::vector<GPtr<PangoFont>> fonts;
  pango_fontset_foreach(prepared.set.get(), keep_font, &fonts);
  for (const GPtr<PangoFont>& font : fonts) {
    {
      // A character that no font of the set has is drawn as a box of its code's digits, which pango
      // sets in a monospace font it matches for each font the first time.
      const terravid::ThreadReservation room(2, kFontconfigRoom);
      PangoRectangle logical;
      pango_font_get_glyph_extents(font.get(), PANGO_GET_UNKNOWN_GLYPH(0xFFFF), nullptr, &logical);
    }
    // The line metrics of a run in `language`, measured on its sample text as for the face's own font.
    const terravid::ThreadReservation room(2, kFontconfigRoom);
    pango_font_metrics_unref(pango_font_get_metrics(font.get(), language));
  }
  prepared.every_font = true;
}

const CharNeeds& Typesetter::needs(int face, gunichar c) {
  PreparedFontset& own = face_fontset(face);
  if (auto it = own.chars.find(c); it != own.chars.end()) return it->second;
  CharNeeds n;
  n.emoji = may_be_emoji(c);
  // The language pango's itemizer gives a run of the character's script: the context's when it is
  // written in that script (as common punctuation and marks are), else the script's own sample
  // language, else one that no font claims.
  const auto script = static_cast<PangoScript>(g_unichar_get_script(c));
  if (!pango_language_includes_script(language_, script)) {
    n.language = pango_script_get_sample_language(script);
    if (!n.language) n.language = pango_language_from_string("xx");
  }
  if (n.language == language_) n.language = nullptr;
  // A character the face lacks is set from another font of the set, or drawn as a box.
  if (!n.language && !own.every_font && (!own.first || !pango_font_has_char(own.first.get(), c)))
    prepare_every_font(own, language_);
  return own.chars.emplace(c, n).first->second;
}

void Typesetter::prepare_characters(std::string_view text, std::span<const SetText::Span> spans, std::size_t from,
                                    std::size_t to) {
  std::vector<PangoLanguage*> languages;  // of runs, beyond the context's
  bool emoji = false;
  for (const SetText::Span& span : spans) {
    const std::size_t end = std::min(span.end, to);
    for (std::size_t i = std::max(span.start, from); i < end;) {
      if (static_cast<unsigned char>(text[i]) < 0x80) {
        ++i;
        continue;
      }
      const gunichar c = g_utf8_get_char(text.data() + i);
      i = static_cast<std::size_t>(g_utf8_next_char(text.data() + i) - text.data());
      const CharNeeds& n = needs(span.face, c);
      if (n.language && std::find(languages.begin(), languages.end(), n.language) == languages.end())
        languages.push_back(n.language);
      emoji = emoji || n.emoji;
    }
  }
  if (languages.empty() && !emoji) return;
  // Pango gives a run its language by script, not by face: the blanks, digits and punctuation of one
  // face next to a word of another script in another face take that word's language.
  for (const SetText::Span& span : spans) {
    const auto& [key, size] = faces_[static_cast<std::size_t>(span.face)];
    for (PangoLanguage* language : languages) {
      fontset(key, size, language, false);
      if (emoji) fontset(key, size, language, true);
    }
    if (emoji) fontset(key, size, language_, true);
  }
}

void Typesetter::prepare_characters(std::string_view text, int face) {
  const SetText::Span span{0, text.size(), face, {}};
  prepare_characters(text, {&span, 1}, 0, text.size());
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
  DescPtr d = description(face);
  pango_layout_set_font_description(measure_.get(), d.get());
  char buf[8];
  const int length = g_unichar_to_utf8(c, buf);
  prepare_characters(std::string_view(buf, static_cast<std::size_t>(length)), face);
  pango_layout_set_text(measure_.get(), buf, length);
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
  const auto first = std::upper_bound(text.spans.begin(), text.spans.end(), from,
                                      [](std::size_t at, const SetText::Span& sp) { return at < sp.end; });
  auto it = first;
  for (; it != text.spans.end() && it->start < to; ++it) {
    const auto start = static_cast<guint>(std::max(it->start, from) - from);
    const auto end = static_cast<guint>(std::min(it->end, to) - from);
    DescPtr d = description(it->face);
    PangoAttribute* a = pango_attr_font_desc_new(d.get());
    a->start_index = start;
    a->end_index = end;
    pango_attr_list_insert(attrs, a);
    a = pango_attr_foreground_new(channel(it->color.red), channel(it->color.green), channel(it->color.blue));
    a->start_index = start;
    a->end_index = end;
    pango_attr_list_insert(attrs, a);
  }
  prepare_characters(text.text, std::span<const SetText::Span>(first, it), from, to);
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
  const int f = face(key, size);
  DescPtr d = description(f);
  prepare_characters(buf, f);
  pango_layout_set_font_description(lay.get(), d.get());
  pango_layout_set_text(lay.get(), buf.data(), static_cast<int>(buf.size()));
  return lay;
}

}  // namespace pdf_layout
