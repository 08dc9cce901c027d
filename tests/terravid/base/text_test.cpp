/*
 * Checks the text helpers on small inputs, many of them in tables whose rows carry the expected
 * result and are named in a trace when they fail. Byte offsets and character counts are kept
 * apart: invalid_utf8_at answers in bytes, while cp_len, first_code_points and quoted_head count
 * code points. Broken UTF-8 meets a different fate in each family: decoding and repair put U+FFFD
 * in its place, escaped shows its bytes, and strip, to_upper and attribute escaping leave it
 * alone. Some tests chain the helpers, as describe_invalid_utf8 takes the offset that
 * invalid_utf8_at found.
 */
#include "terravid/base/text.hpp"

#include <gtest/gtest.h>

namespace terravid {
namespace {

TEST(Strip, RemovesUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string_view in, want;
  };
  // A literal is split after a hex escape when the next character is itself a hex digit, because
  // \x takes every digit that follows: "\x1fa" would be one escape, not a separator and a letter.
  const Case cases[] = {
      {"  abc \t\n", "abc"},
      {"\u00a0\u2003x y\u3000", "x y"},  // no-break space, em space, ideographic space
      {"\x1c\x1f"
       "a"
       "\u0085",
       "a"},  // file/unit separators and NEL are white space
      {"   ", ""},
      {"", ""},
      {"\u200bx", "\u200bx"},  // zero-width space is not white space
      {"\u00a0", ""},
      {" ł ", "ł"},  // a letter beyond ASCII at both ends
      {"\u2003ł\u00a0", "ł"},
      {"\xc5 a", "\xc5 a"},  // a broken byte is no white space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(strip(c.in), c.want);
  }
}

// The edges of each range of the categories Cc, Cf, Zl and Zp, with their neighbours outside.
TEST(IsControlOrFormat, TakesTheControlFormatAndSeparatorCategories) {
  struct Case {
    char32_t c;
    bool want;
  };
  // Gaps inside a block matter as much as its ends: U+2065 lies between two accepted ranges and is
  // refused, and U+2028 and U+2029 are accepted while their neighbour U+2027 is not.
  constexpr Case cases[] = {
      {0x00, true},    {0x09, true},     {0x1F, true},    {0x20, false},    {0x7E, false},    {0x7F, true},
      {0x85, true},    {0x9F, true},     {0xA0, false},   {0xAD, true},     {0xAE, false},    {0x17C, false},
      {0x5FF, false},  {0x600, true},    {0x605, true},   {0x606, false},   {0x61C, true},    {0x6DD, true},
      {0x70F, true},   {0x890, true},    {0x891, true},   {0x8E2, true},    {0x180E, true},   {0x200A, false},
      {0x200B, true},  {0x200F, true},   {0x2010, false}, {0x2027, false},  {0x2028, true},   {0x2029, true},
      {0x202A, true},  {0x202E, true},   {0x202F, false}, {0x205F, false},  {0x2060, true},   {0x2064, true},
      {0x2065, false}, {0x2066, true},   {0x2069, true},  {0x206F, true},   {0x2070, false},  {0x2E3B, false},
      {0xFEFF, true},  {0xFFF8, false},  {0xFFF9, true},  {0xFFFB, true},   {0xFFFC, false},  {0xFFFD, false},
      {0x110BD, true}, {0x110CD, true},  {0x13430, true}, {0x1343F, true},  {0x13440, false}, {0x1BCA0, true},
      {0x1BCA3, true}, {0x1D173, true},  {0x1D17A, true}, {0x1D17B, false}, {0x1F600, false}, {0xE0000, false},
      {0xE0001, true}, {0xE0002, false}, {0xE0020, true}, {0xE007F, true},  {0xE0080, false}, {0x10FFFF, false},
  };
  for (const Case& c : cases) {
    // As a number the value can be read even when the character is invisible; U+200B shows as
    // 8203.
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(is_control_or_format(c.c), c.want);
  }
}

// A cut sequence that could still have become valid is replaced as a whole, so E2 82 gives one
// mark. ED cannot be followed by A0, so ED A0 80 breaks at once and each of its three bytes gets
// its own mark.
TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string_view in;
    std::u32string want;
  };
  const Case cases[] = {
      {"a\xc5\x82"
       "b",
       U"ałb"},
      {"\xff", U"\uFFFD"},
      {"\xe2\x82", U"\uFFFD"},  // truncated 3-byte sequence is one replacement
      {"\xe2\x82"
       "a",
       U"\uFFFDa"},
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate half: three replacements
      {"\xc0\xaf", U"\uFFFD\uFFFD"},            // overlong
      {"\xf0\x9f\x98\x80", U"\U0001F600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(decode_utf8_lossy(c.in), c.want);
  }
}

