/*
 * Pins the Polish text that libxml2 schema errors are turned into, by two routes. One runs
 * validate_xsd on fixture or freshly written files and compares polish_text() of the issues it
 * returns, which covers the real messages of the library. The other fills an xmlError by hand and
 * passes it straight to schema_validity_message or schema_load_message, to reach shapes that the
 * files do not produce. Errors in a document and errors in the schema itself are worded
 * separately, and both fall back to a general text with the numeric code when the details cannot
 * be read.
 */
#include "validate_gml/schema_messages.hpp"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_files.hpp"
#include "validate_gml/xsd.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(TERRAVID_TEST_DATA) / "xsd";

// Every error of the fixture, one element a line, in the Polish wording with the names and values kept.
TEST(SchemaValidityMessage, EveryMappedErrorOfAFileIsWordedInPolish) {
  const XsdResult r = validate_xsd(kData / "komunikaty.gml", kData / "komunikaty.xsd");
  EXPECT_FALSE(r.valid);
  // libxml2 writes a qualified name as the namespace in braces followed by the local name, and the
  // Polish text keeps that form.
  const std::string ns = "{urn:terravid:test}";
  // Builds the opening that errors of an element share. Errors tied to an attribute put its name
  // before the colon, so those rows spell the opening out.
  const auto el = [&](const std::string& name) { return "Element „" + ns + name + "\": "; };
  struct Case {
    const char* what;
    long line;
    std::string want;
  };
  const Case cases[] = {
      {"unexpected, one expected", 3,
       el("b") + "element jest w tym miejscu niedozwolony. Oczekiwano: ( " + ns + "a )."},
      {"missing child", 4, el("kolejnosc") + "brak wymaganych elementów podrzędnych. Oczekiwano: ( " + ns + "b )."},
      {"unexpected, one of several expected", 5,
       el("e") + "element jest w tym miejscu niedozwolony. Oczekiwano jednego z: ( " + ns + "c, " + ns + "d )."},
      {"text in element-only content", 6,
       el("kolejnosc") +
           "tekst (inny niż białe znaki) jest niedozwolony, bo element zawiera tylko elementy podrzędne."},
      {"required attribute missing", 7, el("atrybuty") + "brak wymaganego atrybutu „wymagany\"."},
      {"attribute not allowed", 8,
       "Element „" + ns + "atrybuty\", atrybut „obcy\": atrybut „obcy\" jest niedozwolony."},
      {"attribute value of a type", 9,
       "Element „" + ns +
           "atrybuty\", atrybut „liczba\": wartość „jeden\" nie jest poprawną wartością typu „xs:int\"."},
      {"element value of a type", 10, el("liczba") + "wartość „jeden\" nie jest poprawną wartością typu „xs:int\"."},
      {"date", 11, el("data") + "wartość „wczoraj\" nie jest poprawną wartością typu „xs:date\"."},
      {"list item", 12, el("lista") + "wartość „dwa\" nie jest poprawną wartością typu „xs:int\"."},
      {"local list type", 12, el("lista") + "wartość „1 dwa\" nie jest poprawną wartością typu lokalnego (listy)."},
      {"pattern", 13, el("wzorzec") + "wartość „12a\" nie pasuje do wzorca „[0-9]{3}\"."},
      {"enumeration", 14, el("wybor") + "wartość „moze\" nie należy do zbioru dozwolonych wartości {'tak', 'nie'}."},
      {"length", 15, el("dlugosc") + "długość wartości wynosi 3, a wymagana długość to 2."},
      {"minLength", 16, el("najkrotszy") + "długość wartości wynosi 1, mniej niż najmniejsza dozwolona (2)."},
      {"maxLength", 17, el("najdluzszy") + "długość wartości wynosi 3, więcej niż największa dozwolona (2)."},
      {"minInclusive", 18, el("od") + "wartość „0\" jest mniejsza od najmniejszej dozwolonej („1\")."},
      {"maxInclusive", 19, el("do") + "wartość „10\" jest większa od największej dozwolonej („9\")."},
      {"minExclusive", 20, el("ponad") + "wartość „1\" musi być większa od „1\"."},
      {"maxExclusive", 21, el("ponizej") + "wartość „9\" musi być mniejsza od „9\"."},
      {"totalDigits", 22, el("cyfry") + "wartość „1234\" ma więcej cyfr, niż dozwolono („3\")."},
      {"fractionDigits", 23, el("ulamek") + "wartość „1.25\" ma więcej cyfr po przecinku, niż dozwolono („1\")."},
      {"text in empty content", 24, el("pusty") + "tekst jest niedozwolony, bo typ elementu jest pusty."},
      {"element in empty content", 25, el("pusty") + "elementy podrzędne są niedozwolone, bo typ elementu jest pusty."},
      {"fixed value", 26, el("staly") + "wartość „B\" różni się od wartości ustalonej w schemacie („A\")."},
      {"attribute of a simple type", 27, "Element „" + ns + "prosty\", atrybut „a\": atrybut „a\" jest niedozwolony."},
      {"element in a simple type", 28,
       el("prosty") + "elementy podrzędne są niedozwolone, bo typ elementu jest prosty."},
      {"content of a nilled element", 29,
       el("zerowy") + "element oznaczony jako pusty (xsi:nil) nie może mieć treści."},
      {"nil where not nillable", 30,
       el("niezerowy") + "element nie może być oznaczony jako pusty (xsi:nil), bo schemat na to nie pozwala."},
      {"unknown xsi:type", 31,
       "Element „" + ns + "typowany\", atrybut „{http://www.w3.org/2001/XMLSchema-instance}type\": typ „" + ns +
           "Brak\" podany w xsi:type nie jest zdefiniowany w schemacie."},
      {"undeclared element in a strict wildcard", 32,
       el("obcy") + "schemat nie deklaruje tego elementu, a w tym miejscu dopuszcza tylko elementy, które deklaruje."},
      {"fixed attribute value", 33,
       "Element „" + ns + "atrstaly\", atrybut „a\": wartość „B\" różni się od wartości ustalonej w schemacie („A\")."},
      {"key value twice", 34, el("k") + "wartość ['1'] klucza „" + ns + "klucz\" powtarza się."},
      {"reference to no key", 34,
       el("ref") + "odwołanie „" + ns + "odnosnik\" wskazuje wartość ['2'], której nie ma w kluczu."},
      {"unexpected, nothing expected", 35, el("nieznany") + "element jest w tym miejscu niedozwolony."},
  };
  // Must stop the test on a mismatch, because the loop below indexes cases by the position of the
  // issue and would run past its end if there were more issues than rows.
  ASSERT_EQ(r.issues.size(), std::size(cases));
  for (std::size_t i = 0; i < r.issues.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(r.issues[i].line, cases[i].line);
    EXPECT_EQ(r.issues[i].polish_text(), cases[i].want);
  }
}

