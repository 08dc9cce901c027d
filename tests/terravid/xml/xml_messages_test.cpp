/*
 * Checks the Polish texts that stand in for libxml2's error messages, at three depths. Whole
 * documents go through SafeXmlParser, and said() hands back the recorded problems as plain pairs
 * of line and message. Hand-built xmlError values go straight to xml_syntax_message, to show what
 * it does when the structured fields are empty or hold odd bytes. Beginnings of a document go to
 * too_long_message, and documents with a part of 12 MiB show the same words coming out of a real
 * parse. Whole texts are compared, so a reworded message in the library needs the same change
 * here.
 */
#include "terravid/xml/xml_messages.hpp"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terravid/xml/xml.hpp"

namespace terravid {
namespace {

// One recorded problem cut down to what the tables compare, so a severity is not checked by them.
// The defaulted equality lets EXPECT_EQ compare whole vectors, and with them the number and order
// of the problems.
struct Said {
  long line;
  std::string message;
  bool operator==(const Said&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup, as it stands in the namespace of
// Said. A failed comparison then shows lines and texts instead of a dump of bytes.
std::ostream& operator<<(std::ostream& os, const Said& s) { return os << s.line << ": " << s.message; }

// Everything the parser said of `doc`, as the strict parse of the validations and the recovering parse of
// the readers see it (both must say the same).
std::vector<Said> said(const std::string& doc, int options) {
  // The parser lives only for this call, so the problems are copied out before it is destroyed. A
  // new parser for each document also keeps the problems of one case out of the next.
  SafeXmlParser p(options);
  p.parse_memory(doc);
  std::vector<Said> out;
  for (const XmlProblem& problem : p.problems()) out.push_back({problem.line, problem.message});
  return out;
}

TEST(XmlSyntaxMessage, EachMappedErrorOfTheParserIsWordedInPolishWithItsNamesAndLine) {
  struct Case {
    const char* what;
    // A std::string rather than a pointer, since some documents hold NUL bytes. The one with a NUL
    // in its text is built with its length of 10; taken as a plain C string it would end after the
    // four bytes of "<r>x".
    std::string doc;
    // The complete list for the strict parse, in the order of reporting. One fault can have
    // several entries, because the parser goes on to complain about the tag around a bad
    // attribute.
    std::vector<Said> want;
  };
  // 300 open elements, more than the 256 levels the message speaks of. None is closed, which does
  // not matter: the strict parse stops at the depth limit, so no second problem about the early
  // end of the input is expected.
  std::string nested;
  for (int i = 0; i < 300; ++i) nested += "<a>";
  const Case cases[] = {
      {"tag mismatch",
       "<r>\n<a>\n</b></r>",
       {{3, "Znacznik końcowy „b\" nie pasuje do znacznika początkowego „a\" z linii 2."}}},
      {"input ends inside an element", "<r>\n<a>x", {{2, "Dane kończą się przed zamknięciem elementu „a\"."}}},
      {"invalid element name", "<r>\n<1/></r>", {{2, "Znacznik początkowy ma niepoprawną nazwę elementu."}}},
      {"content after the root", "<r/>\n<b/>", {{2, "Po zamknięciu elementu głównego dokument ma jeszcze treść."}}},
      {"empty document", "", {{1, "Dokument jest pusty."}}},
      {"white space only", "\n  \n", {{3, "Dokument jest pusty."}}},
      {"no start tag",
       "<?xml version=\"1.0\"?>\n<!-- nic -->\n",
       {{3, "Dokument nie zawiera znacznika początkowego elementu (brak znaku „<\")."}}},
      {"a text file",
       "To nie jest plik GML.\n",
       {{1, "Dane nie są dokumentem XML (zamiast znaczników zawierają tekst lub dane binarne)."}}},
      {"entity reference without ';'",
       "<r>\n&amp x</r>",
       {{2, "Odwołanie do encji nie kończy się średnikiem („;\")."}}},
      {"entity reference without a name", "<r>& x</r>", {{1, "Po znaku „&\" brak nazwy encji."}}},
      {"undefined entity", "<r>\n\n&nieznana;</r>", {{3, "Encja „nieznana\" nie jest zdefiniowana."}}},
      {"character reference to 0",
       "<r>&#0;</r>",
       {{1, "Odwołanie znakowe wskazuje znak niedozwolony w XML (wartość 0)."}}},
      {"character reference to a surrogate",
       "<r>&#xD800;</r>",
       {{1, "Odwołanie znakowe wskazuje znak niedozwolony w XML (wartość 55296)."}}},
      {"character reference beyond Unicode",
       "<r>&#xFFFFFFFFF;</r>",
       {{1, "Odwołanie znakowe wskazuje wartość spoza zakresu Unicode."}}},
      {"decimal character reference with a letter",
       "<r>&#1a;</r>",
       {{1, "Odwołanie znakowe ma niepoprawną wartość dziesiętną."},
        {1, "Odwołanie znakowe wskazuje znak niedozwolony w XML (wartość 0)."}}},
      {"control character in text", "<r>\x01</r>", {{1, "Tekst zawiera znak niedozwolony w XML (wartość 1)."}}},
      {"NUL in text", std::string("<r>x\0y</r>", 10), {{1, "Dokument zawiera znak 0x0, niedozwolony w XML."}}},
      {"control character in an attribute",
       "<r a=\"\x01\"/>",
       {{1, "Wartość atrybutu zawiera znak niedozwolony w XML."},
        {1, "Atrybuty w znaczniku początkowym są zapisane błędnie."},
        {1, "Nie znaleziono końca znacznika początkowego elementu „r\"."}}},
      {"bytes that are not UTF-8",
       "<r>\n\xFF\xFE\xC3\x28</r>",
       {{2,
         "Dane nie są poprawnym tekstem UTF-8, a deklaracja XML nie podaje innego kodowania; bajty: 0xFF 0xFE "
         "0xC3 0x28."}}},
      // The parser itself reports only its input ending early there.
      {"bytes the declared encoding cannot convert",
       "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<r>\n<a>\x81\x98</a></r>",
       {{3,
         "Dane nie są poprawnym tekstem w kodowaniu „windows-1250\", które deklaruje plik; bajty: 0x81 0x98 0x3C "
         "0x2F."}}},
      {"a lone surrogate in UTF-16 without a declaration",
       std::string("\xFF\xFE<\0r\0>\0\x00\xD8x\0<\0/\0r\0>\0", 20),
       {{1, "Dane nie są poprawnym tekstem w kodowaniu „UTF-16LE\"; bajty: 0x00 0xD8 0x78 0x00."}}},
      {"unsupported encoding",
       "<?xml version=\"1.0\" encoding=\"nieznane\"?><r/>",
       {{1, "Dokument deklaruje nieobsługiwane kodowanie „nieznane\"."}}},
      {"UTF-16 declared for UTF-8",
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>",
       {{1, "Dokument deklaruje kodowanie UTF-16, a jest zapisany w UTF-8."}}},
      {"attribute value without quotes",
       "<r a=b/>",
       {{1, "Wartość atrybutu nie jest ujęta w cudzysłów ani apostrofy."},
        {1, "Atrybuty w znaczniku początkowym są zapisane błędnie."},
        {1, "Nie znaleziono końca znacznika początkowego elementu „r\"."}}},
      {"attribute value not closed",
       "<r a=\"x/>",
       {{1, "Wartość atrybutu nie jest zamknięta."},
        {1, "Atrybuty w znaczniku początkowym są zapisane błędnie."},
        {1, "Nie znaleziono końca znacznika początkowego elementu „r\"."}}},
      {"'<' in an attribute value",
       "<r a=\"<\"/>",
       {{1, "Wartość atrybutu zawiera znak „<\", który trzeba zapisać jako „&lt;\"."},
        {1, "Atrybuty w znaczniku początkowym są zapisane błędnie."},
        {1, "Nie znaleziono końca znacznika początkowego elementu „r\"."}}},
      {"attributes without a blank between",
       "<r a=\"1\"b=\"2\"/>",
       {{1, "Atrybuty w znaczniku początkowym są zapisane błędnie."},
        {1, "Nie znaleziono końca znacznika początkowego elementu „r\"."}}},
      {"attribute without a value", "<r a/>", {{1, "Atrybut „a\" nie ma wartości."}}},
      {"attribute given twice", "<r\n a=\"1\" a=\"2\"/>", {{2, "Atrybut „a\" występuje w znaczniku więcej niż raz."}}},
      {"prefixed attribute given twice",
       "<r xmlns:a=\"x\" xmlns:a=\"y\"/>",
       {{1, "Atrybut „xmlns:a\" występuje w znaczniku więcej niż raz."}}},
      {"attribute of one namespace given twice",
       "<r xmlns:a=\"u\" a:x=\"1\" xmlns:b=\"u\" b:x=\"2\"/>",
       {{1, "Atrybut „x\" z przestrzeni nazw „u\" występuje w znaczniku więcej niż raz."}}},
      {"undefined prefix of an element",
       "<r>\n<zzz:a/></r>",
       {{2, "Prefiks przestrzeni nazw „zzz\" elementu „a\" nie jest zadeklarowany."}}},
      {"undefined prefix of an attribute",
       "<r a:b=\"1\"/>",
       {{1, "Prefiks przestrzeni nazw „a\" atrybutu „b\" elementu „r\" nie jest zadeklarowany."}}},
      {"name with two prefixes",
       "<r><a:b:/></r>",
       {{1, "Niepoprawna nazwa z prefiksem przestrzeni nazw: „a:b:\"."},
        {1, "Prefiks przestrzeni nazw „a\" elementu „b:\" nie jest zadeklarowany."}}},
      {"empty namespace of a prefix",
       "<r xmlns:p=\"\"/>",
       {{1, "Prefiks „p\" ma pustą przestrzeń nazw, co jest niedozwolone."}}},
      {"relative namespace address (a warning)",
       "<r xmlns=\"wzgledny\"/>",
       {{1, "Adres przestrzeni nazw „wzgledny\" nie jest adresem bezwzględnym."}}},
      {"']]>' in text", "<r>]]></r>", {{1, "Ciąg „]]>\" jest niedozwolony w tekście elementu."}}},
      {"XML declaration after the root",
       "<r/>\n<?xml version=\"1.0\"?>",
       {{2, "Deklaracja XML może stać tylko na samym początku dokumentu."}}},
      {"comment not finished", "<r>\n<!-- x </r>", {{2, "Komentarz nie jest zakończony („-->\")."}}},
      {"'--' in a comment", "<r><!-- a -- b --></r>", {{1, "Komentarz zawiera niedozwolony ciąg „--\"."}}},
      {"processing instruction not finished",
       "<?pi x<r/>",
       {{1, "Instrukcja przetwarzania „pi\" nie jest zakończona („?>\")."}}},
      {"XML declaration not finished",
       "<?xml version=\"1.0\"?",
       {{1, "Brak wymaganego odstępu."}, {1, "Deklaracja XML nie kończy się znakami „?>\"."}}},
      {"XML declaration without a version",
       "<?xml encoding=\"UTF-8\"?><r/>",
       {{1, "Deklaracja XML nie podaje wersji."}, {1, "Brak wymaganego odstępu."}}},
      {"standalone neither yes nor no",
       "<?xml version=\"1.0\" standalone=\"moze\"?><r/>",
       {{1, "Atrybut standalone deklaracji XML przyjmuje tylko wartości „yes\" i „no\"."},
        {1, "Tekst w cudzysłowie lub apostrofach nie jest zamknięty."},
        {1, "Deklaracja XML nie kończy się znakami „?>\"."}}},
      {"end tag without '>'",
       "<r></a",
       {{1, "Oczekiwano znaku „>\"."},
        {1, "Znacznik końcowy „a\" nie pasuje do znacznika początkowego „r\" z linii 1."}}},
  };
  for (const Case& c : cases) {
    // The cases share the same assertions, so without this trace a failure would not tell which
    // document it belongs to.
    SCOPED_TRACE(c.what);
    // Options of 0 ask for the strict parse. The lists must be equal in full, so a follow-up
    // problem that appears or vanishes fails the case too.
    EXPECT_EQ(said(c.doc, 0), c.want);
    // Recovery goes on past the errors that stop the strict parse, and may find more.
    std::vector<Said> recovered = said(c.doc, XML_PARSE_HUGE | XML_PARSE_RECOVER);
    // Only a longer list is cut: with one problem wanted and three recovered, the first is kept. A
    // shorter list stays short and fails below, so recovery may add problems at the end but may
    // not lose or reorder those of the strict parse.
    if (recovered.size() > c.want.size()) recovered.resize(c.want.size());
    EXPECT_EQ(recovered, c.want);
  }
  // The loop has already compared the first problem of this document under recovery and cut off
  // the rest. The last one, which says that the parser gave up on the content, is therefore
  // checked on its own.
  EXPECT_EQ(said(std::string("<r>x\0y</r>", 10), XML_PARSE_HUGE | XML_PARSE_RECOVER).back(),
            (Said{1, "Treść elementu zawiera błąd, którego parser nie potrafił ominąć."}));
  // Only the strict parse limits the depth.
  EXPECT_EQ(said(nested, 0), (std::vector<Said>{{1, "Elementy są zagnieżdżone zbyt głęboko (ponad 256 poziomów)."}}));
}

// Builds an error that carries nothing but its domain, code, level and message. Every name or line
// in the resulting text must then have been read out of the message, as there is no other place it
// could come from.
xmlError error_of(int domain, int code, const char* message) {
  // The empty braces zero the whole structure, so str1, str2 and line are null or 0 and not
  // leftovers of the stack. The cases below depend on those fields being absent.
  xmlError e{};
  e.domain = domain;
  e.code = code;
  e.level = XML_ERR_FATAL;
  // libxml2 declares the field as a plain char pointer, hence the cast. The error only borrows the
  // text, which is a string literal here, so it must not be written through or handed to
  // xmlResetError, which would free it.
  e.message = const_cast<char*>(message);
  return e;
}

// Without the fields, the names and lines come from the message; a rare kind without its own text, or a
// message of an unknown shape, gets the general text with the code.
TEST(XmlSyntaxMessage, NamesComeFromTheMessageWhenTheFieldsAreMissingAndOtherKindsGetTheCode) {
  struct Case {
    // Both are needed to choose a text, since libxml2 spreads its codes over several domains; the
    // rows use the parser, namespace and I/O domains.
    int domain, code;
    // In libxml2's own English wording, mostly with its closing line end, which must not reach the
    // Polish text. It may be null, and then only the code is left to show.
    const char* message;
    const char* want;
  };
  // The wording counts as well as the code. XML_ERR_NO_MEMORY with "xmlSAX2Characters overflow
  // prevented" is a text over the limit, but with "Memory allocation failed" it is a real lack of
  // memory. In the same way XML_ERR_TAG_NAME_MISMATCH gives both names and the line when its
  // message has the known shape, and falls back to "(kod 76)" when the message reads differently
  // or is null.
  const Case cases[] = {
      {XML_FROM_PARSER, XML_ERR_TAG_NAME_MISMATCH, "Opening and ending tag mismatch: a line 3 and b\n",
       "Znacznik końcowy „b\" nie pasuje do znacznika początkowego „a\" z linii 3."},
      {XML_FROM_PARSER, XML_ERR_TAG_NOT_FINISHED, "Premature end of data in tag x line 2\n",
       "Dane kończą się przed zamknięciem elementu „x\" z linii 2."},
      {XML_FROM_PARSER, XML_ERR_TAG_NOT_FINISHED, "Premature end of data in tag x\n",
       "Dane kończą się przed zamknięciem elementu „x\"."},
      {XML_FROM_PARSER, XML_ERR_GT_REQUIRED, "Couldn't find end of Start Tag x line 7\n",
       "Nie znaleziono końca znacznika początkowego elementu „x\" z linii 7."},
      {XML_FROM_PARSER, XML_ERR_ATTRIBUTE_WITHOUT_VALUE, "Specification mandates value for attribute x\n",
       "Atrybut „x\" nie ma wartości."},
      {XML_FROM_PARSER, XML_ERR_ATTRIBUTE_REDEFINED, "Attribute x redefined\n",
       "Atrybut „x\" występuje w znaczniku więcej niż raz."},
      {XML_FROM_PARSER, XML_ERR_UNDECLARED_ENTITY, "Entity 'e' not defined\n", "Encja „e\" nie jest zdefiniowana."},
      {XML_FROM_PARSER, XML_ERR_UNSUPPORTED_ENCODING, "Unsupported encoding x-y\n",
       "Dokument deklaruje nieobsługiwane kodowanie „x-y\"."},
      {XML_FROM_NAMESPACE, XML_NS_ERR_UNDEFINED_NAMESPACE, "Namespace prefix p on e is not defined\n",
       "Prefiks przestrzeni nazw „p\" elementu „e\" nie jest zadeklarowany."},
      {XML_FROM_NAMESPACE, XML_NS_ERR_UNDEFINED_NAMESPACE, "Namespace prefix p for a on e is not defined\n",
       "Prefiks przestrzeni nazw „p\" atrybutu „a\" elementu „e\" nie jest zadeklarowany."},
      {XML_FROM_PARSER, XML_ERR_TAG_NAME_MISMATCH, "Some other wording\n", "Błąd składni XML (kod 76)."},
      // The parser's limits, some under codes of other faults; without the parser, the part that is too
      // long is not known.
      {XML_FROM_PARSER, XML_ERR_INTERNAL_ERROR, "internal error: Huge input lookup\n",
       "Fragment dokumentu (znacznik, komentarz lub sekcja CDATA) jest zbyt długi (ponad 10000000 bajtów)."},
      {XML_FROM_PARSER, XML_ERR_ATTRIBUTE_NOT_FINISHED, "AttValue length too long\n",
       "Wartość atrybutu jest zbyt długa (ponad 10000000 bajtów)."},
      {XML_FROM_PARSER, XML_ERR_COMMENT_NOT_FINISHED, "Comment too big found",
       "Komentarz jest zbyt długi (ponad 10000000 bajtów)."},
      {XML_FROM_PARSER, XML_ERR_CDATA_NOT_FINISHED, "CData section too big found\n",
       "Sekcja CDATA jest zbyt długa (ponad 10000000 bajtów)."},
      {XML_FROM_PARSER, XML_ERR_PI_NOT_FINISHED, "PI p too big found",
       "Instrukcja przetwarzania jest zbyt długa (ponad 10000000 bajtów)."},
      {XML_FROM_PARSER, XML_ERR_NO_MEMORY, "xmlSAX2Characters overflow prevented",
       "Tekst elementu jest zbyt długi (ponad 10000000 bajtów)."},
      {XML_FROM_PARSER, XML_ERR_NO_MEMORY, "Memory allocation failed : growing buffer\n",
       "Za mało pamięci, aby dokończyć operację."},
      {XML_FROM_PARSER, XML_ERR_UNKNOWN_VERSION, "Unsupported version '2.0'\n",
       "Deklaracja XML podaje nieobsługiwaną wersję XML „2.0\" (obsługiwana jest wersja 1.0)."},
      {XML_FROM_PARSER, XML_ERR_ENTITY_LOOP, "Detected an entity reference loop\n", "Błąd składni XML (kod 89)."},
      {XML_FROM_IO, XML_IO_ENCODER, "encoder error\n", "Błąd składni XML (kod 1544)."},
      {XML_FROM_PARSER, XML_ERR_TAG_NAME_MISMATCH, nullptr, "Błąd składni XML (kod 76)."},
  };
  for (const Case& c : cases) {
    // One row has no message at all, and this gives it a readable name in the trace.
    SCOPED_TRACE(c.message ? c.message : "(none)");
    EXPECT_EQ(xml_syntax_message(error_of(c.domain, c.code, c.message)), c.want);
  }
}

// The part of the document that the parser held longer than it reads at once, from the bytes where it
// stands: the attribute whose value is not closed is named with its element.
TEST(TooLongMessage, NamesThePartThatStartsWhereTheParserStands) {
  struct Case {
    const char* what;
    // The input from the start of the part on, not the whole document. An empty string stands for
    // a parser that cannot say where it is, and gives the general text.
    std::string pending;
    std::string want;  // before " (ponad 10000000 bajtów)."
  };
  // 300 bytes are more than the message is willing to quote. As an attribute name it is left out
  // while the short element name "a" is still given, and as an element name it leaves the message
  // with no name at all.
  const std::string long_name(300, 'n');
  // The rows show how the culprit is picked. In <a b="1" c="xxx the value of b is closed and
  // short, so c is named. A value that is closed but has 10000001 bytes, one more than the limit,
  // is named as well. When no value is open or too long, as in <a b="1" followed by blanks, the
  // start tag as a whole is blamed. Blanks before "<!--" do not turn a comment into a text.
  const Case cases[] = {
      {"an attribute value", "<a b=\"1\" c=\"xxx", "Wartość atrybutu „c\" elementu „a\" jest zbyt długa"},
      {"in apostrophes, blanks around '='", "<p:a\n  xmlns:p = 'xxx",
       "Wartość atrybutu „xmlns:p\" elementu „p:a\" jest zbyt długa"},
      {"a value closed beyond the limit", "<a b=\"" + std::string(10000001, 'x') + "\"/>",
       "Wartość atrybutu „b\" elementu „a\" jest zbyt długa"},
      {"a name too long to show", "<a " + long_name + "=\"xxx", "Wartość atrybutu elementu „a\" jest zbyt długa"},
      {"blanks between short attributes", "<a b=\"1\"      ", "Znacznik początkowy elementu „a\" jest zbyt długi"},
      {"an element name", "<" + long_name, "Znacznik początkowy jest zbyt długi"},
      {"an end tag", "</" + long_name, "Znacznik końcowy jest zbyt długi"},
      {"a comment", "\n <!-- x", "Komentarz jest zbyt długi"},
      {"a CDATA section", "<![CDATA[x", "Sekcja CDATA jest zbyt długa"},
      {"a processing instruction", "<?pi x", "Instrukcja przetwarzania jest zbyt długa"},
      {"a declaration", "<!DOCTYPE r [", "Deklaracja typu dokumentu (DOCTYPE) jest zbyt długa"},
      {"a text", "xxx", "Tekst elementu jest zbyt długi"},
      {"not known", "", "Fragment dokumentu (znacznik, komentarz lub sekcja CDATA) jest zbyt długi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table leaves out the common ending, so the limit in the message stands in a single place
    // for all its rows.
    EXPECT_EQ(too_long_message(c.pending), c.want + " (ponad 10000000 bajtów).");
  }
}

// Parts of 12 MiB: the strict parse stops at them with the words of the part, at its line.
TEST(XmlSyntaxMessage, APartLongerThanTheParserReadsAtOnceIsNamed) {
  // 12 << 20 is 12 582 912 bytes, clearly above the limit of 10 000 000. The letter x is allowed
  // in names, values, comments, CDATA and processing instructions alike, so one run serves each
  // case, and it has no line ends that could shift the expected lines.
  const std::string x(12 << 20, 'x');
  struct Case {
    const char* what;
    std::string doc;
    // A single problem and not a list, because only the first one reported is compared.
    Said want;
  };
  const std::string over = " (ponad 10000000 bajtów).";
  const Case cases[] = {
      {"an attribute value",
       "<r>\n<a b=\"1\" opis=\"" + x + "\"/></r>",
       {2, "Wartość atrybutu „opis\" elementu „a\" jest zbyt długa" + over}},
      {"a comment", "<r>\n\n<!--" + x + "--></r>", {3, "Komentarz jest zbyt długi" + over}},
      {"a CDATA section", "<r><![CDATA[" + x + "]]></r>", {1, "Sekcja CDATA jest zbyt długa" + over}},
      {"a processing instruction", "<r><?pi " + x + "?></r>", {1, "Instrukcja przetwarzania jest zbyt długa" + over}},
      {"an element name", "<r><" + x + "/></r>", {1, "Znacznik początkowy jest zbyt długi" + over}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Said> all = said(c.doc, 0);
    // Has to be an ASSERT, since front() on an empty vector is undefined. It ends the whole test,
    // not just this case.
    ASSERT_FALSE(all.empty());
    // What the parser reports after the limit is left open; the first problem is the one that must
    // name the part.
    EXPECT_EQ(all.front(), c.want);
  }
}

// The counterpart of the cases without fields: the message is empty here, so the name can come
// only from str1.
TEST(XmlSyntaxMessage, NamesThatAreNotUtf8ShowTheirBytesAsEscapes) {
  xmlError e = error_of(XML_FROM_PARSER, XML_ERR_ATTRIBUTE_WITHOUT_VALUE, "");
  // 0xFF cannot occur in UTF-8. The message has to be valid text itself, so that byte is wanted as
  // the four characters \xff, while the "d" before it stays as it is.
  e.str1 = const_cast<char*>("d\xff");
  EXPECT_EQ(xml_syntax_message(e), "Atrybut „d\\xff\" nie ma wartości.");
}

}  // namespace
}  // namespace terravid
