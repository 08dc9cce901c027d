/*
 * Checks the audit that counts filled fields which the reader does not use. audit_of loads a
 * document as a whole tree and audits it from the root, and the cases compare the resulting
 * records of field name, object type and count. Another test holds that result against the audit
 * that parse_memory gathers while streaming. The last one checks the warning texts made from the
 * records and their place among the register's warnings.
 */
#include "terravid/register/audit.hpp"

#include <gtest/gtest.h>

#include "terravid/register/reader.hpp"
#include "tests/terravid/register/gml_fixture.hpp"

namespace terravid {
namespace {

using testing::field;
using testing::gml;
using testing::object;

std::vector<AuditRecord> audit_of(const std::string& doc) {
  // The document is held in a local because its tree must stay alive while the audit walks it.
  XmlDoc d = load_root_memory(doc);
  return audyt_szczegoly(d.root());
}

// Parcels made here share key 1, and the audit still counts each of them: three with nrRejestru
// give a count of 3.
std::string parcel(std::string_view fields) { return object("EGB_DzialkaEwidencyjna", 1, fields); }

TEST(FieldAudit, CountsFilledFieldsTheReaderNeitherReadsNorSkips) {
  struct Case {
    std::string name;
    std::string body;
    std::vector<AuditRecord> want;
  };
  // Filled fields that must leave no record, because the reader reads them or because the audit
  // passes over them on purpose.
  const std::string known = field("idDzialki", "1") + field("numerKW", "K") + field("rodzajGruntu", "x") +
                            field("startObiekt", "2020") + field("czyZmiana", "1") + field("koniecWersjiObiektu", "x") +
                            field("punktGranicyDzialki", "p");
  // In the case "most frequent first", gmina is filled in objects 2 to 6 of three address types.
  // The count is 5 under EGB_AdresPodmiotu, the type in which it was met first. It goes ahead of
  // nrRejestru with 3, although that field was counted earlier, and kraj gives no record.
  const Case cases[] = {
      {"no audited object", object("EGB_Budynek", 1, field("cokolwiek", "x")), {}},
      {"known, skipped and technical fields", parcel(known) + parcel(known), {}},
      {"most frequent first",
       parcel(field("nrRejestru", "1")) + parcel(field("nrRejestru", "2")) + parcel(field("nrRejestru", "3")) +
           object("EGB_AdresPodmiotu", 2, field("gmina", "a") + field("kraj", "Polska")) +
           object("EGB_AdresZameldowania", 3, field("gmina", "b")) +
           object("EGB_AdresStalegoPobytu", 4, field("gmina", "c")) +
           object("EGB_AdresPodmiotu", 5, field("gmina", "d")) + object("EGB_AdresPodmiotu", 6, field("gmina", "e")),
       {{"gmina", "EGB_AdresPodmiotu", 5}, {"nrRejestru", "EGB_DzialkaEwidencyjna", 3}}},
      {"equal counts keep the order of first counting",
       parcel(field("b", "1") + field("a", "1")) + object("EGB_AdresNieruchomosci", 2, field("c", "1")),
       {{"b", "EGB_DzialkaEwidencyjna", 1}, {"a", "EGB_DzialkaEwidencyjna", 1}, {"c", "EGB_AdresNieruchomosci", 1}}},
      {"blank text or only child elements are no content",
       parcel(field("wolne", " \n\t ") + "<egb:zlozone><egb:w>1</egb:w></egb:zlozone>" + field("pusty", "")),
       {}},
      {"one name in two types merges under the first type",
       parcel(field("uwagi", "1")) + object("EGB_AdresNieruchomosci", 2, field("uwagi", "2")),
       {{"uwagi", "EGB_DzialkaEwidencyjna", 2}}},
      {"a repeated child counts each time",
       parcel(field("x", "1") + field("x", "2")),
       {{"x", "EGB_DzialkaEwidencyjna", 2}}},
      {"names keep the file's case",
       "<egb:EGB_DZIALKAEWIDENCYJNA>" + field("Uwagi", "1") + field("uwagi", "2") + field("IDDZIALKI", "3") +
           "</egb:EGB_DZIALKAEWIDENCYJNA>",
       {{"Uwagi", "EGB_DZIALKAEWIDENCYJNA", 1}, {"uwagi", "EGB_DZIALKAEWIDENCYJNA", 1}}},
      {"comments directly inside count under the empty name",
       parcel("<!-- treść --><!--   --><?pi dane?><egb:geometria><!-- głębiej --></egb:geometria>"),
       {{"", "EGB_DzialkaEwidencyjna", 2}}},
      {"only direct children", parcel("<egb:geometria>" + field("obce", "1") + "</egb:geometria>"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole vectors are compared, so the order of the records is checked as well as their
    // contents.
    EXPECT_EQ(audit_of(gml(c.body)), c.want);
  }
}

TEST(FieldAudit, TheStreamingReaderAuditsTheSameNodesAsTheWholeTree) {
  // One address object stands inside a parcel and another inside an element of a foreign
  // namespace, so the streaming reader has to find nested objects without counting their fields
  // twice.
  const std::string doc = gml(
      parcel(field("a", "1") + "<!--k-->" + object("EGB_AdresNieruchomosci", 2, field("a", "2") + field("b", "3"))) +
      "<gml:featureMember><x:obce xmlns:x=\"urn:x\">" +
      object("EGB_AdresPodmiotu", 3, field("b", "4") + field("c", "5")) + "</x:obce></gml:featureMember>" +
      parcel(field("c", "6") + field("c", "7")));
  std::vector<AuditRecord> tree = audit_of(doc);
  EXPECT_EQ(parse_memory(doc).meta.audyt, tree);
  // The field c is filled once in the address and twice in the last parcel, which makes 3. The
  // fields a and b both reach 2 and keep the order in which they were first counted.
  EXPECT_EQ(tree, (std::vector<AuditRecord>{{"c", "EGB_AdresPodmiotu", 3},
                                            {"a", "EGB_DzialkaEwidencyjna", 2},
                                            {"b", "EGB_AdresNieruchomosci", 2},
                                            {"", "EGB_DzialkaEwidencyjna", 1}}));
}

TEST(FieldAudit, OneWarningTextPerRecordAfterTheLinkWarnings) {
  EXPECT_TRUE(_audyt_pokrycia({}).empty());
  auto texts = _audyt_pokrycia({{"gmina", "EGB_AdresPodmiotu", 12}, {"x", "EGB_DzialkaEwidencyjna", 1}});
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0],
            "Pole „gmina” (EGB_AdresPodmiotu) ma wypełnioną treść w 12 obiektach, a parser go nie czyta — te dane NIE "
            "trafią do wykazu. Możliwe, że ten ośrodek trzyma w nim informacje, których szukamy gdzie indziej.");
  // rfind with position 0 can match only at the start, so a result of 0 means that the text begins
  // with this prefix.
  EXPECT_EQ(texts[1].rfind("Pole „x” (EGB_DzialkaEwidencyjna) ma wypełnioną treść w 1 obiektach", 0), 0u);

  Register r = parse_memory(gml(parcel(field("nrRejestru", "1"))));
  ASSERT_EQ(r.meta.warnings.size(), 3u);  // no shares, parcel without unit, then the audit
  EXPECT_EQ(r.meta.warnings[2].rfind("Pole „nrRejestru” (EGB_DzialkaEwidencyjna)", 0), 0u);
}

}  // namespace
}  // namespace terravid
