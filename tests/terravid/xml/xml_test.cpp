/*
 * Tests the XML layer from loading to reading and writing. Most tests load a small document with
 * load_root_memory or load_root, pick a node of its tree and compare what the name, attribute,
 * text, link and line readers give for it. The loaders recover from malformed markup and throw
 * Error when no element is found or a document is refused. SafeXmlParser is driven directly where
 * the recorded problems, the strict mode or a handler without a tree matter. Nodes point into the
 * tree, so each test keeps its XmlDoc in scope while it uses them.
 */
#include "terravid/xml/xml.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include "terravid/base/error.hpp"
#include "terravid/base/text.hpp"

namespace terravid {
namespace {

// The three raw literals join into one run of attributes. The blank at the end of the first two
// matters, as XML needs white space between attributes; the last needs none, since doc() puts ">"
// after it.
constexpr std::string_view kNs =
    R"(xmlns:egb="ewidencjaGruntowIBudynkow:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" )"
    R"(xmlns:gml="http://www.opengis.net/gml/3.2")";

// Wraps a fragment in one root that declares the prefixes, so the fragment may use egb:, xlink:
// and gml: and may hold several elements side by side. The body goes in as it is: markup in it
// stays markup, and nothing is escaped.
std::string doc(std::string_view body) {
  return "<egb:root " + std::string(kNs) + ">" + std::string(body) + "</egb:root>";
}

// The first element of the subtree with the given lower-case local name.
Node find(Node root, std::string_view lower) {
  // Several tests go on with the result without checking it for null, so the name they ask for has
  // to occur in the document they build.
  return find_in_subtree(root, [&](Node n) { return has_lname(n, lower); });
}

// The overload for strings drops all that stands before the local name. "{urn:x}EGB_Podmiot" has a
// colon inside its braces, and still the whole braced part goes and "egb_podmiot" is left. A
// missing tag gives an empty string.
TEST(Lname, GivesTheLowerCaseLocalNameOfEveryTagForm) {
  EXPECT_EQ(lname(std::optional<std::string_view>("{urn:x}EGB_Podmiot")), "egb_podmiot");
  EXPECT_EQ(lname(std::optional<std::string_view>("egb:EGB_Podmiot")), "egb_podmiot");
  EXPECT_EQ(lname(std::optional<std::string_view>("EGB_Podmiot")), "egb_podmiot");
  EXPECT_EQ(lname(std::optional<std::string_view>("gml:posList")), "poslist");
  EXPECT_EQ(lname(std::optional<std::string_view>()), "");

  // An undeclared prefix kept by recovery, a declared one and none give one name.
  XmlDoc d = load_root_memory(R"(<r xmlns:egb="urn:e"><egb:EGB_Podmiot/><zzz:EGB_Podmiot/><EGB_Podmiot/><!--c--></r>)");
  std::vector<std::string> names;
  // The walk over siblings stops at the comment node too, which is why the list below ends with an
  // empty name.
  for (Node c = first_child(d.root()); c; c = next_sibling(c)) names.push_back(lname(c));
  EXPECT_EQ(names, (std::vector<std::string>{"egb_podmiot", "egb_podmiot", "egb_podmiot", ""}));
}

TEST(Attr, FindsByLocalNameInAnyCaseAndKeepsTheValue) {
  // To XML a:Uom and b:uom are two distinct attributes, as their namespaces differ, so the
  // document is well formed. Once prefix and case are ignored they share one name, and document
  // order has to decide.
  XmlDoc d = load_root_memory(R"(<r xmlns:a="urn:a" xmlns:b="urn:b" a:Uom=" ha " b:uom="m2" srsDimension="3"/>)");
  EXPECT_EQ(attr(d.root(), "uom"), " ha ");  // the first of two same-named attributes, untrimmed
  // Asked for in capitals while the document has srsDimension, so the case of both sides is
  // ignored.
  EXPECT_EQ(attr(d.root(), "SRSDIMENSION"), "3");
  // A missing attribute is nullopt, which callers can tell from one that is present but empty.
  EXPECT_EQ(attr(d.root(), "href"), std::nullopt);
}

TEST(Ctext, FollowsDocumentOrderNotNameOrder) {
  XmlDoc d = load_root_memory(doc(R"(<egb:dzialka>
      <egb:numerKsiegiWieczystej>  </egb:numerKsiegiWieczystej>
      <egb:numerKsiegiWieczystej> KW2 </egb:numerKsiegiWieczystej>
      <egb:numerKW>KW3</egb:numerKW>
      <egb:LOKALNYID>abc</egb:LOKALNYID>
    </egb:dzialka>)"));
  Node p = find(d.root(), "dzialka");
  // numerKW comes first in the list but later in the document, so it loses. The first
  // numerKsiegiWieczystej holds only blanks and is passed over, and " KW2 " comes back trimmed.
  EXPECT_EQ(ctext(p, {"numerKW", "numerKsiegiWieczystej"}), "KW2");
  EXPECT_EQ(ctext(p, {"lokalnyId"}), "abc");
  EXPECT_EQ(ctext(p, {"brak"}), std::nullopt);
  // An empty list of names matches nothing, not everything.
  EXPECT_EQ(ctext(p, {}), std::nullopt);
}

TEST(Ctext, TheElementItselfWinsOverItsDescendants) {
  XmlDoc d = load_root_memory("<nazwa>Pierwsza<nazwa>Druga</nazwa></nazwa>");
  // The search begins at the node it is given, and the text of the nested element is not joined to
  // the outer one.
  EXPECT_EQ(ctext(d.root(), {"nazwa"}), "Pierwsza");
}

TEST(Ctext, ReadsTextBeforeTheFirstChildOnly) {
  XmlDoc d = load_root_memory("<r><a><b/>po dziecku</a><a>x<![CDATA[&y]]>&amp;z<!--k-->reszta</a></r>");
  // The first a has text only after its child b, so it counts as empty and the search moves on to
  // the second. There x, the CDATA text &y and the reference &amp; with z join to "x&y&z". The
  // comment is a child as well, so it ends the text and "reszta" is left out.
  EXPECT_EQ(ctext(d.root(), {"a"}), "x&y&z");
}

TEST(Walks, VisitCommentsButNeverMatchThem) {
  XmlDoc d = load_root_memory(
      doc(R"(<egb:dzialka><!-- <egb:numerKW>K</egb:numerKW> xlink:href="11111111-2222-3333-4444-555555555555" -->
      <?pi numerKW?><egb:jrg/></egb:dzialka>)"));
  Node p = find(d.root(), "dzialka");
  int comments = 0;
  // Adds 1 for each comment or processing instruction visited, as the bool turns into 0 or 1. The
  // count of 2 proves that the walk reaches both, so the empty results below come from the
  // matching and not from nodes that were skipped.
  for_each_in_subtree(p, [&](Node n) { comments += n->type == XML_COMMENT_NODE || n->type == XML_PI_NODE; });
  EXPECT_EQ(comments, 2);
  // The target of the processing instruction is numerKW, and libxml2 stores a target as the name
  // of the node. A match by name that did not look at the kind of node would take it.
  EXPECT_EQ(ctext(p, {"numerKW"}), std::nullopt);
  EXPECT_EQ(deep_href(p), std::nullopt);
  EXPECT_EQ(lname(first_child(p)), "");
}

// A GUID here is groups of 8, 4, 4, 4 and 12 hex digits found anywhere in the href, and the first
// one counts. Capitals in the result make links compare equal whichever case the file uses.
TEST(HrefGuid, TakesTheFirstGuidUpperCased) {
  struct Case {
    std::string_view href;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"PL.PZGiK.1234.EGiB_0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d_2020-01-01T00-00-00",
       "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D"},
      {"urn:pzgik:id:x:aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee:bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb",
       "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"},
      // No boundary: the match may start inside a longer run of hex digits.
      {"#1aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee0", "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"},
      {"", std::nullopt},
      {"brak", std::nullopt},
      {"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeee", std::nullopt},  // last group one digit short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.href));
    // The href is pasted into a quoted attribute without escaping, so a new row must not hold a
    // double quote, "&" or "<".
    XmlDoc d = load_root_memory(std::string(R"(<r xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href=")") +
                                std::string(c.href) + R"("/>)");
    EXPECT_EQ(href_guid(d.root()), c.want);
  }
}

// The href of the element itself holds no GUID, and that does not end the search: it goes on to
// the grandchild. This differs from _href_child, where the first href found for a name decides.
TEST(DeepHref, FindsTheGuidOfAGrandchild) {
  XmlDoc d = load_root_memory(doc(R"(<egb:podmiotUdzialuWlasnosci xlink:href="bez-guid">
      <egb:EGB_Podmiot><egb:osobaFizyczna xlink:href="urn:x:abcdefab-1234-5678-9abc-def012345678"/></egb:EGB_Podmiot>
    </egb:podmiotUdzialuWlasnosci>)"));
  EXPECT_EQ(deep_href(find(d.root(), "podmiotudzialuwlasnosci")), "ABCDEFAB-1234-5678-9ABC-DEF012345678");
}

TEST(HrefChild, NamePriorityBeatsDocumentOrder) {
  // The two GUIDs differ in their first group, so the result shows at once which element was used.
  constexpr const char* kA = "aaaaaaaa-0000-0000-0000-000000000000";
  constexpr const char* kB = "bbbbbbbb-0000-0000-0000-000000000000";
  struct Case {
    std::string body;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {std::string("<b xlink:href=\"") + kB + "\"/><a xlink:href=\"" + kA + "\"/>",
       "AAAAAAAA-0000-0000-0000-000000000000"},
      {std::string("<b xlink:href=\"") + kB + "\"/><a/>", "BBBBBBBB-0000-0000-0000-000000000000"},
      // The first a with an href decides, even when it holds no GUID.
      {std::string("<a xlink:href=\"x\"/><a xlink:href=\"") + kA + "\"/><b xlink:href=\"" + kB + "\"/>", std::nullopt},
      // Grandchildren are never looked at.
      {std::string("<c><a xlink:href=\"") + kA + "\"/></c>", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    XmlDoc d = load_root_memory(doc(c.body));
    // The names are tried in order: a is looked for among all children before b gets its turn, so
    // a wins even when b stands first. An a without an href is passed over, and then b decides.
    EXPECT_EQ(_href_child(d.root(), {"a", "b"}), c.want);
  }
}

TEST(Ctexts, GivesWhatCtextGivesForEachFieldInOneWalk) {
  XmlDoc d = load_root_memory(doc(R"(<egb:dzialka>
      <egb:numerKsiegiWieczystej>  </egb:numerKsiegiWieczystej>
      <egb:Klasa><egb:OZK> IV </egb:OZK></egb:Klasa>
      <egb:numerKW>KW3</egb:numerKW><egb:lokalnyId>abc</egb:lokalnyId><egb:numerKsiegiWieczystej>KW4</egb:numerKsiegiWieczystej>
    </egb:dzialka>)"));
  Node p = find(d.root(), "dzialka");
  // One slot for each of the four fields in the call below, in the same order. The function gets a
  // bare array, so a field added to the call needs a larger array as well.
  std::optional<std::string> out[4];
  // The names are passed in lower case here, while the ctext call used for comparison passes them
  // as the schema spells them.
  ctexts(p, {{"numerkw", "numerksiegiwieczystej"}, {"lokalnyid"}, {"brak"}, {"klasa", "ozk"}}, out);
  // Comparing with ctext ties the two functions together, and the literal on the next line keeps
  // them from being wrong in the same way. The blank numerKsiegiWieczystej is passed over, and KW3
  // stands before KW4.
  EXPECT_EQ(out[0], ctext(p, {"numerKW", "numerKsiegiWieczystej"}));
  EXPECT_EQ(out[0], "KW3");
  EXPECT_EQ(out[1], "abc");
  EXPECT_EQ(out[2], std::nullopt);
  EXPECT_EQ(out[3], "IV");  // Klasa has no text of its own, so its child decides
}

TEST(LowerName, GivesTheLowerCaseLocalNameOfAnyLength) {
  std::string long_name(70, 'Q');
  XmlDoc d = load_root_memory("<r xmlns:egb=\"urn:e\"><egb:EGB_DzialkaEwidencyjna/><zzz:PosList/><ŁĄKA/><" + long_name +
                              "/><A/><!--k--></r>");
  std::vector<std::string> names;
  // The std::string is built while the temporary LowerName still lives. Storing the view itself
  // would leave it pointing at an object that ends with this statement.
  for (Node c = first_child(d.root()); c; c = next_sibling(c)) names.emplace_back(LowerName(c).view());
  // "ŁĄKA" has to become "łąka", so lowering covers letters beyond ASCII. The undeclared prefix
  // zzz is dropped like a declared one.
  EXPECT_EQ(names,
            (std::vector<std::string>{"egb_dzialkaewidencyjna", "poslist", "łąka", std::string(70, 'q'), "a", ""}));
}

TEST(LineOf, GivesTheStartLineOfElementsBeyond65535) {
  std::string text = "<r>\n";
  for (int i = 0; i < 70000; ++i) text += "<x/>\n";
  text += "<a>\n<b>\n1\n2</b><c/></a>\n</r>";  // <a> on line 70002, <b> on 70003
  XmlDoc d = load_root_memory(text);
  Node a = find(d.root(), "a");
  EXPECT_EQ(line_of(a), 70002);
  EXPECT_EQ(line_of(find(a, "b")), 70003);
  // The two line ends inside b, after the one that follows its start tag, put c on 70003 + 2 =
  // 70005.
  EXPECT_EQ(line_of(find(a, "c")), 70005);
  EXPECT_EQ(line_of(find(d.root(), "x")), 2);
}

TEST(LoadRoot, RecoversFromAnUnclosedTag) {
  XmlDoc d = load_root_memory("<r><a>1</a><b>2</c><d>3</d></r>");
  std::vector<std::string> names;
  // The root is visited first, then its elements in document order. The texts 1, 2 and 3 leave no
  // entry, so this walk passes text nodes by, although it does visit comments.
  for_each_in_subtree(d.root(), [&](Node n) { names.push_back(lname(n)); });
  EXPECT_EQ(names, (std::vector<std::string>{"r", "a", "b", "d"}));
  XmlDoc t = load_root_memory("<r><a>1</a><b>2");
  // The input ends inside b, and the element that was still open is kept in the tree.
  EXPECT_NE(find(t.root(), "b"), nullptr);
}

TEST(LoadRoot, FailsOnMissingFileFolderAndDocumentWithoutElements) {
  EXPECT_THROW(load_root("/nonexistent/plik.gml"), Error);
  // The macro names a folder. On Linux a folder can be opened for reading and only the read itself
  // fails, so checking the open alone would not notice it.
  EXPECT_THROW(load_root(TERRAVID_TEST_DATA), Error);
  EXPECT_THROW(load_root_memory("<?xml version=\"1.0\"?><!-- nic -->"), Error);
  EXPECT_THROW(load_root_memory(""), Error);
}

// Only a file of no bytes or of white space, after a byte-order mark or not, is empty; one whose bytes
// are not markup is not XML at all.
TEST(LoadRoot, TellsAnEmptyFileFromOneThatIsNotXml) {
  constexpr char kPngHead[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10";
  // The array holds NUL bytes, so its length comes from sizeof: 21 with the closing NUL, hence 20
  // bytes. Building the string from the pointer alone would stop at the first NUL, after 8 bytes.
  const std::string png(kPngHead, sizeof kPngHead - 1);
  struct Case {
    const char* what;
    std::string bytes;
    // Only the last part of the error; the part with the path is the same for all rows and is
    // added in the comparison.
    const char* why;
  };
  const Case cases[] = {
      {"no bytes", "", "Dokument jest pusty."},
      {"white space", " \r\n\t\n", "Dokument jest pusty."},
      {"a byte-order mark alone", "\xEF\xBB\xBF", "Dokument jest pusty."},
      {"a byte-order mark and white space", "\xEF\xBB\xBF\r\n \n", "Dokument jest pusty."},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF",
       "Dane nie są dokumentem XML (zamiast znaczników zawierają tekst lub dane binarne)."},
      {"the start of a byte-order mark", "\xEF\xBB\n",
       "Dane nie są dokumentem XML (zamiast znaczników zawierają tekst lub dane binarne)."},
      {"white space before a byte-order mark", " \xEF\xBB\xBF",
       "Dane nie są dokumentem XML (zamiast znaczników zawierają tekst lub dane binarne)."},
      {"a line of text", "To jest zwykly plik tekstowy.",
       "Dane nie są dokumentem XML (zamiast znaczników zawierają tekst lub dane binarne)."},
      {"text after a byte-order mark", "\xEF\xBB\xBFnotatka",
       "Dane nie są dokumentem XML (zamiast znaczników zawierają tekst lub dane binarne)."},
      {"a picture", png + std::string(160 * 1024, '\x7f'),
       "Dane nie są dokumentem XML (zamiast znaczników zawierają tekst lub dane binarne)."},
      {"a NUL first", std::string("\0<r/>", 5),
       "Dane nie są dokumentem XML (zamiast znaczników zawierają tekst lub dane binarne)."},
      {"a declaration and a comment", "<?xml version=\"1.0\"?>\n<!-- nic -->\n",
       "Dokument nie zawiera znacznika początkowego elementu (brak znaku „<\")."},
      {"a byte-order mark and a comment", "\xEF\xBB\xBF<!-- nic -->\n",
       "Dokument nie zawiera znacznika początkowego elementu (brak znaku „<\")."},
  };
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "bez_elementu.gml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Binary mode keeps the line ends as they are in the table. The temporary stream is closed at
    // the end of the statement, so the bytes are in the file before load_root opens it; each case
    // replaces the content of the one before.
    std::ofstream(path, std::ios::binary) << c.bytes;
    try {
      load_root(path);
      // Records the failure without leaving the test, so the other cases still run and the file is
      // removed at the end.
      ADD_FAILURE() << "loaded";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "Plik „" + path.string() + "\" nie zawiera żadnego elementu XML: " + c.why);
    }
  }
  std::filesystem::remove(path);
}

TEST(SafeParsing, RefusesEntityExpansionQuickly) {
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"lollollollol\">";
  // l0 has 12 characters and each further entity refers ten times to the one before, so l11 would
  // grow to 12 times 10 to the 11th power, more than a million million characters. The text itself
  // stays small.
  for (int i = 1; i < 12; ++i) {
    bomb += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&l" + std::to_string(i - 1) + ";";
    bomb += "\">";
  }
  bomb += "]><r>&l11;</r>";
  auto start = std::chrono::steady_clock::now();
  try {
    load_root_memory(bomb);
    FAIL() << "an entity bomb was accepted";
  } catch (const Error& e) {
    // The message must speak of entities, which shows that the document was refused for them and
    // not for some other fault in the text built above.
    EXPECT_NE(std::string(e.what()).find("encji"), std::string::npos) << e.what();
  }
  // The limit is generous for a slow machine, yet far below what an expansion would need. A steady
  // clock is used because the system time may be changed during the test.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(SafeParsing, NeverReadsExternalEntitiesOrDtds) {
  // Has to be a file that exists and contains the text "terravid_test", which is looked for below.
  // If it were moved or lost that text, the checks would pass without proving anything.
  const std::string secret = std::string(TERRAVID_TEST_DATA) + "/../CMakeLists.txt";
  // Three ways to point outside the document: an entity that names a local file, an entity behind
  // a network address, and a whole DTD in a file.
  for (const std::string& text : std::vector<std::string>{
           "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>&x;</r>",
           "<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><r>&x;</r>",
           "<!DOCTYPE r SYSTEM \"file://" + secret + "\"><r>tekst</r>",
       }) {
    SCOPED_TRACE(text);
    try {
      XmlDoc d = load_root_memory(text);
      auto t = node_text(d.root());
      // No text and text without the marker are both accepted; only content of the file inside the
      // tree is a failure.
      EXPECT_TRUE(!t || t->find("terravid_test") == std::string::npos);
    } catch (const Error&) {
      // refused outright: also fine
    }
  }
}

// libxml2 reports the first byte that is not UTF-8 and then copies the document's bytes into the tree
// as they are; whatever is taken from the tree is valid UTF-8, each bad sequence one U+FFFD.
TEST(NodeAccess, GivesValidUtf8WhereTheFileHoldsOtherBytes) {
  std::string long_text;  // handed over in pieces of 300 bytes, one cut inside a "ż"
  // Each round adds 13 bytes, two for the "ż" and eleven for the x's, 390 in all. The first 300
  // bytes hold 23 rounds, which is 299 bytes, and then just the first byte of the next "ż".
  for (int i = 0; i < 30; ++i) long_text += "\xc5\xbc" + std::string(11, 'x');
  // Recovery is needed, as the strict parse would stop at the first bad byte and leave nothing to
  // read. The parser is used directly because the test needs both the tree and the problems.
  SafeXmlParser p(XML_PARSE_HUGE | XML_PARSE_RECOVER);
  p.parse_memory(
      "<r xmlns:egb=\"urn:e\"><egb:a u=\"ha\xff\xfe\xc3(\">WA1W/\xff\xfe\xc3(1</egb:a>"
      "<egb:pole\xff\xfe>t</egb:pole\xff\xfe><b>x<![CDATA[y]]>\xff</b><c>\xc5\xbc</c><!--k\xff-->"
      "<f>" +
      long_text + "</f><d\xff>ok</e></r>");
  // Taking the tree leaves the recorded problems in the parser, which are read further down.
  XmlDoc d = p.take_doc();
  ASSERT_TRUE(d.root());
  Node a = find(d.root(), "a");
  // Kept outside the call because the view that text_view returns may refer to it, so it must live
  // at least as long as the view.
  std::string buf;
  // 0xFF and 0xFE never occur in UTF-8, and 0xC3 opens a pair that "(" does not complete. That
  // makes three bad sequences and three U+FFFD, and the "(" itself is kept.
  EXPECT_EQ(text_view(a, buf), "WA1W/\uFFFD\uFFFD\uFFFD(1");
  EXPECT_EQ(stripped_text(a), "WA1W/\uFFFD\uFFFD\uFFFD(1");
  EXPECT_EQ(ctext(d.root(), {"a"}), "WA1W/\uFFFD\uFFFD\uFFFD(1");
  EXPECT_EQ(attr(a, "u"), "ha\uFFFD\uFFFD\uFFFD(");
  // Reached by its position after a, since its name holds bytes that are not text.
  Node pole = next_sibling(a);
  EXPECT_EQ(raw_local_name(pole), "pole\xff\xfe");  // compared as the file has it
  EXPECT_EQ(local_name_text(pole), "pole\uFFFD\uFFFD");
  EXPECT_EQ(node_text(find(d.root(), "b")), "xy\uFFFD");
  EXPECT_EQ(ctext(d.root(), {"c"}), "\xc5\xbc");  // valid text after the bad bytes is kept
  Node comment = next_sibling(find(d.root(), "c"));
  // The node was found by position, so its kind is confirmed before its text is judged.
  ASSERT_EQ(comment->type, XML_COMMENT_NODE);
  EXPECT_EQ(node_text(comment), "k\uFFFD");
  EXPECT_EQ(stripped_text(find(d.root(), "f")), long_text);

  ASSERT_TRUE(p.first_error().has_value());
  // These bytes come from the attribute u, the first bad place in the document; the fourth, 0x28,
  // is the "(" after it. The bad bytes further on do not replace this first error.
  EXPECT_EQ(
      p.first_error()->message,
      "Dane nie są poprawnym tekstem UTF-8, a deklaracja XML nie podaje innego kodowania; bajty: 0xFF 0xFE 0xC3 0x28.");
  bool named = false;
  for (const XmlProblem& problem : p.problems()) {
    SCOPED_TRACE(problem.message);
    // The messages quote names from the document, so each of them is checked to be valid UTF-8 in
    // its own right.
    EXPECT_EQ(invalid_utf8_at(problem.message), std::string::npos);
    named = named || problem.message.find("„d\\xff\"") != std::string::npos;
  }
  EXPECT_TRUE(named);  // the mismatched tag is named with its byte shown as an escape
}

TEST(SafeParsing, RefusesUnparsedEntitiesLikeEveryOther) {
  for (std::string decl :
       {"<!ENTITY plan SYSTEM \"plan.png\" NDATA png>", "<!ENTITY plan \"tekst\">", "<!ENTITY % plan \"tekst\">"}) {
    SCOPED_TRACE(decl);
    try {
      // The root element uses none of these entities, so the declaration alone is enough for the
      // refusal. The notation is declared to give "NDATA png" something to refer to.
      load_root_memory("<!DOCTYPE r [<!NOTATION png SYSTEM \"image/png\">" + decl + "]><r/>");
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(),
                   "Plik zawiera deklarację encji XML „plan\"; takich plików program ze względów bezpieczeństwa nie "
                   "wczytuje.");
    }
  }
}

// attributes(2) gives ` a0="x" a1="x"`. The blank in front lets the result follow a tag name or
// another call, and a different prefix in a second call keeps the names from repeating.
std::string attributes(int n, std::string_view prefix = "a") {
  std::string out;
  for (int i = 0; i < n; ++i) out += " " + std::string(prefix) + std::to_string(i) + "=\"x\"";
  return out;
}

// defaults("r", 2) gives `<!ATTLIST r d0 CDATA "x" d1 CDATA "x">`. The kind goes in as written, so
// a default value brings its own quotes and #IMPLIED comes without them.
std::string defaults(std::string_view element, int n, std::string_view kind = "\"x\"") {
  std::string out = "<!ATTLIST " + std::string(element);
  for (int i = 0; i < n; ++i) out += " d" + std::to_string(i) + " CDATA " + std::string(kind);
  return out + ">";
}

TEST(SafeParsing, BoundsTheAttributesOfOneStartTagAndTheDefaultsOfOneElement) {
  struct Case {
    const char* what;
    std::string doc;
    // Without a value the document has to load; otherwise this is the complete text of the error.
    std::optional<std::string> refusal;
  };
  // The rows stand on both sides of the limit of 256. Namespace declarations count too: 200 + 57 =
  // 257 is refused. Defaults are counted for each element, so 256 for r and 256 for a pass, while
  // 200 and 57 for r are added up over two declarations and refused, although d0 to d56 only
  // repeat earlier names.
  const Case cases[] = {
      {"256 attributes", "<r>\n<a" + attributes(256) + "/></r>", std::nullopt},
      {"257 attributes", "<r>\n<a" + attributes(256) + " b=\"\"/></r>",
       "Element w linii 2 ma więcej niż 256 atrybutów; takich plików program nie wczytuje."},
      {"namespace declarations are attributes", "<r" + attributes(200, "xmlns:p") + attributes(57) + "/>",
       "Element w linii 1 ma więcej niż 256 atrybutów; takich plików program nie wczytuje."},
      {"256 defaults for each of two elements",
       "<!DOCTYPE r [" + defaults("r", 256) + defaults("a", 256) + "]><r><a/></r>", std::nullopt},
      {"defaults over two declarations", "<!DOCTYPE r [" + defaults("r", 200) + defaults("r", 57) + "]><r/>",
       "Plik deklaruje dla elementu „r\" więcej niż 256 atrybutów z wartością domyślną; takich plików program nie "
       "wczytuje."},
      {"declarations without a default cost nothing", "<!DOCTYPE r [" + defaults("r", 300, "#IMPLIED") + "]><r/>",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      XmlDoc d = load_root_memory(c.doc);
      EXPECT_FALSE(c.refusal) << "accepted";
    } catch (const Error& e) {
      // Covers both mistakes: a wrong message, and an error where none was wanted, as a text never
      // equals an empty optional. The failure then prints the text that was thrown.
      EXPECT_EQ(std::optional<std::string>(e.what()), c.refusal);
    }
  }
}

TEST(SafeParser, ReportsTheFirstWellFormednessErrorWithItsLine) {
  SafeXmlParser p(XML_PARSE_RECOVER);
  p.parse_memory("<r>\n<a>\n</b>\n</r>");
  ASSERT_TRUE(p.first_error().has_value());
  EXPECT_EQ(p.first_error()->line, 3);
  EXPECT_FALSE(p.first_error()->message.empty());
}

// The blocks of a file may cut its byte-order mark; the mark is still no content.
TEST(SafeParser, TellsAByteOrderMarkCutByTheBlocksFromData) {
  struct Case {
    std::string_view first, second;
    const char* want;
  };
  // The rows end the first block after one, two and three bytes of the mark. If the rest of the
  // mark follows, the document is empty; if a blank or nothing follows, the bytes read so far were
  // data and the input is not XML.
  const Case cases[] = {
      {"\xEF", "\xBB\xBF", "Dokument jest pusty."},
      {"\xEF\xBB", "\xBF\r\n", "Dokument jest pusty."},
      {"\xEF\xBB\xBF", " ", "Dokument jest pusty."},
      {"\xEF\xBB", " ", "Dane nie są dokumentem XML (zamiast znaczników zawierają tekst lub dane binarne)."},
      {"\xEF", "", "Dane nie są dokumentem XML (zamiast znaczników zawierają tekst lub dane binarne)."},
  };
  for (const auto& c : cases) {
    // The blocks are mostly unprintable, so they are shown with escapes and a bar where they meet.
    SCOPED_TRACE(::testing::PrintToString(std::string(c.first) + "|" + std::string(c.second)));
    SafeXmlParser p(0);
    p.parse_parts({c.first, c.second});
    ASSERT_TRUE(p.first_error().has_value());
    EXPECT_EQ(p.first_error()->message, c.want);
  }
}

TEST(SafeParser, NamesWhatIsMissingWhenTheInputEndsEarly) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"", "Dokument jest pusty."},
      {"  \n", "Dokument jest pusty."},
      {"\xEF\xBB\xBF", "Dokument jest pusty."},
      {"\xEF\xBB\xBF\t\n", "Dokument jest pusty."},
      {"<?xml version=\"1.0\"?><!-- nic -->",
       "Dokument nie zawiera znacznika początkowego elementu (brak znaku „<\")."},
      {"<r>\n<a>\n", "Dane kończą się przed zamknięciem elementu „a\"."},
      {"<r/>\n<b/>", "Po zamknięciu elementu głównego dokument ma jeszcze treść."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SafeXmlParser p(0);
    p.parse_memory(c.text);
    ASSERT_TRUE(p.first_error().has_value());
    EXPECT_EQ(p.first_error()->message, c.want);
    // An empty document counts as a fatal error like broken markup, so callers may go by the level
    // alone.
    EXPECT_EQ(p.first_error()->level, XML_ERR_FATAL);
  }
}

// Without the huge-document allowance a handler that builds no tree is held to the limits libxml2's
// tree builder keeps: the same documents pass and fail, with the same message at the same line; with
// the allowance both limits go.
TEST(SafeParser, AHandlerOfItsOwnMeetsTheTreeBuildersDefaultLimits) {
  const std::string deep = "Elementy są zagnieżdżone zbyt głęboko (ponad 256 poziomów).";
  const std::string huge = "Tekst elementu jest zbyt długi (ponad 10000000 bajtów).";
  auto nested = [](int depth) {
    std::string open = "<r>\n\n";
    for (int i = 1; i < depth; ++i) open += "<a>";
    std::string close;
    for (int i = 1; i < depth; ++i) close += "</a>";
    return open + "\n" + close + "</r>";
  };
  // One run of 6 000 000 stays below the limit and two together exceed it. The result therefore
  // shows whether what stands between them continues the text, as &amp; does, or starts a new one,
  // as a comment or an element does.
  const std::string x6(6000000, 'x');
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> error;  // its message
    long line;
  };
  // The line end after <r> belongs to the text: with 9 999 999 x's it makes exactly 10 000 000
  // bytes, which still pass. Likewise 257 levels pass and 258 do not.
  const Case cases[] = {
      {"257 levels", nested(257), std::nullopt, 0},
      {"258 levels", nested(258), deep, 3},
      {"a text of 10 000 000 bytes", "<r>\n" + std::string(9999999, 'x') + "</r>", std::nullopt, 0},
      {"a text of 10 000 001 bytes", "<r>\n\n" + std::string(10000000, 'x') + "</r>", huge, 3},
      {"a reference is part of the text", "<r>" + x6 + "&amp;" + x6 + "</r>", huge, 1},
      {"white space is part of the text", "<r><a/>" + std::string(10000001, ' ') + "<a/></r>", huge, 1},
      {"a comment ends a text", "<r>" + x6 + "<!---->" + x6 + "</r>", std::nullopt, 0},
      {"an element ends a text", "<r>" + x6 + "<a/>" + x6 + "</r>", std::nullopt, 0},
  };
  struct Counts {
    long elements = 0;
    std::size_t bytes = 0;
  };
  // Starts from the handler table meant for parsing without a tree and fills in two callbacks.
  // They are plain C function pointers, so the lambdas cannot capture and have to reach their
  // counters through the context.
  xmlSAXHandler sax = streaming_sax();
  sax.startElementNs = [](void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                          const xmlChar**) {
    // from_context leads from libxml2's context back to the parser, and user() gives the pointer
    // passed to its constructor. The cast is right only because that pointer is always a Counts
    // here.
    ++static_cast<Counts*>(SafeXmlParser::from_context(ctx)->user())->elements;
  };
  sax.characters = [](void* ctx, const xmlChar*, int len) {
    // libxml2 may hand over one text in several pieces, so the lengths are added up.
    static_cast<Counts*>(SafeXmlParser::from_context(ctx)->user())->bytes += static_cast<std::size_t>(len);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SafeXmlParser tree(0);
    tree.parse_memory(c.text);
    Counts seen;
    // The parser gets the addresses of sax and seen, so both are declared before it and outlive
    // it.
    SafeXmlParser own(0, &sax, &seen);
    own.parse_memory(c.text);
    for (const SafeXmlParser* p : {&tree, &own}) {
      // An ASSERT, because the lines below read the error through the optional.
      ASSERT_EQ(p->first_error().has_value(), c.error.has_value());
      if (!c.error) continue;
      EXPECT_EQ(p->first_error()->message, *c.error);
      EXPECT_EQ(p->first_error()->line, c.line);
    }
    if (!c.error) {
      // Shows that the handler really ran; one that was never called would also report no error.
      EXPECT_GT(seen.bytes, 0U);
    }
    Counts all;
    SafeXmlParser allowed(XML_PARSE_HUGE, &sax, &all);
    allowed.parse_memory(c.text);
    // GoogleTest evaluates the part after << only when the check fails, and then there is an error
    // to read.
    EXPECT_FALSE(allowed.first_error().has_value()) << allowed.first_error()->message;
  }
}

