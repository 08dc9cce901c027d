#include "terravid/base/text.hpp"

#include <gtest/gtest.h>

namespace terravid {
namespace {

TEST(Strip, RemovesUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string_view in, want;
  };
  const Case cases[] = {
      {"  abc \t\n", "abc"},
      {"\u00a0\u2003x y\u3000", "x y"},  // no-break space, em space, ideographic space
      {"\x1c\x1f" "a" "\u0085", "a"},    // file/unit separators and NEL count as space in Python
      {"   ", ""},
      {"", ""},
      {"\u200bx", "\u200bx"},  // zero-width space is not white space
      {"\u00a0", ""},
      {" ł ", "ł"},              // a letter beyond ASCII at both ends
      {"\u2003ł\u00a0", "ł"},
      {"\xc5 a", "\xc5 a"},       // a broken byte is no white space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(strip(c.in), c.want);
  }
}

TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string_view in;
    std::u32string want;
  };
  const Case cases[] = {
      {"a\xc5\x82" "b", U"ałb"},
      {"\xff", U"\uFFFD"},
      {"\xe2\x82", U"\uFFFD"},          // truncated 3-byte sequence is one replacement
      {"\xe2\x82" "a", U"\uFFFDa"},
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate half: three replacements
      {"\xc0\xaf", U"\uFFFD\uFFFD"},    // overlong
      {"\xf0\x9f\x98\x80", U"\U0001F600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(decode_utf8_lossy(c.in), c.want);
  }
}

TEST(CpLen, CountsCodePointsNotBytes) {
  EXPECT_EQ(cp_len("kod"), 3u);
  EXPECT_EQ(cp_len("łąka"), 4u);
  EXPECT_EQ(cp_len(""), 0u);
}

TEST(ToLower, FoldsAsciiAndPolishLetters) {
  EXPECT_EQ(to_lower("EGB_DzialkaEwidencyjna"), "egb_dzialkaewidencyjna");
  EXPECT_EQ(to_lower("ŁĄKA Żółć"), "łąka żółć");
  EXPECT_TRUE(iequals("PosList", "poslist"));
  EXPECT_FALSE(iequals("PosLists", "poslist"));
  EXPECT_TRUE(iequals("ŁĄKA", "łąka"));
}

TEST(ToUpper, FoldsTheLettersThatToLowerCovers) {
  struct Case {
    std::string_view in, want;
  };
  const Case cases[] = {
      {"abcdef00-0000-4000-8000-00000000000a", "ABCDEF00-0000-4000-8000-00000000000A"},
      {"łąka żółć ęśń", "ŁĄKA ŻÓŁĆ ĘŚŃ"},
      {"straße", "STRASSE"},
      {"αβγ жук", "ΑΒΓ ЖУК"},
      {"ÿ\xc5", "Ÿ\xc5"},  // a broken byte stays as it is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(to_upper(c.in), c.want);
  }
}

TEST(SplitWs, SplitsAtRunsOfWhiteSpace) {
  auto v = split_ws("  1 2\t\n3\u00a04 ");
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], "1");
  EXPECT_EQ(v[3], "4");
  EXPECT_TRUE(split_ws(" \n ").empty());
}

TEST(JoinNonempty, SkipsMissingAndEmptyParts) {
  EXPECT_EQ(join_nonempty({"a", std::nullopt, "", "b"}, ", "), "a, b");
  EXPECT_EQ(join_nonempty({std::nullopt, ""}, " "), "");
}

TEST(Join, KeepsEveryItemAndPutsTheSeparatorBetween) {
  EXPECT_EQ(join({}, ", "), "");
  EXPECT_EQ(join({"a"}, ", "), "a");
  EXPECT_EQ(join({"a", "", "b"}, "; "), "a; ; b");
}

}  // namespace
}  // namespace terravid