TEST(SchemaValidityMessage, AWrongRootNamesTheElement) {
  struct Case {
    const char* what;
    std::string doc, want;
  };
  // "obcy" has no namespace, so its name is printed without braces and matches no global
  // declaration. The second root is declared in the schema's namespace but is abstract, so it may
  // not stand in a document itself.
  const Case cases[] = {
      {"undeclared", "<obcy/>\n", "Element „obcy\": brak globalnej deklaracji elementu głównego w schemacie."},
      {"abstract", "<abstrakcyjny xmlns=\"urn:terravid:test\">x</abstrakcyjny>\n",
       "Element „{urn:terravid:test}abstrakcyjny\": deklaracja elementu jest abstrakcyjna: w dokumencie może stać "
       "tylko element, który ją zastępuje."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const XsdResult r = validate_xsd(write_temp("korzen.gml", c.doc), kData / "komunikaty.xsd");
    // A root that cannot be matched gives exactly one issue; the check also guards the access to
    // issues[0] below.
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_EQ(r.issues[0].polish_text(), c.want);
  }
}

// Errors of unexpected shapes: the general Polish text, never the library's English.
TEST(SchemaValidityMessage, OtherErrorsGetTheGeneralTextWithTheElementWhenNamed) {
  struct Case {
    const char* what;
    int code;
    const char* message;
    const char* str1;
    std::string want;
  };
  // A mapped code alone is not enough for the specific wording. Code 1824 with an unfamiliar
  // message falls back, and so does 1839 when str1 is null, although the value 'v' can be read in
  // the message. The element name is still used wherever the message starts with one; without it
  // the sentence begins with a capital letter. In the last row the single byte 0xff must come out
  // as the four characters \xff, so that the result stays valid UTF-8.
  const Case cases[] = {
      {"unknown code", 1999, "Element 'x': Something else.\n", nullptr,
       "Element „x\": błąd zgodności ze schematem (kod 1999)."},
      {"no element named", 1877, "Internal error: xmlSchemaValidateElem.\n", nullptr,
       "Błąd zgodności ze schematem (kod 1877)."},
      {"no message", 1999, nullptr, nullptr, "Błąd zgodności ze schematem (kod 1999)."},
      {"mapped code, other wording", XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1, "Element 'x': 'v' is odd.\n", "v",
       "Element „x\": błąd zgodności ze schematem (kod 1824)."},
      {"mapped code, no value given", XML_SCHEMAV_CVC_PATTERN_VALID,
       "Element 'x': [facet 'pattern'] The value 'v' is not accepted by the pattern 'p'.\n", nullptr,
       "Element „x\": błąd zgodności ze schematem (kod 1839)."},
      {"bytes that are not UTF-8", XML_SCHEMAV_CVC_COMPLEX_TYPE_4,
       "Element 'x': The attribute '\xff' is required but missing.\n", "\xff",
       "Element „x\": brak wymaganego atrybutu „\\xff\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zeroed first, so every field a case does not set is null or 0, as in an error for which the
    // library gave no details.
    xmlError e{};
    e.code = c.code;
    // The fields of xmlError are plain char*, while the cases hold string literals, which must not
    // be written to. The cast is only good as long as the called function just reads them.
    e.message = const_cast<char*>(c.message);
    e.str1 = const_cast<char*>(c.str1);
    EXPECT_EQ(schema_validity_message(e), c.want);
  }
}

// A schema that does not compile is named with the line and what libxml2 found, in words.
TEST(SchemaLoadMessage, NamesTheSchemaTheLineAndTheFaultInWords) {
  const std::string head =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\" "
      "xmlns=\"urn:t\">\n";
  struct Case {
    const char* what;
    std::string text;
    std::string want;  // after the schema's name
  };
  // Each schema has one fault, and the wanted text starts right after the quoted schema path. The
  // missing include is expected under temp_dir() because a relative schemaLocation is resolved
  // against the folder of the schema that holds it, and write_temp puts that schema there.
  const Case cases[] = {
      {"unknown type", head + "<xs:element name=\"r\" type=\"Nieznany\"/></xs:schema>",
       " (linia 2): nie znaleziono definicji typu „{urn:t}Nieznany\"."},
      {"unknown element",
       head + "<xs:complexType name=\"T\"><xs:sequence><xs:element ref=\"brak\"/></xs:sequence>"
              "</xs:complexType></xs:schema>",
       " (linia 2): nie znaleziono deklaracji elementu „{urn:t}brak\"."},
      {"attribute not allowed", head + "\n<xs:element name=\"r\" obcy=\"1\"/></xs:schema>",
       " (linia 3): atrybut „obcy\" elementu „xs:element\" jest niedozwolony."},
      {"attribute missing", head + "<xs:element type=\"xs:string\"/></xs:schema>",
       " (linia 2): brak wymaganego atrybutu „name\" elementu „xs:element\"."},
      {"element not allowed", head + "<xs:element name=\"r\"><xs:obcy/></xs:element></xs:schema>",
       " (linia 2): treść elementu „xs:element\" jest niepoprawna. Oczekiwano: (annotation?, ((simpleType | "
       "complexType)?, (unique | key | keyref)*))."},
      {"prefix not declared", head + "<xs:element name=\"r\" type=\"q:T\"/></xs:schema>",
       " (linia 2): wartość atrybutu „type\" elementu „xs:element\" jest niepoprawna."},
      {"declared twice", head + "<xs:element name=\"r\"/><xs:element name=\"r\"/></xs:schema>",
       " (linia 2): deklaracja elementu „{urn:t}r\" występuje w schemacie więcej niż raz."},
      {"bad pattern",
       head + "<xs:simpleType name=\"T\"><xs:restriction base=\"xs:string\"><xs:pattern value=\"[a\"/>"
              "</xs:restriction></xs:simpleType></xs:schema>",
       " (linia 2): wzorzec „[a\" nie jest poprawnym wyrażeniem regularnym."},
      {"included document missing", head + "<xs:include schemaLocation=\"brak.xsd\"/></xs:schema>",
       " (linia 2): nie udało się wczytać dołączanego dokumentu „" + (temp_dir() / "brak.xsd").string() + "\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path xsd = write_temp("niepoprawny.xsd", c.text);
    // The document never matters here: the schema fails to load first, so the outcome is a single
    // issue with the loading error, led by "Nie udało się wczytać XSD: ".
    const XsdResult r = validate_xsd(kData / "poprawny.xml", xsd);
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_EQ(r.issues[0].polish_text(), "Nie udało się wczytać XSD: Schemat „" + xsd.string() + "\"" + c.want);
  }
  // Here the file is read but is not a schema at all, so the text speaks of a "Dokument" instead
  // of a "Schemat" and gives no line.
  const XsdResult not_schema = validate_xsd(kData / "poprawny.xml", kData / "nie_schemat.xsd");
  ASSERT_EQ(not_schema.issues.size(), 1u);
  EXPECT_EQ(
      not_schema.issues[0].polish_text(),
      "Nie udało się wczytać XSD: Dokument „" + (kData / "nie_schemat.xsd").string() + "\" nie jest schematem XML.");
}

// Errors of the schema compiler that name no file are said of the schema the user gave, named as given;
// a rare kind, or a message of another shape, gets the general text with the code.
TEST(SchemaLoadMessage, FallsBackToTheGivenSchemaAndNeverGivesTheEnglishText) {
  struct Case {
    const char* what;
    int code;
    int line;
    const char* message;
    const char* str1;
    std::string want;
  };
  // A line of 0 means that none is known and leaves out the "(linia n)" part. Names are taken from
  // the message where str1 is null, as with 'T' in the first row or 'b.xsd' and both namespaces in
  // the third. An XML_SCHEMAP_SRC_INCLUDE error is worded in full only if its message has the
  // known shape; otherwise it ends as code 3050, with the line kept.
  const Case cases[] = {
      {"a reference without a file", XML_SCHEMAP_SRC_RESOLVE, 0,
       "element decl. 'r': The QName value 'T' does not resolve to a(n) type definition.\n", nullptr,
       "Schemat „schemat.xsd\": nie znaleziono definicji typu „T\"."},
      {"a namespace not imported", XML_SCHEMAP_SRC_RESOLVE, 3,
       "Element '{http://www.w3.org/2001/XMLSchema}element', attribute 'type': References from this schema to "
       "components in no namespace are not allowed, since not indicated by an import statement.\n",
       nullptr,
       "Schemat „schemat.xsd\" (linia 3): odwołuje się do przestrzeni nazw, której nie importuje (brak xs:import)."},
      {"an included schema of another namespace", XML_SCHEMAP_SRC_INCLUDE, 2,
       "Element '{http://www.w3.org/2001/XMLSchema}include': The target namespace 'urn:b' of the included/redefined "
       "schema 'b.xsd' differs from 'urn:a' of the including/redefining schema.\n",
       nullptr,
       "Schemat „schemat.xsd\" (linia 2): dołączany schemat „b.xsd\" ma przestrzeń nazw „urn:b\", a schemat, "
       "który go dołącza, „urn:a\"."},
      {"the user's own document by its address", XML_SCHEMAP_NOT_SCHEMA, 0,
       "The XML document 'file:///x/schemat.xsd' is not a schema document.\n", "file:///x/schemat.xsd",
       "Dokument „schemat.xsd\" nie jest schematem XML."},
      {"an included document", XML_SCHEMAP_NOT_SCHEMA, 0, "The XML document 'b.xml' is not a schema document.\n",
       "b.xml", "Dokument „b.xml\" nie jest schematem XML."},
      {"an include of another shape", XML_SCHEMAP_SRC_INCLUDE, 4, "Something else.\n", nullptr,
       "Schemat „schemat.xsd\" (linia 4) jest niepoprawny (kod 3050)."},
      {"a rare kind", XML_SCHEMAP_COS_ST_RESTRICTS_1_1, 0, "Something else.\n", nullptr,
       "Schemat „schemat.xsd\" jest niepoprawny (kod " + std::to_string(XML_SCHEMAP_COS_ST_RESTRICTS_1_1) + ")."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xmlError e{};
    // Marks the error as coming from the schema parser, not from validation of a document. The
    // file field stays null, which is what makes the text name the schema the user gave.
    e.domain = XML_FROM_SCHEMASP;
    e.code = c.code;
    e.line = c.line;
    e.message = const_cast<char*>(c.message);
    e.str1 = const_cast<char*>(c.str1);
    EXPECT_EQ(schema_load_message(e, "schemat.xsd", "file:///x/schemat.xsd"), c.want);
  }
}

}  // namespace
}  // namespace terravid