// The one escaper gives back, through libxml2, every text XML allows, in an attribute and as character
// data: white space, line ends in every form, markup characters and other scripts alike.
TEST(XmlEscaped, EveryTextComesBackFromTheParserAsWritten) {
  // Line ends are the hard part. A parser turns "\r\n" and a lone "\r" into "\n", and in
  // attributes it turns tabs and line ends into blanks, unless they are written as character
  // references. "]]>" is not allowed in character data, and the last row has a character beyond 16
  // bits.
  const std::string texts[] = {
      "",           "zwykły tekst", "a\tb",
      "a\nb",       "a\rb",         "a\r\nb",
      "\r\n\r\n",   "\n\r",         "  blanki na obu końcach  ",
      "\t \n \r ",  "&<>\"'",       "&amp; ]]> <!-- -->",
      "Łąka ⚠ — 𝄞",
  };
  // Takes over a string allocated by libxml2: it copies the bytes and then frees them with
  // xmlFree, so the pointer must not be used again. Null becomes an empty string.
  auto back = [](xmlChar* got) {
    std::string s = got ? reinterpret_cast<const char*>(got) : "";
    xmlFree(got);
    return s;
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(::testing::PrintToString(t));
    // The same text is written in both uses, as each has rules of its own. The attribute stands in
    // double quotes, so a quote in the text must not end it.
    const std::string doc =
        "<r a=\"" + xml_escaped(t, XmlUse::attribute) + "\">" + xml_escaped(t, XmlUse::text) + "</r>";
    SafeXmlParser parser(0);
    parser.parse_memory(doc);
    // The strict parse must accept the document, since recovery could hide a badly escaped
    // character.
    ASSERT_FALSE(parser.first_error().has_value()) << parser.first_error()->message;
    XmlDoc d = parser.take_doc();
    ASSERT_NE(d.root(), nullptr);
    EXPECT_EQ(back(xmlGetProp(d.root(), reinterpret_cast<const xmlChar*>("a"))), t);
    EXPECT_EQ(back(xmlNodeGetContent(d.root())), t);
  }
}

}  // namespace
}  // namespace terravid
