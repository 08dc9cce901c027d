#pragma once
// Internal: the interface through which the page builder and tables place elements.
#include <vector>

#include <cairo.h>

#include "pdf_layout/flowables.hpp"

namespace pdf_layout {

class Typesetter;

// Elements are laid out for one rendering at a time; an element is not shared between renderings that
// run at once. A laid-out element holds text of its thread's font map: it is dropped on that thread.
class Flowable {
 public:
  virtual ~Flowable() = default;

  // Width the element takes when `avail` points are available (tables have their own).
  virtual double natural_width(double avail) const { return avail; }
  // Lays the element out at `width` points; gives its height.
  double wrap(Typesetter& ts, double width) { return height_ = do_wrap(ts, width); }
  // The height found by the last wrap.
  double height() const { return height_; }
  // After wrap: parts whose first fits in `height` and whose rest follows; empty when the element
  // cannot be split there. `frame_height` is the height of an empty frame: a unit that is taller than
  // it may be broken where it otherwise stays whole.
  virtual std::vector<FlowablePtr> split(Typesetter& ts, double width, double height, double frame_height);
  // Draws the wrapped element with its top-left corner at (x, y), y growing downwards.
  virtual void draw(cairo_t* cr, double x, double y) = 0;

  virtual bool is_page_break() const { return false; }
  // The content of a keep-together block, else null.
  virtual const std::vector<FlowablePtr>* kept_together() const { return nullptr; }

 protected:
  virtual double do_wrap(Typesetter& ts, double width) = 0;

 private:
  double height_ = 0;
};

// Height of `items` stacked at `width`.
double wrap_stack(Typesetter& ts, const std::vector<FlowablePtr>& items, double width);

// Draws wrapped `items` one under the other from (x, y).
void draw_stack(cairo_t* cr, const std::vector<FlowablePtr>& items, double x, double y);

// `items` (wrapped at `width`) cut so that the head fits in `height`: the head and the rest.
std::pair<std::vector<FlowablePtr>, std::vector<FlowablePtr>> split_stack(Typesetter& ts,
                                                                          const std::vector<FlowablePtr>& items,
                                                                          double width, double height,
                                                                          double frame_height);

// Tolerance of height comparisons, in points.
inline constexpr double FUZZ = 1e-6;

}  // namespace pdf_layout
