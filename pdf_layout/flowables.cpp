#include "pdf_layout/flowables.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "pdf_layout/error.hpp"
#include "pdf_layout/flowable.hpp"
#include "pdf_layout/typesetter.hpp"
#include "terravid/base/numbers.hpp"
#include "terravid/base/text.hpp"

namespace pdf_layout {

std::vector<FlowablePtr> Flowable::split(Typesetter&, double, double, double) { return {}; }

double wrap_stack(Typesetter& ts, const std::vector<FlowablePtr>& items, double width) {
  double h = 0;
  for (const auto& f : items) h += f->wrap(ts, width);
  return h;
}

void draw_stack(cairo_t* cr, const std::vector<FlowablePtr>& items, double x, double y) {
  for (const auto& f : items) {
    f->draw(cr, x, y);
    y += f->height();
  }
}

std::pair<std::vector<FlowablePtr>, std::vector<FlowablePtr>> split_stack(Typesetter& ts,
                                                                          const std::vector<FlowablePtr>& items,
                                                                          double width, double height,
                                                                          double frame_height) {
  std::vector<FlowablePtr> head, rest;
  double used = 0;
  std::size_t i = 0;
  for (; i < items.size(); ++i) {
    const double h = items[i]->wrap(ts, width);
    if (used + h <= height + FUZZ) {
      head.push_back(items[i]);
      used += h;
      continue;
    }
    auto parts = items[i]->split(ts, width, height - used, frame_height);
    if (!parts.empty()) {
      head.push_back(parts.front());
      rest.assign(parts.begin() + 1, parts.end());
      ++i;
    }
    break;
  }
  rest.insert(rest.end(), items.begin() + static_cast<std::ptrdiff_t>(i), items.end());
  return {std::move(head), std::move(rest)};
}

namespace {

// A segment (the text between two line breaks) longer than this is broken into lines here, character
// by character: pango shapes a long word once more for every line it breaks from it.
constexpr std::size_t kLongSegmentChars = 1000;
// Segments are given to pango in layouts of at most this many bytes (or one segment): the cost of a
// layout grows faster than its lines.
constexpr std::size_t kLayoutBytes = 16384;

// Characters of UTF-8 text: the bytes that do not continue a sequence.
std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The first 40 characters of `text` (and "…" when there are more), line breaks as blanks.
std::string beginning(const RichText& text) {
  constexpr std::size_t kShown = 40;
  std::string head;
  for (const Run& r : text.runs()) {
    if (head.size() > 4 * kShown) break;
    head += r.line_break ? std::string(" ") : r.text.substr(0, 4 * (kShown + 1));
  }
  return terravid::quoted_head(head, kShown);
}

// A blank after which a line may break; the no-break spaces are not.
bool breaking_space(gunichar c) {
  return c == ' ' || (g_unichar_type(c) == G_UNICODE_SPACE_SEPARATOR && c != 0xA0 && c != 0x2007 && c != 0x202F);
}

// True when a line that starts at `from` may end before the character at `at`: never before a mark
// or inside a joined sequence.
bool may_end_before(const std::string& text, std::size_t at, std::size_t from) {
  const gunichar c = g_utf8_get_char(text.data() + at);
  if (g_unichar_ismark(c) || c == 0x200D) return false;
  if (at > from) {
    const char* prev = g_utf8_prev_char(text.data() + at);
    if (g_utf8_get_char(prev) == 0x200D) return false;
  }
  return true;
}

// The lines of one paragraph as wrapped at one width, shared by the parts of a split paragraph.
struct ParagraphLines {
  struct Line {
    PangoLayoutLine* line = nullptr;  // null: a line of characters of `text`, set when it is drawn
    double dx = 0;                    // offset from the left edge (of a line of characters: when drawn)
    std::size_t from = 0, to = 0;     // bytes of `text` of a line of characters
  };
  std::vector<GPtr<PangoLayout>> layouts;
  std::vector<Line> lines;
  SetText text;  // kept when there are lines of characters
  ParagraphStyle style;
  double leading = 0;
  double baseline = 0;  // from the top of a line's box
  Typesetter* ts = nullptr;
  double width = 0;

  void add_layout(GPtr<PangoLayout> lay) {
    PangoLayoutIter* it = pango_layout_get_iter(lay.get());
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(it, nullptr, &logical);
      lines.push_back({pango_layout_iter_get_line_readonly(it), logical.x / double(PANGO_SCALE), 0, 0});
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    layouts.push_back(std::move(lay));
  }

