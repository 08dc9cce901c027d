/*
 * Exports registers to a temporary folder and compares the bytes of the five CSV files that
 * export_csv writes. The returned paths come in the order of kTables, and the tests pick a file by
 * that index, so 2 is the holders' file and 4 the metadata. Some tests cover a single rule, such
 * as naming, quoting or number format, and others run two exports over the same names. The failure
 * test depends on its order of steps, because each step starts from the folder the previous one
 * left.
 */
#include "terravid/exports/export_csv.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terravid/base/error.hpp"
#include "terravid/base/number_words.hpp"
#include "tests/golden.hpp"
#include "tests/terravid/exports/export_fixture.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;
using testing::export_fixture;
using testing::parcel;
using testing::person;
using testing::slurp;
using testing::TempDir;
using Strings = std::vector<std::string>;
using Paths = std::vector<fs::path>;

// The order is part of what is tested: position i must match the i-th path that export_csv
// returns, and the names also form the file suffixes.
const Strings kTables = {"dzialki", "uzytki", "wladajacy", "jrg", "metadane"};

TEST(ExportCsv, WritesTheFiveFilesByteForByte) {
  auto f = export_fixture();
  TempDir dir("terravid-csv-golden");
  Paths paths = export_csv(f.dzialki, f.meta, f.problem, dir / "lista.csv", f.ctx);
  ASSERT_EQ(paths.size(), 5u);
  const fs::path golden = fs::path(TERRAVID_TEST_DATA) / "exports" / "csv";
  for (std::size_t i = 0; i < kTables.size(); ++i) {
    SCOPED_TRACE(kTables[i]);
    EXPECT_EQ(paths[i], dir / ("lista_" + kTables[i] + ".csv"));
    expect_golden(golden / ("lista_" + kTables[i] + ".csv"), slurp(paths[i]));
  }
  EXPECT_EQ(dir.names().size(), 5u);
}

TEST(ExportCsv, DropsAnyExtensionOfTheLastPathComponent) {
  struct Case {
    const char* path;
    const char* base;
  };
  // Both slashes and backslashes separate components, so the dot in "stare.dane\\wykaz" belongs to
  // a folder and stays. Only the last extension goes: "a.b.csv" becomes "a.b". A name with nothing
  // but dots before the extension, such as ".csv" or "..csv", is kept whole, as is a path that
  // ends in a separator.
  const Case cases[] = {
      {"C:\\dane\\lista.csv", "C:\\dane\\lista"},
      {"/dane/lista.xlsx", "/dane/lista"},
      {"wykaz", "wykaz"},
      {"C:\\dane\\.csv", "C:\\dane\\.csv"},
      {"stare.dane\\wykaz", "stare.dane\\wykaz"},
      {"stare.dane/wykaz", "stare.dane/wykaz"},
      {"/dane/a.b.csv", "/dane/a.b"},
      {"/dane/a..csv", "/dane/a."},
      {"/dane/..csv", "/dane/..csv"},
      {"/dane.d/", "/dane.d/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(csv_base(c.path), c.base);
  }

  auto f = export_fixture();
  TempDir dir("terravid-csv-names");
  Paths paths = export_csv({}, f.meta, f.problem, dir / "wykaz");
  EXPECT_EQ(paths.back(), dir / "wykaz_metadane.csv");
  paths = export_csv({}, f.meta, f.problem, dir / ".csv");
  EXPECT_EQ(paths.front(), dir / ".csv_dzialki.csv");
}

TEST(ExportCsv, AnEmptyListGivesTitleRecordsAndAllMetadataPairs) {
  auto f = export_fixture();
  TempDir dir("terravid-csv-empty");
  Paths paths = export_csv({}, f.meta, f.problem, dir / "pusty.csv");
  ASSERT_EQ(paths.size(), 5u);
  // The three leading bytes are the UTF-8 byte order mark. Even a table without rows gets it,
  // together with its title record and a CRLF ending.
  EXPECT_EQ(slurp(paths[1]), "\xEF\xBB\xBFIdentyfikator;Nr działki;Symbol;Pow. [ha];Opis użytku\r\n");
  EXPECT_EQ(slurp(paths[2]), "\xEF\xBB\xBFJRG;Udział;Forma władania;Wspólność;Podmiot;Adres podmiotu\r\n");
  EXPECT_EQ(slurp(paths[4]),
            "\xEF\xBB\xBFPole;Wartość\r\nOrgan;\r\nWojewództwo;świętokrzyskie\r\nPowiat;\r\nŹródło danych;\r\n"
            "Licencja nr;\r\nData licencji;\r\nZnak sprawy;\r\nTytuł dokumentu;WYKAZ Z REJESTRU GRUNTÓW\r\n"
            "Liczba działek;0\r\nLiczba JRG;0\r\n");
}

// Spaces, commas, apostrophes and a leading equals sign pass through unquoted. Inside a quoted
// field each quote is doubled, so a name that is one quote character becomes four.
TEST(ExportCsv, QuotesOnlyFieldsWithTheSeparatorAQuoteOrALineBreak) {
  struct Case {
    const char* name;
    const char* field;
  };
  const Case cases[] = {
      {"Spółdzielnia \"Zgoda\"", "\"Spółdzielnia \"\"Zgoda\"\"\""},
      {"A;B", "\"A;B\""},
      {"A\nB", "\"A\nB\""},
      {"A\rB", "\"A\rB\""},
      {"\"", "\"\"\"\""},
      {"Kielce, ul. Polna 1", "Kielce, ul. Polna 1"},
      {"  odstępy  ", "  odstępy  "},
      {"'apostrof'", "'apostrof'"},
      {"=1+1", "=1+1"},
      {"", ""},
  };
  TempDir dir("terravid-csv-quote");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterMeta meta;
    RegistrationUnit u;
    u.nr = "J";
    u.wlasc.push_back({"1/1", "własność", "", {person(c.name, "")}});
    meta.jrg.insert_or_assign("G", u);
    Paths paths = export_csv({parcel("0001", "1", 1.0, "G")}, meta, {}, dir / "q.csv");
    EXPECT_EQ(slurp(paths[2]),
              std::string("\xEF\xBB\xBFJRG;Udział;Forma władania;Wspólność;Podmiot;Adres podmiotu\r\n") +
                  "J;1/1;własność;;" + c.field + ";\r\n");
  }
}

