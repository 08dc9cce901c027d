/*
 * Checks the helpers that divide a GML file into byte ranges. read_split_head takes the root tag,
 * the matching end tag and the member name from the start of the file, or refuses it; find_member
 * looks for the start of a member; range_starts takes the head and picks offsets at which to cut,
 * reading the file through a callback. has_lone_cr looks for carriage returns without a line feed.
 * Documents are built in memory, so expected offsets come from the lengths of strings.
 */
#include "terravid/xml/object_ranges.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace terravid {
namespace {

constexpr std::string_view kRoot =
    "<gml:FeatureCollection gml:id=\"FC\" xmlns:gml=\"http://www.opengis.net/gml/3.2\" xmlns:egb=\"e:1\">";

TEST(SplitHead, TakesTheRootTagAndTheMemberName) {
  struct Case {
    const char* name;
    std::string head;
    std::string open, member;
  };
  const std::string root(kRoot);
  // Line breaks inside the root tag come back as one blank for each character: CR LF and the blank
  // after them give three blanks.
  const Case cases[] = {
      {"declaration and comment",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--Kod licencji: 1-->\n" + root + "\n  <gml:featureMember>", root,
       "gml:featureMember"},
      {"no declaration, byte-order mark", "\xEF\xBB\xBF" + root + "<gml:featureMember>", root, "gml:featureMember"},
      {"encoding in small letters, single quotes",
       "<?xml version='1.0' encoding='utf-8' standalone='no'?>" + root + "<gml:featureMember>", root,
       "gml:featureMember"},
      {"processing instruction before the root", "<?xml-stylesheet href=\"a\"?>" + root + "<gml:featureMember>", root,
       "gml:featureMember"},
      {"root tag over lines, \">\" in a value",
       "<r\r\n xmlns=\"u:1\"\n a=\"x>y\"><boundedBy><e/></boundedBy>\n<featureMember a=\"1\">",
       "<r   xmlns=\"u:1\"  a=\"x>y\">", "featureMember"},
      {"members after other children", root + "<gml:boundedBy><gml:Envelope/></gml:boundedBy><gml:featureMember/>",
       root, "gml:featureMember"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto h = read_split_head(c.head);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->open, c.open);
    EXPECT_EQ(h->member, c.member);
    // One case has the root r; the end tag must carry the name of the root, prefix included.
    EXPECT_EQ(h->close, c.open.starts_with("<r") ? "</r>" : "</gml:FeatureCollection>");
    EXPECT_EQ(c.head.substr(h->body - 1, 1), ">");
  }
}

TEST(SplitHead, RefusesHeadsWhoseRangesWouldNotReadAsTheFile) {
  const std::string root(kRoot);
  // The UTF-16 head is given with its length of 8, because the zero bytes in it would end a plain
  // C string early.
  const std::pair<const char*, std::string> cases[] = {
      {"document type", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"b\">]>" + root + "<gml:featureMember>"},
      {"other encoding", "<?xml version=\"1.0\" encoding=\"windows-1250\"?>" + root + "<gml:featureMember>"},
      {"version 1.1", "<?xml version=\"1.1\"?>" + root + "<gml:featureMember>"},
      {"UTF-16", std::string("\xFF\xFE<\0r\0>\0", 8)},
      {"empty root", "<r/><featureMember>"},
      {"root tag not finished within the head", "<r a=\"1"},
      {"no members", root + "<gml:boundedBy/><egb:EGB_Budynek/>"},
      {"a plural wrapper only", root + "<gml:featureMembers><egb:EGB_Budynek/></gml:featureMembers>"},
      {"text before the root", "x" + root + "<gml:featureMember>"},
      {"unfinished comment", "<!-- " + root + "<gml:featureMember>"},
      {"nothing", ""},
  };
  for (const auto& [name, head] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(read_split_head(head));
  }
}

TEST(FindMember, FindsTheStartTagOnlyWithItsWholeName) {
  const std::string m = "gml:featureMember";
  EXPECT_EQ(find_member("ab<gml:featureMember>", m), 2u);
  EXPECT_EQ(find_member("<gml:featureMember\n gml:id=\"x\">", m), 0u);
  EXPECT_EQ(find_member("<gml:featureMember/>", m), 0u);
  // The end tag and the plural take 20 bytes each and the tag with prefix x takes 17, so the first
  // true match is at 57.
  EXPECT_EQ(find_member("</gml:featureMember><gml:featureMembers><x:featureMember><gml:featureMember>", m), 57u);
  // Whether a name cut by the block's end goes on cannot be told.
  EXPECT_EQ(find_member("<gml:featureMember", m), std::string::npos);
  EXPECT_EQ(find_member("x<gml:featureMembe", m), std::string::npos);
}

TEST(RangeStarts, CutsBeforeMembersAboutEveryRangeSize) {
  std::string doc = std::string(kRoot) + "\n";
  std::vector<std::uint64_t> members;
  for (int i = 0; i < 3000; ++i) {
    // Noted before the member is appended, so the value is the offset of its "<" and the list is
    // sorted, as the searches below need.
    members.push_back(doc.size());
    doc += "<gml:featureMember><egb:EGB_Budynek gml:id=\"b" + std::to_string(i) + "\"/></gml:featureMember>\n";
  }
  doc += "</gml:FeatureCollection>\n";
  auto head = read_split_head(doc);
  ASSERT_TRUE(head);
  int reads = 0;
  // At or past the end the callback gives an empty string, as substr would throw for an offset
  // beyond the size.
  const ReadAt read = [&](std::uint64_t offset, std::size_t size) {
    ++reads;
    return offset >= doc.size() ? std::string() : doc.substr(offset, size);
  };
  for (std::uint64_t range : {1ull, 1000ull, 70000ull, 1ull << 30}) {
    SCOPED_TRACE(range);
    std::vector<std::uint64_t> starts = range_starts(read, doc.size(), *head, range);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts[0], 0u);
    for (std::size_t k = 1; k < starts.size(); ++k) {
      EXPECT_TRUE(std::binary_search(members.begin(), members.end(), starts[k])) << starts[k];
      EXPECT_GE(starts[k] - starts[k - 1], std::min<std::uint64_t>(range, starts[k]));
      // The first member start at least `range` after the previous one.
      auto first = std::lower_bound(members.begin(), members.end(), std::max(starts[k - 1] + range, head->body));
      // For range 1 that is simply the next member, for 70000 the first one at least 70000 bytes
      // on.
      EXPECT_EQ(starts[k], *first);
    }
    if (range == 1) {
      // One range for each member, and the one from 0 that holds the head.
      EXPECT_EQ(starts.size(), members.size() + 1);
    }
    if (range == 1ull << 30) {
      EXPECT_EQ(starts.size(), 1u);
    }
  }
  // A member tag cut by the end of a read window (64 KiB from the end of the root tag) is found in the next.
  for (std::uint64_t back : {5ull, 17ull, 18ull, 19ull}) {
    const std::uint64_t at = kRoot.size() + 65536 - back;
    const std::string cut = std::string(kRoot) + std::string(at - kRoot.size(), ' ') +
                            "<gml:featureMember></gml:featureMember></gml:FeatureCollection>";
    auto h = read_split_head(cut);
    ASSERT_TRUE(h);
    const ReadAt r = [&](std::uint64_t offset, std::size_t size) {
      return offset >= cut.size() ? std::string() : cut.substr(offset, size);
    };
    EXPECT_EQ(range_starts(r, cut.size(), *h, 100), (std::vector<std::uint64_t>{0, at})) << back;
  }
}

TEST(LoneCarriageReturn, IsOneThatNoLineFeedFollows) {
  EXPECT_FALSE(has_lone_cr("a\r\nb\r\n"));
  EXPECT_FALSE(has_lone_cr("abc"));
  EXPECT_TRUE(has_lone_cr("a\rb"));
  // A carriage return as the last byte counts as lone, since nothing follows it.
  EXPECT_TRUE(has_lone_cr("a\r\n\r"));
}

}  // namespace
}  // namespace terravid
