/*
 * Feeds XML text to AttributeCounter and checks the line it returns for the first start tag with
 * more attributes than the limit. The cases in kCases run twice, once as whole documents and once
 * cut into small blocks, which shows that the counter carries its state from one scan call to the
 * next. Further tests cover wide encodings and the answer staying the same after it is found.
 */
#include "terravid/xml/attribute_count.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace terravid {
namespace {

// The line that AttributeCounter(limit) gives for `doc` fed in blocks of `block` bytes (0: whole).
std::optional<long> first_crowded(const std::string& doc, int limit, std::size_t block = 0) {
  AttributeCounter counter(limit);
  if (block == 0) return counter.scan(doc);
  std::optional<long> found;
  // Stops at the first answer; the last block may be shorter, which substr allows.
  for (std::size_t i = 0; i < doc.size() && !found; i += block)
    found = counter.scan(std::string_view(doc).substr(i, block));
  return found;
}

struct Case {
  const char* what;
  std::string doc;
  // Line of the tag's "<", counted from 1; empty when no tag goes over the limit.
  std::optional<long> want;
};

// Limit 3 throughout.
const Case kCases[] = {
    {"three attributes", R"(<a x="1" y='2' z="3"/>)", std::nullopt},
    {"four attributes", R"(<a x="1" y='2' z="3" w="4"/>)", 1},
    {"namespace declarations count", R"(<p:a xmlns:p="urn:p" xmlns="urn:q" p:x="1" y="2"/>)", 1},
    {"blanks around the equals sign", "<a x = '1' y\n=\n'2' z\t=\"3\" w= \"4\"/>", 1},
    {"equals signs in values and text do not count", R"(<a x="a=b=c=d" y='=="='>t = = = = <b/> = =</a>)", std::nullopt},
    {"a quoted > does not end the tag", R"(<a x=">" y='>' z=">" w=">">)", 1},
    {"four tags of two attributes", R"(<a x="1" y="2"><b x="1" y="2"/><c x="" y=""></c></a>)", std::nullopt},
    {"end tags, comments, instructions and the DOCTYPE are not start tags",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<!DOCTYPE a [<!ATTLIST a x CDATA \"1\" "
     "y CDATA \"2\" z CDATA \"3\" w CDATA \"4\">]>\n<!-- a=b=c=d=e --><a><![CDATA[ = = = = ]]></a >",
     std::nullopt},
    {"a tag written inside a comment counts", "<r>\n<!-- <a x= y= z= w=> -->\n</r>", 2},
    {"a < ends a tag left open", R"(<a x="1" y="2" <b z="3" w="4"/>)", std::nullopt},
    {"a < ends a value left open", R"(<a x="<b y='1' z='2' w='3' v='4'/>">)", 1},
    {"the line of the tag's start", "<r>\n\n<a\nx='1'\ny='2'\nz='3'\nw='4'/>\n</r>", 3},
    {"no tag", "", std::nullopt},
};

TEST(AttributeCounter, CountsTheEqualsSignsOutsideValuesOfEachStartTag) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(first_crowded(c.doc, 3), c.want);
  }
}

TEST(AttributeCounter, BlockBoundariesChangeNothing) {
  for (const Case& c : kCases) {
    // Blocks of 1 byte cut at each possible place; the other sizes shift the cuts through tags,
    // quotes and line ends.
    for (std::size_t block : {1, 2, 3, 5, 7}) {
      SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block));
      EXPECT_EQ(first_crowded(c.doc, 3, block), c.want);
    }
  }
}

// The document with every character in `width` bytes, the ASCII byte first or last.
std::string widened(const std::string& ascii, int width, bool little_endian) {
  std::string out;
  for (char c : ascii) {
    std::string unit(static_cast<std::size_t>(width), '\0');
    // In two bytes "<" is 3C 00 with the low byte first and 00 3C otherwise.
    unit[little_endian ? 0 : static_cast<std::size_t>(width - 1)] = c;
    out += unit;
  }
  return out;
}

TEST(AttributeCounter, FollowsUtf16AndUcs4) {
  const std::string doc = "<?xml version=\"1.0\"?>\n<r>\n<a x='1' y='2' z='3' w='4'/></r>";
  for (int width : {2, 4}) {
    for (bool le : {true, false}) {
      SCOPED_TRACE(std::to_string(width) + (le ? " LE" : " BE"));
      const std::string wide = widened(doc, width, le);
      // The third line holds a tag with four attributes: over a limit of 3, within a limit of 4.
      EXPECT_EQ(first_crowded(wide, 3), 3);
      EXPECT_EQ(first_crowded(wide, 3, 3), 3) << "characters cut by the blocks";
      EXPECT_EQ(first_crowded(wide, 4), std::nullopt);
    }
  }
  // With a byte-order mark, and with a non-ASCII character of which one byte is "=".
  const std::string bom_le = std::string("\xFF\xFE", 2) + widened("<a x='1' y='2' z='3' w='4'/>", 2, true);
  EXPECT_EQ(first_crowded(bom_le, 3), 1);
  // The unit 3D 3D is one character, not an equals sign. Three attributes are within the limit;
  // counting its two bytes as well would give five.
  const std::string equals_inside =
      widened("<a x='1' y='2' z='3'", 2, true) + std::string("\x3D\x3D", 2) + widened("/>", 2, true);
  EXPECT_EQ(first_crowded(equals_inside, 3), std::nullopt);
}

TEST(AttributeCounter, KeepsItsAnswerOnceFound) {
  AttributeCounter counter(1);
  EXPECT_EQ(counter.scan("<r>\n<a x='1' y='2'/>"), 2);
  // The second block has no attributes, but the answer 2 from the first stays.
  EXPECT_EQ(counter.scan("<b/>"), 2);
}

}  // namespace
}  // namespace terravid