  // Breaks the segment [from, to) of `text` into lines of at most `width` points: after blanks, and
  // inside a word wider than a line between its characters. Widths are the characters' own, so a
  // line costs what its characters cost.
  void add_character_lines(std::size_t from, std::size_t to) {
    const std::string& t = text.text;
    auto span = std::upper_bound(text.spans.begin(), text.spans.end(), from,
                                 [](std::size_t at, const SetText::Span& sp) { return at < sp.end; });
    auto advance_at = [&](std::size_t at, gunichar c) {
      while (span->end <= at) ++span;
      return ts->advance(span->face, c);
    };
    auto push = [&](std::size_t a, std::size_t b) {
      // Blanks at the end of a line take no room.
      while (b > a) {
        const char* prev = g_utf8_prev_char(t.data() + b);
        if (!breaking_space(g_utf8_get_char(prev))) break;
        b = static_cast<std::size_t>(prev - t.data());
      }
      lines.push_back({nullptr, 0, a, b});
    };
    std::size_t pos = from;
    for (;;) {
      double used = 0;
      std::size_t i = pos;
      std::size_t brk_end = 0, brk_next = 0;  // the last break after blanks: end of the line, start of the next
      std::size_t blank_start = to;           // the blanks being read
      bool broke = false;
      while (i < to) {
        const gunichar c = g_utf8_get_char(t.data() + i);
        const std::size_t next = static_cast<std::size_t>(g_utf8_next_char(t.data() + i) - t.data());
        const double w = advance_at(i, c);
        if (breaking_space(c)) {
          if (blank_start == to) blank_start = i;
          used += w;
          i = next;
          continue;
        }
        if (blank_start != to) {
          if (blank_start > pos) {
            brk_end = blank_start;
            brk_next = i;
          }
          blank_start = to;
        }
        if (i > pos && used + w > width + FUZZ) {
          if (brk_next > pos) {
            push(pos, brk_end);
            pos = brk_next;
          } else {
            std::size_t at = i;
            while (at > pos && !may_end_before(t, at, pos))
              at = static_cast<std::size_t>(g_utf8_prev_char(t.data() + at) - t.data());
            while (at == pos || (at < to && !may_end_before(t, at, pos)))
              at = static_cast<std::size_t>(g_utf8_next_char(t.data() + at) - t.data());
            push(pos, at);
            pos = at;
          }
          broke = true;
          break;
        }
        used += w;
        i = next;
      }
      if (!broke) {
        push(pos, to);
        return;
      }
    }
  }
};

class Paragraph : public Flowable {
 public:
  Paragraph(RichText text, ParagraphStyle style) : text_(std::move(text)), style_(std::move(style)) {}
  Paragraph(std::shared_ptr<ParagraphLines> laid, std::size_t first, std::size_t last)
      : laid_(std::move(laid)), first_(first), last_(last), part_(true) {}

  double do_wrap(Typesetter& ts, double width) override {
    // A part keeps the lines it was cut from: parts continue in a frame or cell of the same width.
    if (!part_ && (!laid_ || laid_->ts != &ts || laid_->width != width)) lay_out(ts, width);
    return static_cast<double>(last_ - first_) * laid_->leading;
  }

  std::vector<FlowablePtr> split(Typesetter&, double, double height, double) override {
    const auto fit = static_cast<std::size_t>(std::floor((height + FUZZ) / laid_->leading));
    if (fit == 0 || fit >= last_ - first_) return {};
    return {std::make_shared<Paragraph>(laid_, first_, first_ + fit),
            std::make_shared<Paragraph>(laid_, first_ + fit, last_)};
  }

  void draw(cairo_t* cr, double x, double y) override {
    for (std::size_t i = first_; i < last_; ++i) {
      const ParagraphLines::Line& l = laid_->lines[i];
      const double base = y + static_cast<double>(i - first_) * laid_->leading + laid_->baseline;
      if (l.line) {
        cairo_move_to(cr, x + l.dx, base);
        pango_cairo_show_layout_line(cr, l.line);
        continue;
      }
      if (l.from == l.to) continue;
      GPtr<PangoLayout> lay = laid_->ts->layout(laid_->text, l.from, l.to, laid_->style, -1);
      PangoLayoutLine* line = pango_layout_get_line_readonly(lay.get(), 0);
      PangoRectangle logical;
      pango_layout_line_get_extents(line, nullptr, &logical);
      const double room = laid_->width - logical.width / double(PANGO_SCALE);
      const Align align = laid_->style.align;
      const double dx = align == Align::center ? room / 2 : align == Align::right ? room : 0;
      cairo_move_to(cr, x + dx, base);
      pango_cairo_show_layout_line(cr, line);
    }
  }

