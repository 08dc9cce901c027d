#pragma once
// Internal: the text engine of one rendering: a pango context over a font map of the registry's font
// configuration. Neither is safe to share between threads: the font map is the rendering thread's
// own, kept for its next rendering (see typesetter.cpp).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pango/pangocairo.h>

#include "pdf_layout/flowables.hpp"
#include "pdf_layout/fonts.hpp"
#include "pdf_layout/rich_text.hpp"

namespace pdf_layout {

// Owner of one reference to a GObject.
template <class T>
struct GObjectDeleter {
  void operator()(T* p) const { g_object_unref(p); }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Owner of one reference to a font map made over a font configuration. The last owner detaches the
// configuration before letting the map go: Pango 1.50 never gives back the reference to it that
// pango_fc_font_map_set_config takes, so the configuration and its fonts would stay for good.
struct FontMapDeleter {
  void operator()(PangoFontMap* map) const;
};
using FontMapPtr = std::unique_ptr<PangoFontMap, FontMapDeleter>;

struct DescDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using DescPtr = std::unique_ptr<PangoFontDescription, DescDeleter>;

struct FontMetrics {
  double ascent = 0, descent = 0;  // points, both positive
};

// What a character beyond ASCII set in a face asks of pango beyond that face in the context's language.
struct CharNeeds {
  PangoLanguage* language = nullptr;  // the language of its run when not the context's
  bool emoji = false;                 // it may start a run that pango sets as emoji
};

// A fontset of a face in one language, matched ahead of the layouts that need it and kept: it keeps
// the match, and the fonts it made keep what was measured of them.
struct PreparedFontset {
  GPtr<PangoFontset> set;
  // The face's own font, the one its characters are set from.
  GPtr<PangoFont> first;
  // Every font of the set measured in the set's language, each with its box for missing characters.
  bool every_font = false;
  // In the context's language: what the characters met in the face need.
  std::unordered_map<gunichar, CharNeeds> chars;
};

// What a fontset is prepared for: face key, size, the language of the characters and whether it is
// the fontset pango asks for emoji in that face.
using FontsetKey = std::tuple<std::string, double, PangoLanguage*, bool>;

// The characters of a paragraph as they are set, with the face and colour of every byte.
struct SetText {
  struct Span {
    std::size_t start = 0, end = 0;  // bytes of `text`
    int face = 0;                    // a face of the typesetter (Typesetter::face)
    Color color;
  };
  std::string text;         // valid UTF-8; "\n" only where the paragraph breaks its line
  std::vector<Span> spans;  // in text order, together covering `text`
};

class Typesetter {
 public:
  explicit Typesetter(FontSet fonts);
  ~Typesetter();
  Typesetter(const Typesetter&) = delete;
  Typesetter& operator=(const Typesetter&) = delete;

  // The configuration name of the face that `font` (a face or family name) takes in the given
  // style; FontError when nothing is registered under that name.
  const std::string& face_key(const std::string& font, bool bold, bool italic);
  // Ascent and descent of a face (by configuration name) at `size` points.
  FontMetrics metrics(const std::string& key, double size);

  // The number of a face (by configuration name) at `size` points, for SetText and advance.
  int face(const std::string& key, double size);
  // Width in points of the character `c` set alone in `face`.
  double advance(int face, gunichar c);

  // `text` in `style` as it is set.
  SetText prepare(const RichText& text, const ParagraphStyle& style);
  // A layout of the bytes [from, to) of `text` (whole characters), wrapped at `width` points (no
  // wrapping when negative).
  GPtr<PangoLayout> layout(const SetText& text, std::size_t from, std::size_t to, const ParagraphStyle& style,
                           double width);
  // A layout of one plain line in a face at `size`; line breaks and tabs print as blanks.
  GPtr<PangoLayout> line(const std::string& key, double size, std::string_view text);

 private:
  // The description of a face at `size`, its fonts matched in this map before it is first used.
  DescPtr description(const std::string& key, double size);
  // The description of face number `face`, likewise.
  DescPtr description(int face);
  // The fontset of face number `face` in the context's language.
  PreparedFontset& face_fontset(int face);
  // The fontset of a face in `language` (as emoji when `emoji`), matched the first time it is asked for.
  PreparedFontset& fontset(const std::string& key, double size, PangoLanguage* language, bool emoji);
  // Measures every font of `prepared` as a layout in `language` would.
  void prepare_every_font(PreparedFontset& prepared, PangoLanguage* language);
  // Matches and measures, before the bytes [from, to) of `text` are laid out, what their characters
  // would make pango match inside the layout.
  void prepare_characters(std::string_view text, std::span<const SetText::Span> spans, std::size_t from,
                          std::size_t to);
  // The same for all of `text`, set in face number `face`.
  void prepare_characters(std::string_view text, int face);
  // What the character `c` set in `face` needs; matches what it needs in the context's language.
  const CharNeeds& needs(int face, gunichar c);

  FontSet fonts_;
  FontMapPtr font_map_;
  GPtr<PangoContext> context_;
  std::map<std::tuple<std::string, bool, bool>, std::string> face_cache_;
  std::map<std::pair<std::string, double>, int> face_numbers_;
  std::vector<std::pair<std::string, double>> faces_;
  std::unordered_map<std::uint64_t, double> advances_;  // by face and character
  GPtr<PangoLayout> measure_;
  std::map<std::pair<std::string, double>, FontMetrics>* metrics_cache_;  // the thread map's, or own_metrics_
  std::map<std::pair<std::string, double>, FontMetrics> own_metrics_;
  std::map<FontsetKey, PreparedFontset, std::less<>>* fontsets_;  // likewise
  std::map<FontsetKey, PreparedFontset, std::less<>> own_fontsets_;
  std::vector<PreparedFontset*> face_fontsets_;  // by face number, once met
  PangoLanguage* language_ = nullptr;            // the context's
  bool uses_thread_map_ = false;
};

}  // namespace pdf_layout
