/*
 * Checks validate_lite, which reads one GML file and returns three lists of Polish sentences:
 * errors, warnings and info. Each test takes a fixture from the test data folder or writes a small
 * document of its own, then compares whole lists, so an extra line, a missing line or a changed
 * order fails as much as a wrong count. The expected texts carry the counts, which makes them part
 * of the contract. Syntax errors come back as a finding in the report, while a file that cannot be
 * read ends in an exception.
 */
#include "validate_gml/structure.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terravid/base/error.hpp"
#include "tests/test_files.hpp"

namespace terravid {
namespace {

using Lines = std::vector<std::string>;
const std::string kData = std::string(TERRAVID_TEST_DATA) + "/structure/";

// Holds the opening tag alone, so each document built on it must add the closing one. It declares
// gml and egb but not xlink: a document that uses an xlink: attribute has to declare that prefix
// itself or it stops being well-formed.
constexpr const char* kHead =
    R"(<gml:FeatureCollection xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:egb="ewidencjaGruntowIBudynkow:1.0">)";

// Builds one parcel that has an area and a geometry, so that its identifier is the one thing left
// to complain about. The id goes in unescaped and must not contain markup characters.
std::string parcel_with_id(const std::string& id) {
  return std::string(kHead) + "<egb:EGB_DzialkaEwidencyjna><egb:idDzialki>" + id +
         "</egb:idDzialki><egb:poleEwidencyjne>1</egb:poleEwidencyjne><gml:pos>1 2</gml:pos>"
         "</egb:EGB_DzialkaEwidencyjna></gml:FeatureCollection>";
}

TEST(ValidateLite, ACleanFileGivesTheSummaryAlone) {
  StructuralReport r = validate_lite(kData + "clean.gml");
  EXPECT_EQ(r.errors, Lines{});
  EXPECT_EQ(r.warnings, Lines{});
  EXPECT_EQ(r.info,
            Lines{"Działek: 1; obiektów geometrycznych: 1; unikalnych identyfikatorów: 2; referencji xlink: 2."});
}

// In the fixture one parcel of four lacks its area, which is an error, while the other problems
// are warnings. The order of the warnings is checked too.
TEST(ValidateLite, CountsEachKindOfProblem) {
  StructuralReport r = validate_lite(kData + "problems.gml");
  EXPECT_EQ(r.errors, Lines{"Działki bez poleEwidencyjne: 1/4."});
  // The extra parentheses are needed because the preprocessor would take the commas between the
  // braces as separators of macro arguments.
  EXPECT_EQ(r.warnings,
            (Lines{"Referencje xlink wskazujące poza plik: 1/3 (typowe dla eksportu-podzbioru; w pełnym eksporcie "
                   "powinno być 0).",
                   "Działki z nietypowym/brakującym idDzialki: 2/4.", "Działki bez geometrii: 1/4.",
                   "Obiekty geometryczne bez atrybutu srsName: 2/4 (schemat EGiB wymaga srsName na geometrii)."}));
  EXPECT_EQ(r.info,
            Lines{"Działek: 4; obiektów geometrycznych: 4; unikalnych identyfikatorów: 2; referencji xlink: 3."});
}

// A file without parcels is no error in itself: the only complaint is about the bare gml:Point,
// which has no srsName.
TEST(ValidateLite, AFileWithoutParcelsCountsZeroParcels) {
  StructuralReport r =
      validate_lite(write_temp("bez.gml", std::string(kHead) + "<gml:Point/></gml:FeatureCollection>"));
  EXPECT_EQ(r.errors, Lines{});
  EXPECT_EQ(r.warnings,
            Lines{"Obiekty geometryczne bez atrybutu srsName: 1/1 (schemat EGiB wymaga srsName na geometrii)."});
  EXPECT_EQ(r.info,
            Lines{"Działek: 0; obiektów geometrycznych: 1; unikalnych identyfikatorów: 0; referencji xlink: 0."});
}

TEST(ValidateLite, MatchesTheParcelIdentifierPattern) {
  struct Case {
    std::string id;
    bool well_formed;
  };
  // The accepted form is six digits, an underscore, a digit, a dot, the precinct, a dot and the
  // number, with blanks around it ignored. Five or seven leading digits fail, and so does a hyphen
  // in the precinct or an empty number.
  const Case cases[] = {
      {"123456_2.0007.15/2", true},       {"123456_2.0007.AR_3.15/2", true},
      {"123456_2.0007.ar_3.15/2", true},  // the sheet part is optional, so the rest is the number
      {" \t123456_2.0007.15/2\n ", true}, {"١٢٣٤٥٦_2.ąę.1", true},  // Unicode digits and letters
      {"123456_2.0007", false},           {"123456_2.0007.", false},
      {"12345_2.0007.15", false},         {"1234567_2.0007.15", false},
      {"123456_2.00-07.15", false},       {"123456_2.0007.15\n2", false},  // the number may not run over a line break
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    StructuralReport r = validate_lite(write_temp("id.gml", parcel_with_id(c.id)));
    // A failure can also mean that a bad identifier gave no warning at all, so the message must
    // not read warnings[0] unchecked.
    EXPECT_EQ(r.warnings.empty(), c.well_formed) << (r.warnings.empty() ? "" : r.warnings[0]);
  }
}

// Links count as external only when they carry a GUID, so "#y" and the web address raise no
// warning although nothing in the file matches them. The total is 2 for three elements because the
// empty href is not counted, while the href without a prefix is.
TEST(ValidateLite, ReferencesWithoutGuidsAreNeverExternal) {
  std::string doc =
      std::string(kHead) +
      R"(<a gml:id="x" xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href="#y"/><b href="http://x.pl/"/>)"
      "<c xlink:href=\"\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"/></gml:FeatureCollection>";
  StructuralReport r = validate_lite(write_temp("refs.gml", doc));
  EXPECT_EQ(r.warnings, Lines{});
  EXPECT_EQ(r.info,
            Lines{"Działek: 0; obiektów geometrycznych: 0; unikalnych identyfikatorów: 0; referencji xlink: 2."});
}

TEST(ValidateLite, TakesTheFirstAttributeOfEachLocalNameInAnyCase) {
  // The first attribute named id decides: ID="brak" hides the GUID of gml:id, an empty gml:id the
  // GUID of id; so both links leave the file. SRSNAME counts as srsName.
  std::string doc =
      std::string(kHead) +
      R"(<o ID="brak" gml:id="PL_aaaaaaaa-0000-4000-8000-000000000001"/>)"
      R"(<p gml:id="" id="PL_bbbbbbbb-0000-4000-8000-000000000002"/>)"
      R"(<q xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href="#aaaaaaaa-0000-4000-8000-000000000001"/>)"
      R"(<q HREF="BBBBBBBB-0000-4000-8000-000000000002"/><gml:Polygon SRSNAME="EPSG:2178"/>)"
      "</gml:FeatureCollection>";
  StructuralReport r = validate_lite(write_temp("atrybuty.gml", doc));
  EXPECT_EQ(r.warnings, Lines{"Referencje xlink wskazujące poza plik: 2/2 (typowe dla eksportu-podzbioru; w pełnym "
                              "eksporcie powinno być 0)."});
  // Zero identifiers shows that neither GUID was collected, so the 2/2 above does not come from
  // comparing upper case with lower case.
  EXPECT_EQ(r.info,
            Lines{"Działek: 0; obiektów geometrycznych: 1; unikalnych identyfikatorów: 0; referencji xlink: 2."});
}

TEST(ValidateLite, ASyntaxErrorIsTheOnlyFinding) {
  struct Case {
    const char* what;
    std::filesystem::path path;
    std::string want;
  };
  const std::string kPrefix = "XML niepoprawny składniowo (linia ";
  const Case cases[] = {
      {"tag left unclosed", kData + "unclosed.gml",
       kPrefix + "6): Znacznik końcowy „r\" nie pasuje do znacznika początkowego „a\" z linii 3."},
      {"empty file", write_temp("pusty.gml", ""), kPrefix + "1): Dokument jest pusty."},
      {"cut short", write_temp("urwany.gml", "<r>\n<a>x"),
       kPrefix + "2): Dane kończą się przed zamknięciem elementu „a\"."},
      {"undeclared prefix", write_temp("prefiks.gml", "<r>\n<zzz:a/>\n</r>"),
       kPrefix + "2): Prefiks przestrzeni nazw „zzz\" elementu „a\" nie jest zadeklarowany."},
      {"beyond line 65535", write_temp("dlugi.gml", past_short_lines("<r>", "<a>x</b>\n</r>\n")),
       kPrefix + "70002): Znacznik końcowy „b\" nie pasuje do znacznika początkowego „a\" z linii 70002."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StructuralReport r = validate_lite(c.path);
    EXPECT_EQ(r.errors, Lines{c.want});
    // Counts gathered before the syntax error must not leak out: even the info summary, present in
    // the other reports, is absent.
    EXPECT_EQ(r.warnings, Lines{});
    EXPECT_EQ(r.info, Lines{});
  }
}

TEST(ValidateLite, AFileThatCannotBeReadFails) { EXPECT_THROW(validate_lite("/nonexistent/plik.gml"), Error); }

}  // namespace
}  // namespace terravid