 private:
  void lay_out(Typesetter& ts, double width) {
    auto laid = std::make_shared<ParagraphLines>();
    laid->ts = &ts;
    laid->width = width;
    laid->style = style_;
    laid->leading = style_.line_height();
    const FontMetrics m = ts.metrics(ts.face_key(style_.font, false, false), style_.size);
    // Each line is centred in its box of `leading` points.
    laid->baseline = (laid->leading + m.ascent - m.descent) / 2;
    if (!text_.empty()) {
      std::size_t bytes = 0;
      for (const Run& r : text_.runs()) bytes += r.line_break ? 1 : r.text.size();
      // Bytes bound the characters: only a long text is counted.
      std::size_t chars = bytes;
      if (bytes > MAX_PARAGRAPH_CHARS) {
        chars = 0;
        for (const Run& r : text_.runs()) chars += r.line_break ? 1 : char_count(r.text);
      }
      if (chars > MAX_PARAGRAPH_CHARS) {
        throw Error("Tekst akapitu " + terravid::quoted(beginning(text_)) + " ma " + std::to_string(chars) +
                    " znaków, a akapit dokumentu PDF mieści najwyżej " +
                    terravid::group_thousands(MAX_PARAGRAPH_CHARS) + ".");
      }
      laid->text = ts.prepare(text_, style_);
      const std::string& t = laid->text.text;
      // Runs of short segments go to pango whole; a long segment is broken here.
      std::size_t group = std::string::npos;  // start of the segments not yet laid out
      bool character_lines = false;
      auto flush = [&](std::size_t end) {
        if (group == std::string::npos) return;
        laid->add_layout(ts.layout(laid->text, group, end, style_, width));
        group = std::string::npos;
      };
      for (std::size_t from = 0;;) {
        std::size_t to = t.find('\n', from);
        if (to == std::string::npos) to = t.size();
        if (to - from > kLongSegmentChars &&
            char_count(std::string_view(t).substr(from, to - from)) > kLongSegmentChars) {
          flush(from ? from - 1 : 0);
          laid->add_character_lines(from, to);
          character_lines = true;
        } else {
          if (group != std::string::npos && to - group > kLayoutBytes) flush(from - 1);
          if (group == std::string::npos) group = from;
        }
        if (to == t.size()) break;
        from = to + 1;
      }
      flush(t.size());
      if (!character_lines) laid->text = SetText();
    }
    first_ = 0;
    last_ = laid->lines.size();
    laid_ = std::move(laid);
  }

  RichText text_;
  ParagraphStyle style_;
  std::shared_ptr<ParagraphLines> laid_;
  std::size_t first_ = 0, last_ = 0;
  bool part_ = false;
};

class Spacer : public Flowable {
 public:
  explicit Spacer(double height) : height_(height) {}
  double do_wrap(Typesetter&, double) override { return height_; }
  void draw(cairo_t*, double, double) override {}

 private:
  double height_;
};

class KeepTogether : public Flowable {
 public:
  explicit KeepTogether(std::vector<FlowablePtr> content) : content_(std::move(content)) {}
  double do_wrap(Typesetter& ts, double width) override { return wrap_stack(ts, content_, width); }
  // Inside a table cell the block is drawn as a stack.
  void draw(cairo_t* cr, double x, double y) override { draw_stack(cr, content_, x, y); }
  std::vector<FlowablePtr> split(Typesetter& ts, double width, double height, double frame_height) override {
    auto [head, rest] = split_stack(ts, content_, width, height, frame_height);
    if (head.empty()) return {};
    return {std::make_shared<KeepTogether>(std::move(head)), std::make_shared<KeepTogether>(std::move(rest))};
  }
  const std::vector<FlowablePtr>* kept_together() const override { return &content_; }

 private:
  std::vector<FlowablePtr> content_;
};

class PageBreak : public Flowable {
 public:
  double do_wrap(Typesetter&, double) override { return 0; }
  void draw(cairo_t*, double, double) override {}
  bool is_page_break() const override { return true; }
};

}  // namespace

FlowablePtr paragraph(RichText text, ParagraphStyle style) {
  return std::make_shared<Paragraph>(std::move(text), std::move(style));
}
FlowablePtr spacer(double height) { return std::make_shared<Spacer>(height); }
FlowablePtr keep_together(std::vector<FlowablePtr> content) {
  return std::make_shared<KeepTogether>(std::move(content));
}
FlowablePtr page_break() { return std::make_shared<PageBreak>(); }

}  // namespace pdf_layout
