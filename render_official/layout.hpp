#pragma once
// Internal: the paragraph factory of one rendering and the registration-unit block.
#include <optional>
#include <string>

#include "pdf_layout/flowables.hpp"
#include "pdf_layout/rich_text.hpp"
#include "pdf_layout/table.hpp"
#include "render_official/constants.hpp"
#include "render_official/extract_records.hpp"
#include "render_official/render_context.hpp"

namespace terravid {

// How one paragraph is set. Bold and italics wrap the whole text; the leading is size + 2 unless given.
struct Para {
  double size = 8;
  pdf_layout::Align align = pdf_layout::Align::left;
  bool bold = false;
  bool ital = false;
  pdf_layout::Color color = BLACK;
  std::optional<double> lead = std::nullopt;
};

// The paragraph factory of one rendering, bound to its document font name.
class Paragraphs {
 public:
  explicit Paragraphs(std::string font) : font_(std::move(font)) {}

  // The paragraph style of `p` in the document font: no indents, no space before or after.
  pdf_layout::ParagraphStyle style(const Para& p = {}) const;
  // A paragraph of `txt` set as `p` says.
  pdf_layout::FlowablePtr paragraph(const pdf_layout::RichText& txt, const Para& p = {}) const;

  const std::string& font() const { return font_; }

 private:
  std::string font_;
};

// The block of one registration unit, kept together on one page where it fits: number, shares,
// owners, parcels with their land uses, totals with the area in words, legend.
pdf_layout::FlowablePtr unit_block(const JrgEntry& entry, const Paragraphs& para,
                                   const pdf_layout::TableCommand& grid_thin);

}  // namespace terravid
