/*
 * Keeps nested styles as a flat list of runs: styling a text copies its runs and folds the outer
 * style into each one. styled(), the + operator and the free functions all go through append(),
 * which does that folding with beneath().
 */
#include "pdf_layout/rich_text.hpp"

namespace pdf_layout {

namespace {

// The flags can only be switched on by nesting, while size and colour are filled from outside only
// where unset: 8 inside 12 stays 8.
TextStyle beneath(const TextStyle& inner, const TextStyle& outer) {
  TextStyle s = inner;
  s.bold = inner.bold || outer.bold;
  s.italic = inner.italic || outer.italic;
  if (!s.size) s.size = outer.size;
  if (!s.color) s.color = outer.color;
  return s;
}

}  // namespace

RichText& RichText::add(std::string_view text, const TextStyle& style) {
  // Empty text leaves no run, so empty() stays true.
  if (!text.empty()) runs_.push_back(Run{std::string(text), false, style});
  return *this;
}

RichText& RichText::append(const RichText& inner, const TextStyle& style) {
  runs_.reserve(runs_.size() + inner.runs_.size());
  for (const Run& r : inner.runs_) runs_.push_back(Run{r.text, r.line_break, beneath(r.style, style)});
  return *this;
}

RichText& RichText::br() {
  runs_.push_back(Run{{}, true, {}});
  return *this;
}

RichText RichText::styled(const TextStyle& style) const {
  RichText out;
  out.append(*this, style);
  return out;
}

RichText operator+(RichText a, const RichText& b) {
  a.append(b);
  return a;
}

RichText bold(const RichText& t) { return t.styled(TextStyle{true, false, std::nullopt, std::nullopt}); }
RichText italic(const RichText& t) { return t.styled(TextStyle{false, true, std::nullopt, std::nullopt}); }
RichText sized(const RichText& t, double size) { return t.styled(TextStyle{false, false, size, std::nullopt}); }
RichText colored(const RichText& t, Color color) { return t.styled(TextStyle{false, false, std::nullopt, color}); }
RichText br() { return RichText().br(); }

}  // namespace pdf_layout
