/*
 * Takes raw XML in blocks and works out where the first overloaded start tag begins. The first
 * four bytes settle the character width; wide encodings are then reduced to one byte per
 * character, so that a single small state machine reads them all. State, quote, attribute count
 * and line total live in the object, so a tag may be cut anywhere between blocks, but the blocks
 * must come in document order. Once a tag is found, the answer stays fixed.
 */
#include "terravid/xml/attribute_count.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "terravid/base/text.hpp"

namespace terravid {

namespace {

// Bytes from 0x80 on count, so that a name in UTF-8, or the 0x80 that narrow writes for a wide
// character, still opens a tag.
bool name_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

// The bytes that end a run inside a start tag.
struct TagStops {
  bool stop[256] = {};
  constexpr TagStops() {
    for (char c : std::string_view("\"'=><")) stop[static_cast<unsigned char>(c)] = true;
  }
};
constexpr TagStops kTagStops;

// Index of the first byte of `b` from `i` on that is `c`, or b.size().
std::size_t find(std::string_view b, std::size_t i, char c) {
  const void* at = std::memchr(b.data() + i, c, b.size() - i);
  return at ? static_cast<std::size_t>(static_cast<const char*>(at) - b.data()) : b.size();
}

}  // namespace

std::optional<long> AttributeCounter::scan(std::string_view block) {
  if (found_) return found_;
  if (width_ == 0) {
    head_.append(block);
    if (head_.size() < 4) return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(head_.data());
    auto is = [&](int b0, int b1, int b2, int b3) { return b[0] == b0 && b[1] == b1 && b[2] == b2 && b[3] == b3; };
    width_ = 1;
    // The four-byte patterns come first: FF FE 00 00 also begins with the UTF-16 mark FF FE and
    // would otherwise be read as two bytes wide.
    if (is(0, 0, 0, 0x3C) || is(0, 0, 0xFE, 0xFF)) {
      width_ = 4, ascii_at_ = 3;
    } else if (is(0x3C, 0, 0, 0) || is(0xFF, 0xFE, 0, 0)) {
      width_ = 4, ascii_at_ = 0;
    } else if (is(0, 0x3C, 0, 0x3F) || (b[0] == 0xFE && b[1] == 0xFF)) {
      width_ = 2, ascii_at_ = 1;
    } else if (is(0x3C, 0, 0x3F, 0) || (b[0] == 0xFF && b[1] == 0xFE)) {
      width_ = 2, ascii_at_ = 0;
    }
    std::string head = std::move(head_);
    head_.clear();
    return width_ == 1 ? lex(head) : lex(narrow(head));
  }
  return width_ == 1 ? lex(block) : lex(narrow(block));
}

// The view returned points into narrowed_ and holds only until the next call. At width 2, a block
// of 5 bytes with nothing carried gives two characters and leaves one byte in carry_.
std::string_view AttributeCounter::narrow(std::string_view block) {
  narrowed_.clear();
  auto unit = [&](const char* u) {
    bool ascii = static_cast<unsigned char>(u[ascii_at_]) < 0x80;
    // The other bytes must be zero: in little-endian UTF-16, 3D 01 is U+013D and must not count as
    // "=".
    for (int k = 0; k < width_ && ascii; ++k) ascii = k == ascii_at_ || u[k] == 0;
    narrowed_.push_back(ascii ? u[ascii_at_] : '\x80');
  };
  const auto w = static_cast<std::size_t>(width_);
  if (!carry_.empty()) {
    std::size_t take = std::min(w - carry_.size(), block.size());
    carry_.append(block.substr(0, take));
    block.remove_prefix(take);
    if (carry_.size() < w) return narrowed_;
    unit(carry_.data());
    carry_.clear();
  }
  std::size_t whole = block.size() - block.size() % w;
  for (std::size_t i = 0; i < whole; i += w) unit(block.data() + i);
  carry_.assign(block.substr(whole));
  return narrowed_;
}

long AttributeCounter::lines_in(std::string_view b, std::size_t end) const {
  return count_line_feeds(b.substr(0, end));
}

std::optional<long> AttributeCounter::lex(std::string_view b) {
  const std::size_t n = b.size();
  std::size_t i = 0;
  start_ = -1;
  while (i < n) {
    switch (state_) {
      case State::text:
        i = find(b, i, '<');
        if (i < n) {
          start_ = static_cast<std::ptrdiff_t>(i++);
          state_ = State::open;
        }
        break;
      case State::open:
        if (b[i] == '<') {
          start_ = static_cast<std::ptrdiff_t>(i++);
        } else {
          // The byte is not consumed, so the next state looks at it again; "</", "<!" and "<?" go
          // back to text here.
          state_ = name_start(static_cast<unsigned char>(b[i])) ? State::tag : State::text;
          attributes_ = 0;
        }
        break;
      case State::tag:
        while (i < n && !kTagStops.stop[static_cast<unsigned char>(b[i])]) ++i;
        if (i == n) break;
        switch (b[i]) {
          case '=':
            if (++attributes_ > limit_) {
              // With lines_before_ 10 and two line feeds ahead of the "<" in this block, the line
              // is 12; a tag from an earlier block has its line saved.
              found_ = start_ >= 0 ? lines_before_ + lines_in(b, static_cast<std::size_t>(start_)) : start_line_;
              return found_;
            }
            ++i;
            break;
          case '"':
          case '\'':
            quote_ = b[i++];
            state_ = State::tag_quote;
            break;
          case '>':
            ++i;
            state_ = State::text;
            break;
          default:  // "<"
            // The "<" is left unread, so that text finds it and starts the next tag there.
            state_ = State::text;
        }
        break;
      case State::tag_quote:
        while (i < n && b[i] != quote_ && b[i] != '<') ++i;
        if (i == n) break;
        if (b[i] == '<') {
          state_ = State::text;
        } else {
          ++i;
          state_ = State::tag;
        }
        break;
    }
  }
  const bool in_tag = state_ != State::text;
  // Must come before lines_before_ moves on, since start_ is an offset into this block.
  if (in_tag && start_ >= 0) start_line_ = lines_before_ + lines_in(b, static_cast<std::size_t>(start_));
  lines_before_ += lines_in(b, n);
  return std::nullopt;
}

}  // namespace terravid
