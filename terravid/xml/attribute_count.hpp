#pragma once
// Counts the attributes of every start tag in raw XML bytes, block by block, before the parser sees
// them: libxml2 compares each attribute of a tag with every one before it, so a tag with very many
// attributes costs time quadratic in its length however little of it is kept.
//
// A start tag is "<" and a name character; its attributes are the "=" outside quoted values up to the
// next ">" outside them. A "<" ends it wherever it stands, as it ends libxml2's reading of a tag (it
// cannot stand in a value). Comments, CDATA sections and the DOCTYPE are not told apart from text: a
// tag written inside them counts as well, so no error that makes the parser leave one of them early
// can bring an uncounted tag to it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace terravid {

class AttributeCounter {
 public:
  explicit AttributeCounter(int limit) : limit_(limit) {}

  // Follows the next block of the document. Gives the line (from 1) where the first start tag with
  // more than `limit` attributes begins, once one has been found; namespace declarations count.
  // UTF-8 and the other ASCII-based encodings, UTF-16 and UCS-4 are followed.
  std::optional<long> scan(std::string_view block);

 private:
  enum class State { text, open, tag, tag_quote };

  std::optional<long> lex(std::string_view b);
  std::string_view narrow(std::string_view block);
  long lines_in(std::string_view b, std::size_t end) const;

  int limit_;
  State state_ = State::text;
  char quote_ = 0;
  int attributes_ = 0;
  long lines_before_ = 1;      // line at the start of the current block
  std::ptrdiff_t start_ = -1;  // offset of the current tag's "<" in this block, -1 when before it
  long start_line_ = 0;        // the current tag's line once its block has passed
  std::optional<long> found_;

  // The character width (1, 2 or 4 bytes) and the place of the ASCII byte in one character, known
  // once the first four bytes have been seen.
  int width_ = 0;
  int ascii_at_ = 0;
  std::string head_;      // the first bytes, until the width is known
  std::string carry_;     // bytes of a character cut by the block's end
  std::string narrowed_;  // one byte per character for wide encodings (0x80 for every non-ASCII one)
};

}  // namespace terravid
