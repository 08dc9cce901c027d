/*
 * Checks that html_unescaped turns named and numeric character references into UTF-8 text and
 * leaves what it cannot read as it stands.
 */
#include "terravid/xml/html_references.hpp"

#include <string_view>

#include <gtest/gtest.h>

namespace terravid {
namespace {

TEST(HtmlUnescaped, ReadsEachReferenceAsAnHtmlReaderDoes) {
  struct Case {
    std::string_view in;
    std::string_view want;
  };
  // Numbers 128 to 159 are read as Windows-1252, so 150 gives a dash, while 129 has no character
  // there and stays U+0081. Zero, surrogates and numbers past U+10FFFF give U+FFFD.
  constexpr Case kCases[] = {
      {"a &lt;b&gt; &amp;amp; &quot;&apos;", "a <b> &amp; \"'"},
      {"&oacute;&nbsp;&Oacute;", "ó\u00a0Ó"},
      {"&#322;&#x17C;&#X17b;", "łżŻ"},
      // The closing ";" may be left out after a number, not after a name.
      {"&#322x &oacute x", "łx &oacute x"},
      {"&#150; &#x80; &#129;", "– € \u0081"},
      {"&#0; &#xD800; &#x110000; &#99999999999999999999;", "\uFFFD \uFFFD \uFFFD \uFFFD"},
      {"&bogus; &#; &#x; & &", "&bogus; &#; &#x; & &"},
      {"ends with &", "ends with &"},
      {"&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;", "&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(html_unescaped(c.in), c.want);
  }
}

}  // namespace
}  // namespace terravid
