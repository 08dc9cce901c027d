/*
 * Checks the pure text helpers behind the report: reading labelled values from a file's opening
 * characters, deciding which fields hold personal data, and shortening or masking sample values.
 * The three groups share no state, and each is a table of inputs with the result expected for
 * them. Header parsing is exercised on decoded strings first and then once through a real file,
 * because the length limit and the handling of raw bytes belong to the reading step.
 */
#include "gml_inspector/helpers.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "terravid/base/text.hpp"

namespace gml_inspector {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Turns the map into a vector of pairs so that a comparison also checks the order of the entries,
// not just their values.
Pairs pairs(const TextMap& m) { return Pairs(m.begin(), m.end()); }

TEST(ReadHeaderComment, TakesEachKeyAfterItsColon) {
  struct Case {
    std::string head;
    Pairs want;
  };
  // The result follows a fixed key order rather than the order in the text: in the row where the
  // export time stands before the exporter, the exporter still comes first. An empty srsName is
  // passed over in favour of the next one, so the row with "", EPSG:2180 and EPSG:2177 gives
  // EPSG:2180.
  const Case kCases[] = {
      {"<!--Eksporter : X 2.0 --\n", {{"Eksporter", "X 2.0"}}},
      {"Dane: abc-->\n", {{"Dane", "abc-->"}}},  // ends with ">", no hyphen is removed
      {"Dane:\nKod licencji: 123\n", {{"Dane", "Kod licencji: 123"}, {"Kod licencji", "123"}}},
      {"Dane:   ", {{"Dane", ""}}},
      {"Dane:", {}},
      {"Dane:\n\n", {}},
      {"Dane:\n\nDane: drugie", {{"Dane", "Dane: drugie"}}},  // blanks after the colon span lines
      {"Dane i Dane: drugie", {{"Dane", "drugie"}}},          // the first place where the pattern holds
      {"MetaDane: x", {{"Dane", "x"}}},                       // also inside a longer word
      {"dane: x", {}},                                        // case matters
      {"Czas eksportu:\t2024-01-01 10:00 - -\nEksporter: E",
       {{"Eksporter", "E"}, {"Czas eksportu", "2024-01-01 10:00 -"}}},
      {"<a srsName=\"\"/><b srsName=\"EPSG:2180\"/><c srsName=\"EPSG:2177\"/>", {{"CRS (pierwszy)", "EPSG:2180"}}},
      {"<a srsName=\"EPSG:2180/>", {}},
      {"Kod licencji: L1\n<x srsName=\" a b \"/>", {{"Kod licencji", "L1"}, {"CRS (pierwszy)", " a b "}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.head);
    EXPECT_EQ(pairs(header_from_text(terravid::decode_utf8_lossy(c.head))), c.want);
  }
}

TEST(ReadHeaderComment, ReadsOnlyTheFirst2000CharactersOfTheFile) {
  auto path = std::filesystem::temp_directory_path() / "gml_inspector_head_test.gml";
  {
    // 1990 two-byte characters, CR LF line ends and a bad byte before the keys.
    std::ofstream f(path, std::ios::binary);
    // Binary mode keeps the CR LF pairs and the bad byte exactly as written. The lines before the
    // filler take about 20 characters, so the limit of 2000 falls within the 1990 filler letters
    // and the later key is out of reach.
    f << "<!--\xff\r\nEksporter: E\r\n";
    for (int i = 0; i < 1990; ++i) f << "ą";
    f << "\r\nDane: za daleko\r\n-->";
  }
  EXPECT_EQ(pairs(read_header_comment(path)), (Pairs{{"Eksporter", "E"}}));
  std::filesystem::remove(path);
}

TEST(Redactable, AreTheFieldsOfPersonalTypesAndFieldsNamedLikePersonalData) {
  struct Case {
    std::string_view typ, field;
    bool want;
  };
  constexpr Case kCases[] = {
      {"egb_dzialkaewidencyjna", "numerkw", false},
      {"egb_dzialkaewidencyjna", "nazwawlasna", true},
      {"egb_dzialkaewidencyjna", "adresdzialki", true},
      {"egb_osobafizyczna", "plec", true},
      {"egb_instytucja", "x", true},
      {"egb_malzenstwo", "x", true},
      {"egb_adresnieruchomosci", "numerporzadkowy", true},
      {"egb_budynek", "pierwszyczlonnazwiska", true},
      {"egb_budynek", "NAZWA", false},  // callers pass lower case
      {"egb_budynek", "pesel", true},
      {"egb_budynek", "siedzibaorganu", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.typ) + " " + std::string(c.field));
    EXPECT_EQ(redactable(c.typ, c.field), c.want);
  }
}

TEST(SampleVal, StripsMasksAndCutsAt48Characters) {
  const std::string s48(48, 'x');
  // Each "ż" takes two bytes in UTF-8, so this string is 96 bytes but 48 characters long. A cut
  // that counted bytes would shorten it.
  const std::string pl48 = [] {
    std::string s;
    for (int i = 0; i < 48; ++i) s += "ż";
    return s;
  }();
  struct Case {
    std::string v;
    bool mask;
    std::string want;
  };
  // Blank input stays empty even when masking is on, so a mask in the report means that a value
  // was present. Exactly 48 characters pass unchanged; the 49th is replaced by the ellipsis.
  const Case kCases[] = {
      {"  ", true, ""},
      {"", false, ""},
      {" Jan ", true, "«[zredagowano]»"},
      {" Jan ", false, "Jan"},
      {s48, false, s48},
      {s48 + "y", false, s48 + "…"},
      {pl48, false, pl48},  // characters, not bytes
      {pl48 + "ż", false, pl48 + "…"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(sample_val(c.v, c.mask), c.want);
  }
}

}  // namespace
}  // namespace gml_inspector
