#pragma once
// Where a GML file can be cut into ranges that separate parsers read: right before a start tag of one of
// the collection's members (the root's "featureMember" children). Every range after the first is opened
// with the root's start tag and every range before the last is closed with its end tag, so each range
// is a whole document with the root's namespace declarations in scope.
//
// The cut points are found by their text alone. One that is not where it seems (inside a comment or a
// CDATA section, or deeper in the tree) leaves a range that is not well-formed, which its parser reports.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terravid {

// What the start of a file tells about cutting it.
struct SplitHead {
  std::string open;      // the root's start tag as written, line breaks made spaces
  std::string close;     // the root's end tag
  std::string member;    // the qualified name of the members, e.g. "gml:featureMember"
  std::size_t body = 0;  // offset right after the root's start tag
};

// The head of a file whose ranges read as the whole file does: UTF-8 (a byte-order mark, no
// declaration, or a declaration of version 1.0 and UTF-8), no document type declaration, a root start
// tag that is not empty and a "featureMember" element after it, all within `head`. No value otherwise.
std::optional<SplitHead> read_split_head(std::string_view head);

// Offset in `block` of the first "<" + `member` followed by a white space, ">" or "/"; npos when none.
std::size_t find_member(std::string_view block, std::string_view member);

// Reads up to `size` bytes at `offset` (fewer at the end of the file).
using ReadAt = std::function<std::string(std::uint64_t offset, std::size_t size)>;

// The offsets where the ranges of a file of `size` bytes start: 0, then the first member start tag at
// least `range_bytes` after the previous start and after `head.body`, and so on while one is found.
std::vector<std::uint64_t> range_starts(const ReadAt& read, std::uint64_t size, const SplitHead& head,
                                        std::uint64_t range_bytes);

// True when `s` holds a carriage return that no line feed follows (libxml2 does not count such a line
// break everywhere as it counts the others).
bool has_lone_cr(std::string_view s);

}  // namespace terravid