TEST(ExportCsv, WritesHectaresWithADecimalCommaAndCountsAsPlainIntegers) {
  RegisterMeta meta;
  RegistrationUnit u;
  u.nr = "J";
  u.n_all = 1234567;
  u.pole_all_m2 = -125000.0;
  meta.jrg.insert_or_assign("G", u);
  TempDir dir("terravid-csv-numbers");
  // The chosen area is 125000 m², giving 12,5000 ha and the area in words. The unit's own total
  // may be negative because it is written only as a number; a negative chosen area would fail when
  // put into words.
  Paths paths = export_csv({parcel("0001", "1", 125000.0, "G")}, meta, {}, dir / "n.csv");
  std::string jrg = slurp(paths[3]);
  EXPECT_NE(jrg.find("\r\nJ;0001;1;12,5000;sto dwadzieścia pięć tysięcy metrów kwadratowych;1234567;-12,5000\r\n"),
            std::string::npos)
      << jrg;
}

TEST(ExportCsv, ExportingTwiceReplacesAllFiveFiles) {
  auto f = export_fixture();
  TempDir dir("terravid-csv-twice");
  export_csv(f.dzialki, f.meta, f.problem, dir / "lista.csv", f.ctx);
  Paths paths = export_csv({f.dzialki[0]}, f.meta, f.problem, dir / "lista.csv");
  EXPECT_EQ(dir.names(), (Strings{"lista_dzialki.csv", "lista_jrg.csv", "lista_metadane.csv", "lista_uzytki.csv",
                                  "lista_wladajacy.csv"}));
  EXPECT_NE(slurp(paths[4]).find("Liczba działek;1\r\n"), std::string::npos);
  // The first export had a row numbered 2, so finding none now shows that the file was replaced
  // and not appended to.
  EXPECT_EQ(slurp(paths[0]).find("\r\n2;"), std::string::npos);
}

TEST(ExportCsv, AFailureLeavesTheEarlierSetAsItWas) {
  auto f = export_fixture();
  TempDir dir("terravid-csv-fail");
  Paths paths = export_csv(f.dzialki, f.meta, f.problem, dir / "lista.csv", f.ctx);
  Strings before;
  for (const fs::path& p : paths) before.push_back(slurp(p));

  // A unit file that cannot be replaced (a folder took its name) stops the export before any rename.
  fs::rename(paths[3], dir / "stary_jrg.csv");
  // A regular file cannot be renamed over a folder. The unit file is fourth in the list, so
  // replacing the files one by one without looking ahead would already have changed the first
  // three.
  fs::create_directories(paths[3]);
  EXPECT_THROW(export_csv({f.dzialki[0]}, f.meta, f.problem, dir / "lista.csv"), Error);
  // Index 3 is left out because that name is now a folder, which has no content to compare.
  for (std::size_t i : {0u, 1u, 2u, 4u}) {
    SCOPED_TRACE(paths[i]);
    EXPECT_EQ(slurp(paths[i]), before[i]);
  }
  EXPECT_EQ(dir.names().size(), 6u);  // the five names and the moved unit file; no temporary file

  // A unit area without words fails while the rows are built: nothing is written at all.
  fs::remove(paths[3]);
  // With no unit link the parcel forms a group of its own, whose sum of -5 m² has no wording.
  std::vector<Parcel> bad = {parcel("0001", "1", -5.0, std::nullopt)};
  EXPECT_THROW(export_csv(bad, f.meta, f.problem, dir / "inny.csv"), NumberWordsRangeError);
  // Four files of the first export and the moved unit file remain, and nothing named inny has
  // appeared.
  EXPECT_EQ(dir.names().size(), 5u);

  EXPECT_THROW(export_csv(f.dzialki, f.meta, f.problem, dir / "brak/lista.csv"), Error);
}

}  // namespace
}  // namespace terravid
