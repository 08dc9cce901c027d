/*
 * Finds the places where a document can be cut by searching its bytes, without parsing them.
 * read_split_head checks the start of the file and yields the root's tags, the member name and the
 * offset of the root's content. range_starts needs that result: it steps through the file in
 * windows and lets find_member locate the next cut in each. has_lone_cr stands apart and tests a
 * text for one kind of line break.
 */
#include "terravid/xml/object_ranges.hpp"

#include <algorithm>
#include <cstring>

#include "terravid/base/text.hpp"

namespace terravid {

namespace {

constexpr std::string_view kMember = "featureMember";
constexpr std::size_t npos = std::string_view::npos;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A ":" is no name character here: in "<a:b:featureMember" the walk back in first_member stops at
// "b", finds no "<" before it and rejects the name.
bool name_start(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }

bool name_char(unsigned char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool ends_name(char c) { return is_blank(c) || c == '>' || c == '/'; }

std::size_t skip_blanks(std::string_view s, std::size_t i) {
  while (i < s.size() && is_blank(s[i])) ++i;
  return i;
}

// The value of the pseudo-attribute `name` of an XML declaration, or no value.
std::optional<std::string_view> pseudo_attribute(std::string_view decl, std::string_view name) {
  for (std::size_t at = decl.find(name); at != npos; at = decl.find(name, at + 1)) {
    // The name must follow a white space, so a longer word that merely ends in it is passed over.
    if (at == 0 || !is_blank(decl[at - 1])) continue;
    std::size_t i = skip_blanks(decl, at + name.size());
    if (i >= decl.size() || decl[i] != '=') continue;
    i = skip_blanks(decl, i + 1);
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return std::nullopt;
    const std::size_t end = decl.find(decl[i], i + 1);
    if (end == npos) return std::nullopt;
    return decl.substr(i + 1, end - i - 1);
  }
  return std::nullopt;
}

// Offset right after the root's start tag that begins at `lt`, or npos for an empty or unfinished tag.
std::size_t end_of_start_tag(std::string_view s, std::size_t lt) {
  char quote = 0;
  for (std::size_t i = lt + 1; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '<') {
      return npos;
    } else if (c == '>') {
      // Only a ">" outside quotes gets here, so one in an attribute value does not end the tag.
      return s[i - 1] == '/' ? npos : i + 1;
    }
  }
  return npos;
}

// The qualified name of the first member start tag in `s`: "<featureMember" or "<prefix:featureMember".
std::optional<std::string> first_member(std::string_view s) {
  for (std::size_t at = s.find(kMember); at != npos; at = s.find(kMember, at + 1)) {
    const std::size_t after = at + kMember.size();
    if (after >= s.size() || !ends_name(s[after]) || at == 0) continue;
    std::size_t lt = at;
    if (s[at - 1] == ':') {
      lt = at - 1;
      while (lt > 0 && name_char(static_cast<unsigned char>(s[lt - 1]))) --lt;
      if (lt == at - 1 || !name_start(static_cast<unsigned char>(s[lt]))) continue;
    }
    // Asking for "<" rules out end tags, where "/" comes before the name. In "<gml:featureMember>"
    // the word is at 5, the walk back ends at 1, and the 17 bytes from there are the name.
    if (lt == 0 || s[lt - 1] != '<') continue;
    return std::string(s.substr(lt, after - lt));
  }
  return std::nullopt;
}

}  // namespace

std::optional<SplitHead> read_split_head(std::string_view head) {
  std::size_t i = 0;
  if (head.starts_with("\xEF\xBB\xBF")) i = 3;
  // The white space test keeps "<?xml-stylesheet" from passing as the declaration; the loop below
  // skips it as a processing instruction.
  if (head.substr(i).starts_with("<?xml") && head.size() > i + 5 && is_blank(head[i + 5])) {
    const std::size_t end = head.find("?>", i);
    if (end == npos) return std::nullopt;
    const std::string_view decl = head.substr(i + 5, end - i - 5);
    // A missing version compares unequal too and is refused, while a missing encoding is accepted.
    if (pseudo_attribute(decl, "version") != "1.0") return std::nullopt;
    if (auto encoding = pseudo_attribute(decl, "encoding"); encoding && !iequals(*encoding, "utf-8"))
      return std::nullopt;
    i = end + 2;
  }
  for (;;) {
    i = skip_blanks(head, i);
    if (i + 1 >= head.size() || head[i] != '<') return std::nullopt;
    if (head.substr(i).starts_with("<!--")) {
      const std::size_t end = head.find("-->", i + 4);
      if (end == npos) return std::nullopt;
      i = end + 3;
    } else if (head[i + 1] == '?') {
      const std::size_t end = head.find("?>", i + 2);
      if (end == npos) return std::nullopt;
      i = end + 2;
    } else if (name_start(static_cast<unsigned char>(head[i + 1]))) {
      break;
    } else {
      return std::nullopt;  // a document type declaration, or no element
    }
  }
  const std::size_t lt = i;
  std::size_t name_end = lt + 1;
  while (name_end < head.size() && !ends_name(head[name_end])) ++name_end;
  const std::size_t body = end_of_start_tag(head, lt);
  if (body == npos) return std::nullopt;
  auto member = first_member(head.substr(body));
  if (!member) return std::nullopt;
  SplitHead out;
  out.open.assign(head.substr(lt, body - lt));
  // The tag is put before each later range, whose lines are counted from its own text; a line
  // break kept here would shift them.
  std::replace_if(
      out.open.begin(), out.open.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  out.close = "</" + std::string(head.substr(lt + 1, name_end - lt - 1)) + ">";
  out.member = std::move(*member);
  out.body = body;
  return out;
}

std::size_t find_member(std::string_view block, std::string_view member) {
  const std::size_t n = member.size();
  for (std::size_t at = block.find('<'); at != npos; at = block.find('<', at + 1)) {
    // A match needs "<", the name and one byte after it. A later "<" has still less room, so the
    // search can stop.
    if (block.size() - at < n + 2) return npos;
    if (block.compare(at + 1, n, member) == 0 && ends_name(block[at + 1 + n])) return at;
  }
  return npos;
}

std::vector<std::uint64_t> range_starts(const ReadAt& read, std::uint64_t size, const SplitHead& head,
                                        std::uint64_t range_bytes) {
  constexpr std::size_t kWindow = 1 << 16;
  std::vector<std::uint64_t> starts{0};
  // With 0, `from` would stay on the tag just found, and the loop would find it again without end.
  range_bytes = std::max<std::uint64_t>(range_bytes, 1);
  std::uint64_t from = std::max<std::uint64_t>(range_bytes, head.body);
  // Windows overlap by a tag's length, so that a tag cut by one window's end is found in the next.
  const std::size_t overlap = head.member.size() + 2;
  while (from < size) {
    std::optional<std::uint64_t> found;
    // For "gml:featureMember" the overlap is 19 and the step 65517: a tag at 65518 in one window
    // has 18 bytes left, too few to match, and is found at 1 in the next.
    for (std::uint64_t at = from; at < size && !found; at += kWindow - overlap) {
      const std::string block = read(at, kWindow);
      // Too short to hold a tag and the byte after it. An empty block ends the search here as
      // well, keeping the starts found so far.
      if (block.size() < overlap) break;
      if (std::size_t k = find_member(block, head.member); k != npos) found = at + k;
      if (block.size() < kWindow) break;
    }
    if (!found) break;
    starts.push_back(*found);
    // With range_bytes 1000, body 500 and members at 900, 1700 and 2600, the search from 1000
    // finds 1700 and the one from 2700 nothing, so the starts are 0 and 1700.
    from = *found + range_bytes;
  }
  return starts;
}

bool has_lone_cr(std::string_view s) {
  for (const char* p = s.data(); (p = static_cast<const char*>(std::memchr(p, '\r', s.data() + s.size() - p))); ++p) {
    // A carriage return as the last byte counts as lone. Cuts stand right before a "<", so they
    // never split a pair of carriage return and line feed.
    if (p + 1 == s.data() + s.size() || p[1] != '\n') return true;
  }
  return false;
}

}  // namespace terravid
