#pragma once
// Paragraph text as a list of styled runs, built by code. Text enters only as data: nothing in a run
// is ever read as mark-up, so a value prints letter for letter whatever characters it holds.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdf_layout {

// An RGB colour, each component from 0 to 1.
struct Color {
  double red = 0, green = 0, blue = 0;
  // The colour of the given components on a scale of 255.
  static constexpr Color rgb(int red, int green, int blue) { return {red / 255.0, green / 255.0, blue / 255.0}; }
  bool operator==(const Color&) const = default;
};

inline constexpr Color BLACK{};

// Inline style of a stretch of text. Bold and italic add up when styles nest; a size or colour set by
// an inner style wins over an outer one, and what no style sets comes from the paragraph style.
struct TextStyle {
  bool bold = false;
  bool italic = false;
  std::optional<double> size;
  std::optional<Color> color;
};

// One stretch of text with one style, or a line break.
struct Run {
  std::string text;
  bool line_break = false;
  TextStyle style;
};

class RichText {
 public:
  RichText() = default;
  // A text of one unstyled run.
  RichText(std::string_view text) { add(text); }
  RichText(const std::string& text) { add(std::string_view(text)); }
  RichText(const char* text) { add(std::string_view(text)); }

  // Appends `text` in `style`.
  RichText& add(std::string_view text, const TextStyle& style = {});
  // Appends the runs of `inner`, with `style` beneath their own.
  RichText& append(const RichText& inner, const TextStyle& style = {});
  // Appends a line break.
  RichText& br();

  // A copy with `style` beneath the style of every run.
  RichText styled(const TextStyle& style) const;

  RichText& operator+=(const RichText& other) { return append(other); }

  // True when the text holds no run at all.
  bool empty() const { return runs_.empty(); }
  const std::vector<Run>& runs() const { return runs_; }

 private:
  std::vector<Run> runs_;
};

// The concatenation of two texts.
RichText operator+(RichText a, const RichText& b);

// `t` in bold, in italics, at `size` points, in `color`.
RichText bold(const RichText& t);
RichText italic(const RichText& t);
RichText sized(const RichText& t, double size);
RichText colored(const RichText& t, Color color);
// A text holding one line break.
RichText br();

}  // namespace pdf_layout