TEST(ToValidUtf8, ReplacesEachMaximalInvalidSubpartOnceAndKeepsValidText) {
  struct Case {
    std::string_view in;
    std::string_view want;
    std::size_t at;  // what invalid_utf8_at gives
  };
  // npos stands for "nothing broken", since 0 is a real answer when the very first byte is bad.
  const std::size_t kValid = std::string_view::npos;
  // Offsets count bytes: in "ż\xc5" the letter takes two, so the broken byte is at 2. In "\xc3("
  // the bracket is no continuation byte, so only C3 is replaced and the bracket survives.
  const Case cases[] = {
      {"", "", kValid},
      {"Łąka ⚠ \U0001F600", "Łąka ⚠ \U0001F600", kValid},
      {"\xef\xbf\xbd", "\xef\xbf\xbd", kValid},  // U+FFFD itself is valid
      {"\xff\xfe\xc3(", "\uFFFD\uFFFD\uFFFD(", 0},
      {"WA1W/\xff\xfe\xc3(0001", "WA1W/\uFFFD\uFFFD\uFFFD(0001", 5},
      {"0123456789abcdef\xc3", "0123456789abcdef\uFFFD", 16},  // past the eight-byte ASCII steps, cut at the end
      {"ab\xe2\x82"
       "c",
       "ab\uFFFD"
       "c",
       2},  // a truncated sequence is one replacement
      {"\xf0\x9f\x98"
       "x",
       "\uFFFDx", 0},                                       // so is a truncated four-byte one
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD", 0},            // a surrogate half
      {"\xc0\xaf", "\uFFFD\uFFFD", 0},                      // an overlong form
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD", 0},  // beyond U+10FFFF
      {"\x80\xbf", "\uFFFD\uFFFD", 0},                      // stray continuation bytes
      {"ż\xc5", "ż\uFFFD", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(invalid_utf8_at(c.in), c.at);
    const std::string once = to_valid_utf8(c.in);
    EXPECT_EQ(once, c.want);
    EXPECT_EQ(invalid_utf8_at(once), kValid);
    EXPECT_EQ(to_valid_utf8(once), once);  // a second pass changes nothing
    // make_valid_utf8 changes its argument, so it gets a copy of its own; the row is only a view
    // of a literal. Its result tells whether anything had to be repaired.
    std::string in_place(c.in);
    EXPECT_EQ(make_valid_utf8(in_place), c.at != kValid);
    EXPECT_EQ(in_place, c.want);
  }
}

// The place in the message is a character number counted from 1, not the byte offset passed in.
// For "Łąka \xe2\x82!" the offset is 7, as Ł and ą take two bytes each, but the message says
// character 6. Both bytes of the cut sequence are named together, and a long lead-in keeps only
// its end, behind an ellipsis.
TEST(DescribeInvalidUtf8, NamesTheBytesTheirPlaceAndWhatComesBefore) {
  struct Case {
    std::string_view in, want;
  };
  const Case cases[] = {
      {"WA1W/\xff\xfe\xc3(", "bajt 0xFF jako znak 6, po „WA1W/\""},
      {"\xff", "bajt 0xFF jako znak 1"},
      {"Łąka \xe2\x82!", "bajty 0xE2 0x82 jako znak 6, po „Łąka \""},
      {"ąąąąąąąąąąąąąąąąąąąąąąąą\xc3(", "bajt 0xC3 jako znak 25, po „…ąąąąąąąąąąąąąąąąąąąą\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(describe_invalid_utf8(c.in, invalid_utf8_at(c.in)), c.want);
  }
}

// "łąka" is six bytes but four code points.
TEST(CpLen, CountsCodePointsNotBytes) {
  EXPECT_EQ(cp_len("kod"), 3u);
  EXPECT_EQ(cp_len("łąka"), 4u);
  EXPECT_EQ(cp_len(""), 0u);
}

// The first four characters here take 1, 2, 3 and 4 bytes, so a cut made by bytes would split one
// of them. A limit past the end gives the whole text.
TEST(FirstCodePoints, KeepsWholeSequences) {
  EXPECT_EQ(first_code_points("aż€😀b", 4), "aż€😀");
  EXPECT_EQ(first_code_points("aż", 5), "aż");
  EXPECT_EQ(first_code_points("aż", 0), "");
}

TEST(Escaped, ShowsControlsAndBrokenUtf8AsEscapesAndKeepsTheRest) {
  struct Case {
    const char* what;
    std::string in;
    std::string want;
  };
  // The explicit length 5 keeps the NUL in the row, where a plain C string would end after the
  // first letter. A backslash in the input passes unchanged, so a real ESC and the four typed
  // characters \x1b come out alike.
  const Case cases[] = {
      {"Polish path", "/dane/Żółć/gęś ą.gml", "/dane/Żółć/gęś ą.gml"},
      {"Windows path", "C:\\nowy\\tekst.gml", "C:\\nowy\\tekst.gml"},
      {"line breaks and tab", "a\nb\r\tc", "a\\nb\\r\\tc"},
      {"terminal command", "nie\x1b[31mma", "nie\\x1b[31mma"},
      {"clear screen", "/x\x1b[2J/y.pdf", "/x\\x1b[2J/y.pdf"},
      {"NUL, bell and DEL", std::string("a\0b\a\x7f", 5), "a\\x00b\\x07\\x7f"},
      {"C1 control, by its bytes", "a\u009b31m", "a\\xc2\\x9b31m"},
      {"no-break space stays", "1\u00a0000", "1\u00a0000"},
      {"stray bytes",
       "a\xff\xfe"
       "b",
       "a\\xff\\xfeb"},
      {"a sequence cut short", "ż\xc5", "ż\\xc5"},
      {"overlong form", "\xc0\xaf", "\\xc0\\xaf"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"four-byte character", "😀", "😀"},
      {"already escaped", "a\\x1b\\n", "a\\x1b\\n"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(escaped(c.in), c.want);
    // quoted is the escaped text between a Polish opening quote and a plain closing one.
    EXPECT_EQ(quoted(c.in), "„" + c.want + "\"");
  }
}

TEST(QuotedHead, CutsAtTheCharacterLimitAndMarksTheCut) {
  struct Case {
    const char* what;
    std::string in;
    std::size_t n;
    std::string want;
  };
  // The ellipsis comes on top of the limit: ten letters with a limit of 9 give nine letters and
  // the mark, while exactly nine give no mark. Each replaced byte counts as one character, so four
  // bad bytes with a limit of 3 leave three U+FFFD and the mark.
  const Case cases[] = {
      {"short", "152/7", 40, "152/7"},
      {"exactly the limit", "ąęćłńóśźż", 9, "ąęćłńóśźż"},
      {"one more", "ąęćłńóśźżx", 9, "ąęćłńóśźż…"},
      {"four-byte characters", std::string(12 * 4, 'x').replace(0, 4, "😀"), 3, "😀xx…"},
      {"invalid bytes, one mark each", "a\xFF\xFE\xC3(", 5, "a\uFFFD\uFFFD\uFFFD("},
      {"invalid bytes cut",
       "\xFF\xFF\xFF\xFF"
       "abc",
       3, "\uFFFD\uFFFD\uFFFD…"},
      {"long text", std::string(100000, 'y'), 40, std::string(40, 'y') + "…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(quoted_head(c.in, c.n), c.want);
  }
}

TEST(QuotedHead, CutsAtTheLineLimitToo) {
  struct Case {
    const char* what;
    std::string in;
    std::size_t n;
    std::size_t lines;
    std::string want;
  };
  // n lines hold n - 1 breaks between them, so 40 lines of bare breaks keep 39. A break after the
  // last allowed line already counts as a cut: "a\nb\n" with 2 lines loses it and gets the mark.
  // When both limits stop at the same place there is still one mark.
  const Case cases[] = {
      {"fewer lines", "a\nb", 40, 3, "a\nb"},
      {"exactly the lines", "a\nb\nc", 40, 3, "a\nb\nc"},
      {"a line break ends the text", "a\nb\n", 40, 2, "a\nb…"},
      {"one line more", "a\nb\nc\nd", 40, 3, "a\nb\nc…"},
      {"characters cut first", "abcdef\ng", 3, 5, "abc…"},
      {"both cut once", "abc\nd", 3, 1, "abc…"},
      {"many short lines", std::string(5000, '\n'), 2000, 40, std::string(39, '\n') + "…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(quoted_head(c.in, c.n, c.lines), c.want);
  }
}

TEST(ToLower, FoldsAsciiAndPolishLetters) {
  EXPECT_EQ(to_lower("EGB_DzialkaEwidencyjna"), "egb_dzialkaewidencyjna");
  EXPECT_EQ(to_lower("ŁĄKA Żółć"), "łąka żółć");
  EXPECT_TRUE(iequals("PosList", "poslist"));
  // A text that merely begins with the other is not equal to it.
  EXPECT_FALSE(iequals("PosLists", "poslist"));
  EXPECT_TRUE(iequals("ŁĄKA", "łąka"));
}

TEST(ToUpper, FoldsTheLettersThatToLowerCovers) {
  struct Case {
    std::string_view in, want;
  };
  // The result can have more characters than the input, as "straße" goes from six to seven, so
  // upper case cannot be written over the input letter by letter.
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
  // Stops the test before v[3] is read from a shorter result.
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], "1");
  EXPECT_EQ(v[3], "4");
  EXPECT_TRUE(split_ws(" \n ").empty());
}

TEST(JoinNonempty, SkipsMissingAndEmptyParts) {
  // A skipped part takes its separator with it.
  EXPECT_EQ(join_nonempty({"a", std::nullopt, "", "b"}, ", "), "a, b");
  EXPECT_EQ(join_nonempty({std::nullopt, ""}, " "), "");
}

TEST(Join, KeepsEveryItemAndPutsTheSeparatorBetween) {
  EXPECT_EQ(join({}, ", "), "");
  EXPECT_EQ(join({"a"}, ", "), "a");
  // Unlike join_nonempty, an empty item keeps its place, so two separators stand side by side.
  EXPECT_EQ(join({"a", "", "b"}, "; "), "a; ; b");
}

TEST(XmlEscaped, EscapesMarkupForBothUsesAndCleansOnlyText) {
  struct Case {
    std::string in;
    XmlUse use;
    std::string want;
  };
  // In an attribute only the double quote is escaped and the apostrophe is not, so the value has
  // to be written between double quotes.
  const Case cases[] = {
      {"a & b", XmlUse::text, "a &amp; b"},
      {"a & b", XmlUse::attribute, "a &amp; b"},
      {"<w:t>", XmlUse::text, "&lt;w:t&gt;"},
      {"<w:t>", XmlUse::attribute, "&lt;w:t&gt;"},
      {"\"cudzysłów\" 'apostrof'", XmlUse::text, "\"cudzysłów\" 'apostrof'"},
      {"\"cudzysłów\" 'apostrof'", XmlUse::attribute, "&quot;cudzysłów&quot; 'apostrof'"},
      // Text drops the controls XML 1.0 forbids, U+FFFE and U+FFFF, and makes a stray byte U+FFFD.
      {std::string("a\x01\x08\x0b\x0c\x1f", 6) + std::string(1, '\0') + "z", XmlUse::text, "az"},
      {"\t\n\r", XmlUse::text, "\t\n&#13;"},
      // A reader would make tab and LF a blank in an attribute, and CR LF an LF anywhere.
      {"a\tb\nc\rd\r\n", XmlUse::attribute, "a&#9;b&#10;c&#13;d&#13;&#10;"},
      {"\xEF\xBF\xBE\xEF\xBF\xBFx", XmlUse::text, "x"},
      {"\xFF", XmlUse::text, "\xEF\xBF\xBD"},
      {"Łąka ⚠ —", XmlUse::text, "Łąka ⚠ —"},
      // An attribute keeps every other byte as it is: a file name must stay that file's name.
      {"/czcionki/\xFF\x01 Łąka.ttf", XmlUse::attribute, "/czcionki/\xFF\x01 Łąka.ttf"},
  };
  for (const auto& c : cases) {
    // The same input appears under both uses, so the trace names the use as well.
    SCOPED_TRACE(c.in + (c.use == XmlUse::text ? " (text)" : " (attribute)"));
    EXPECT_EQ(xml_escaped(c.in, c.use), c.want);
  }
}

}  // namespace
}  // namespace terravid
