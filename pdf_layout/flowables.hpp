#pragma once
// Elements that flow down the frame of a page: paragraphs, spacers, keep-together blocks, page
// breaks (and tables, table.hpp). Each is laid out at the width it gets before it is drawn, so an
// element that does not fit in what is left of a page moves on, or is split, to the next page.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf_layout/rich_text.hpp"

namespace pdf_layout {

enum class Align { left, center, right };

struct ParagraphStyle {
  std::string font = "Helvetica";  // a registered face or family; inline bold and italic follow the family
  double size = 10;                // points
  std::optional<double> leading;   // baseline to baseline; 1.2 times the size when not given
  Align align = Align::left;       // lines are never justified
  Color color = BLACK;             // colour of the runs that set none

  // Distance between baselines in points.
  double line_height() const { return leading.value_or(size * 1.2); }
};

class Flowable;
using FlowablePtr = std::shared_ptr<Flowable>;

// The most characters one paragraph (and so a table cell of one paragraph) may hold; laying out a
// longer one throws Error.
inline constexpr std::size_t MAX_PARAGRAPH_CHARS = 2'000'000;

// A paragraph of rich text taking the full width it gets, lines broken between words (inside a word
// only when the word alone is wider than the line); each line takes `line_height` points. An empty
// text takes no space. A paragraph splits between its lines. Its cost grows with its characters
// alone: a very long text between two line breaks is broken by the characters' own widths.
FlowablePtr paragraph(RichText text, ParagraphStyle style);
// An empty vertical gap of `height` points.
FlowablePtr spacer(double height);
// Elements that start on the next page when they do not fit in what is left of this one; when they
// do not fit on a whole page either they flow on from the top of the next page.
FlowablePtr keep_together(std::vector<FlowablePtr> content);
// Ends the page; nothing happens on a page that holds nothing yet.
FlowablePtr page_break();

}  // namespace pdf_layout
