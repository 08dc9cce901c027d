#include "pdf_layout/flowables.hpp"

#include <cmath>

#include "pdf_layout/flowable.hpp"
#include "pdf_layout/typesetter.hpp"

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
    if (used + h <= height + kFuzz) {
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

// The lines of one paragraph as wrapped at one width, shared by the parts of a split paragraph.
struct ParagraphLines {
  GPtr<PangoLayout> layout;
  std::vector<std::pair<PangoLayoutLine*, double>> lines;  // line and its offset from the left edge
  double leading = 0;
  double baseline = 0;  // from the top of a line's box
  const Typesetter* ts = nullptr;
  double width = 0;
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
    const auto fit = static_cast<std::size_t>(std::floor((height + kFuzz) / laid_->leading));
    if (fit == 0 || fit >= last_ - first_) return {};
    return {std::make_shared<Paragraph>(laid_, first_, first_ + fit),
            std::make_shared<Paragraph>(laid_, first_ + fit, last_)};
  }

  void draw(cairo_t* cr, double x, double y) override {
    for (std::size_t i = first_; i < last_; ++i) {
      const auto& [line, dx] = laid_->lines[i];
      cairo_move_to(cr, x + dx, y + static_cast<double>(i - first_) * laid_->leading + laid_->baseline);
      pango_cairo_show_layout_line(cr, line);
    }
  }

 private:
  void lay_out(Typesetter& ts, double width) {
    auto laid = std::make_shared<ParagraphLines>();
    laid->ts = &ts;
    laid->width = width;
    laid->leading = style_.line_height();
    const FontMetrics m = ts.metrics(ts.face_key(style_.font, false, false), style_.size);
    // Each line is centred in its box of `leading` points.
    laid->baseline = (laid->leading + m.ascent - m.descent) / 2;
    if (!text_.empty()) {
      laid->layout = ts.layout(text_, style_, width);
      PangoLayoutIter* it = pango_layout_get_iter(laid->layout.get());
      do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        laid->lines.emplace_back(pango_layout_iter_get_line_readonly(it), logical.x / double(PANGO_SCALE));
      } while (pango_layout_iter_next_line(it));
      pango_layout_iter_free(it);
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
