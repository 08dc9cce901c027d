/*
 * Exports sample parcels to a real workbook and checks the result, mostly by having a separate
 * script read the file back as JSON, so the exporter is not judged by its own code. The JSON gives
 * the sheet names and, for a sheet, rows of cells with value (v), type (t), bold (b) and number
 * format (f). cell finds one of them by its spreadsheet reference, and the row and sheet checks
 * build on it. The later tests turn to paths, limits and failures, where a refused export must
 * leave the folder as it was.
 */
#include "terravid/exports/export_xlsx.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "terravid/base/error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/exports/export_rows.hpp"
#include "tests/terravid/exports/export_fixture.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::export_fixture;
using testing::parcel;
using testing::person;
using testing::slurp;
using testing::TempDir;

// The workbook as openpyxl reads it.
json read_workbook(const std::string& path) { return testing::read_back("read_xlsx.py", path); }

// The cell at a reference such as "J2" of a sheet dump.
const json& cell(const json& sheet, const std::string& ref) {
  // Stands in for a cell beyond the dumped range, so a check there sees a blank cell. It is static
  // because cell returns a reference that must outlive the call.
  static const json kNone = {{"v", nullptr}, {"t", "n"}, {"b", false}, {"f", "General"}};
  // The letters are read as digits 1 to 26 in base 26: J is 10, AA is 1 * 26 + 1 = 27. Row digits
  // sort below 'A', which ends the loop with i at the start of the row number.
  std::size_t col = 0, i = 0;
  while (i < ref.size() && ref[i] >= 'A') col = col * 26 + static_cast<std::size_t>(ref[i++] - 'A' + 1);
  std::size_t row = std::stoul(ref.substr(i));
  const json& cells = sheet["cells"];
  // Rows and columns count from 1, so a reference must have a row of at least 1. Each row is
  // measured separately, as lengths may differ.
  if (row > cells.size() || col > cells[row - 1].size()) return kNone;
  return cells[row - 1][col - 1];
}

// The reverse of the letter reading in cell, from a zero-based index: 0 gives A, 22 gives W.
// Letters have no zero digit, hence the i - 1: index 26 becomes 27, which gives A and leaves 1,
// which puts another A in front, so AA.
std::string col_name(std::size_t i) {
  std::string s;
  for (++i; i > 0; i = (i - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (i - 1) % 26));
  return s;
}

// Row `row` of the sheet as a list of values, `n` columns wide.
json row_values(const json& sheet, std::size_t row, std::size_t n) {
  json out = json::array();
  for (std::size_t c = 0; c < n; ++c) out.push_back(cell(sheet, col_name(c) + std::to_string(row))["v"]);
  return out;
}

// A table sheet: bold titles, frozen first row, filter over the used range, four decimals on the hectare
// columns of the data rows only, widths from the titles.
void expect_table_sheet(const json& sheet, Columns columns, std::size_t rows, const std::string& filter) {
  EXPECT_EQ(sheet["freeze"], "A2");
  EXPECT_EQ(sheet["filter"], filter);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    std::string col = col_name(c);
    SCOPED_TRACE(col);
    EXPECT_EQ(cell(sheet, col + "1")["v"], std::string(columns[c]));
    EXPECT_TRUE(cell(sheet, col + "1")["b"]);
    EXPECT_EQ(cell(sheet, col + "1")["f"], "General");
    // A title for which cp_len gives 5 wants 7 and is raised to 10; 12 wants 14; from 38 on the
    // width stays at 40.
    std::size_t want_width = std::clamp<std::size_t>(cp_len(columns[c]) + 2, 10, 40);
    // The file stores the width with the writer's cell padding, less than one character.
    EXPECT_EQ(static_cast<std::size_t>(sheet["widths"][col].get<double>()), want_width);
    for (std::size_t r = 2; r <= rows + 1; ++r) {
      const json& x = cell(sheet, col + std::to_string(r));
      EXPECT_EQ(x["f"], is_num_column(columns[c]) ? "0.0000" : "General") << r;
      EXPECT_FALSE(x["b"]) << r;
    }
  }
}

TEST(ExportXlsx, WritesThreeSheetsThatAnIndependentReaderReadsBack) {
  auto f = export_fixture();
  TempDir dir("terravid-xlsx");
  std::string path = dir / "lista.xlsx";
  EXPECT_EQ(export_xlsx(f.dzialki, f.meta, f.problem, path, f.ctx), path);
  json wb = read_workbook(path);
  // Stops the test if the reader returned no sheets. The checks below index deep into the JSON,
  // and looking up a missing key in a const json is undefined behaviour, not a failed check.
  ASSERT_TRUE(wb.contains("sheets"));
  EXPECT_EQ(wb["sheets"], json({"Działki", "Podsumowanie JRG", "Metadane"}));
  EXPECT_EQ(wb["active"], "Działki");

  const json& parcels = wb["content"]["Działki"];
  expect_table_sheet(parcels, COLS_CROSS, 14, "A1:W15");
  EXPECT_EQ(row_values(parcels, 2, 23), json({1,
                                              "15/2",
                                              "AR_3",
                                              "141201_1.0001.AR_3.15/2",
                                              "0001",
                                              "Śródmieście",
                                              "141201_1.0001.12",
                                              "1.1",
                                              "Kielce, ul. Polna",
                                              1.2345,
                                              "KI1L/00012345/6",
                                              "linia 1\nlinia 2",
                                              "RIVa",
                                              1,
                                              "Grunty orne",
                                              "1/2",
                                              "współwłasność",
                                              "wspólność ustawowa",
                                              "KOWALSKI JAN",
                                              "ul. Polna 1, 25-001 Kielce",
                                              nullptr,
                                              1,
                                              1}));
  // Parcel 8: no land use, a broken unit link; empty texts are empty cells, areas numbers.
  EXPECT_EQ(row_values(parcels, 15, 23),
            json({4,       "8",     nullptr, "141201_1.0002.8", "0002",  "Barcza", nullptr, nullptr,
                  nullptr, 0.0003,  nullptr, nullptr,           nullptr, 0,        nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr,           nullptr, 1,        1}));
  EXPECT_EQ(cell(parcels, "E15")["t"], "s");  // a precinct number stays text
  EXPECT_EQ(cell(parcels, "A15")["t"], "n");
  EXPECT_EQ(cell(parcels, "U8")["v"], "⚠");  // the problem parcel
  // The problem parcel's area must be a number. A blank cell would read back as null, which does
  // not equal 0.
  EXPECT_EQ(cell(parcels, "J8")["v"], 0);
  // Parcel 15/2 fills rows 2 to 7. V is 1 on the first of them only, W on rows 2 and 5, where a
  // land use begins: two uses of three rows each. Adding up V or W over these rows thus counts the
  // parcel once and each use once.
  json first_parcel = json::array(), first_use = json::array();
  for (int r = 2; r <= 7; ++r) {
    first_parcel.push_back(cell(parcels, "V" + std::to_string(r))["v"]);
    first_use.push_back(cell(parcels, "W" + std::to_string(r))["v"]);
  }
  EXPECT_EQ(first_parcel, json({1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(first_use, json({1, 0, 0, 1, 0, 0}));

  const json& units = wb["content"]["Podsumowanie JRG"];
  expect_table_sheet(units, COLS_JRG, 3, "A1:G4");
  EXPECT_EQ(row_values(units, 2, 7), json({"141201_1.0001.12", "0001", 2, 1.2345,
                                           "dwanaście tysięcy trzysta czterdzieści pięć metrów kwadratowych", 3, 2.5}));
  // Hectares and words are rounded separately: 0.0003 ha would read as three square metres, yet
  // the words say two. The unit number is null because parcel 8, with the broken link, is behind
  // this row.
  EXPECT_EQ(row_values(units, 4, 7), json({nullptr, "0002", 1, 0.0003, "dwa metry kwadratowe", 1, 0.0003}));

  const json& metadata = wb["content"]["Metadane"];
  EXPECT_TRUE(metadata["freeze"].is_null());
  EXPECT_TRUE(metadata["filter"].is_null());
  EXPECT_EQ(metadata["widths"].size(), 2u);
  EXPECT_EQ(static_cast<int>(metadata["widths"]["A"].get<double>()), 26);
  EXPECT_EQ(static_cast<int>(metadata["widths"]["B"].get<double>()), 44);
  EXPECT_EQ(metadata["cells"].size(), 11u);
  EXPECT_TRUE(cell(metadata, "A1")["b"]);
  EXPECT_TRUE(cell(metadata, "B1")["b"]);
  EXPECT_FALSE(cell(metadata, "A2")["b"]);
  json names = json::array(), values = json::array();
  for (int r = 1; r <= 11; ++r) {
    names.push_back(cell(metadata, "A" + std::to_string(r))["v"]);
    values.push_back(cell(metadata, "B" + std::to_string(r))["v"]);
    EXPECT_EQ(cell(metadata, "B" + std::to_string(r))["f"], "General");
  }
  EXPECT_EQ(names, json({"Pole", "Organ", "Województwo", "Powiat", "Źródło danych", "Licencja nr", "Data licencji",
                         "Znak sprawy", "Tytuł dokumentu", "Liczba działek", "Liczba JRG"}));
  EXPECT_EQ(values, json({"Wartość", "Starosta Kielecki", "świętokrzyskie", "kielecki", "Starostę Kieleckiego",
                          "L.6640.1.2024", "2024-05-01", "GK.6642.15.2024", "WYKAZ Z REJESTRU GRUNTÓW", 4, 3}));
}

TEST(ExportXlsx, AnEmptyListGivesHeadersWithFiltersAndAllMetadata) {
  auto f = export_fixture();
  TempDir dir("terravid-xlsx-empty");
  std::string path = dir / "pusty.xlsx";
  // The register data still holds its units, but both counts at the end of the metadata must be 0:
  // they count what is exported, not what is known.
  export_xlsx({}, f.meta, f.problem, path);
  json wb = read_workbook(path);
  ASSERT_TRUE(wb.contains("content"));
  expect_table_sheet(wb["content"]["Działki"], COLS_CROSS, 0, "A1:W1");
  expect_table_sheet(wb["content"]["Podsumowanie JRG"], COLS_JRG, 0, "A1:G1");
  const json& metadata = wb["content"]["Metadane"];
  EXPECT_EQ(cell(metadata, "B2")["v"], nullptr);  // no context: no authority
  EXPECT_EQ(cell(metadata, "B3")["v"], "świętokrzyskie");
  EXPECT_EQ(cell(metadata, "B10")["v"], 0);
  EXPECT_EQ(cell(metadata, "B11")["v"], 0);
}

TEST(ExportXlsx, WritesAtTheVeryPathAndReplacesAnExistingFile) {
  auto f = export_fixture();
  TempDir dir("terravid-xlsx-path");
  // The .dat ending shows that the path is used as given, with no .xlsx added or put in its place.
  std::string path = dir / "wynik.dat";
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // the export starts.
  std::ofstream(path) << "stary";
  EXPECT_EQ(export_xlsx(f.dzialki, f.meta, f.problem, path), path);
  EXPECT_EQ(slurp(path).substr(0, 2), "PK");
  EXPECT_EQ(read_workbook(path)["sheets"].size(), 3u);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"wynik.dat"});
}

TEST(ExportXlsx, KeepsTextsThatLookLikeFormulasOrHoldControlCharactersAsText) {
  auto f = export_fixture();
  f.dzialki[0].adres = "=HYPERLINK(\"http://example.com\")";
  f.dzialki[0].kw = "+48 41 000";
  f.dzialki[0].dodatkowe = "a\x01z";
  TempDir dir("terravid-xlsx-text");
  std::string path = dir / "t.xlsx";
  export_xlsx({f.dzialki[0]}, f.meta, f.problem, path);
  json wb = read_workbook(path);
  ASSERT_TRUE(wb.contains("content"));
  const json& parcels = wb["content"]["Działki"];
  EXPECT_EQ(cell(parcels, "I2")["v"], "=HYPERLINK(\"http://example.com\")");
  // openpyxl reports a formula with type f, so s shows that the text was stored as a string
  // despite its leading sign.
  EXPECT_EQ(cell(parcels, "I2")["t"], "s");
  EXPECT_EQ(cell(parcels, "K2")["v"], "+48 41 000");
  EXPECT_EQ(cell(parcels, "K2")["t"], "s");
  // XML 1.0 cannot carry the character 0x01 as it is, so the exact text read back is left open;
  // the cell just must not come back empty.
  EXPECT_NE(cell(parcels, "L2")["v"], nullptr);
}

TEST(ExportXlsx, RefusesATextLongerThanACellHoldsAndKeepsTheOldFile) {
  auto f = export_fixture();
  TempDir dir("terravid-xlsx-long");
  std::string path = dir / "lista.xlsx";
  std::ofstream(path) << "stary";

  // Exactly at the limit. Each of these letters takes two bytes in UTF-8, so a limit counted in
  // bytes would already refuse the 65534 bytes.
  std::string longest;
  for (int i = 0; i < 32767; ++i) longest += "ł";  // characters count, not bytes
  f.dzialki[1].dodatkowe = longest;
  export_xlsx(f.dzialki, f.meta, f.problem, path);
  json wb = read_workbook(path);
  ASSERT_TRUE(wb.contains("content"));
  EXPECT_EQ(cell(wb["content"]["Działki"], "L8")["v"], longest);

  // Puts the marker back, since the successful export above replaced it and the check after the
  // refusal looks for it.
  std::ofstream(path) << "stary";
  f.dzialki[1].dodatkowe = longest + "x";
  try {
    export_xlsx(f.dzialki, f.meta, f.problem, path);
    // Reached when nothing was thrown. Without it a missing exception would skip the message check
    // and the test could still pass.
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Tekst w komórce L8 arkusza „Działki\" ma 32768 znaków, a komórka XLSX mieści najwyżej 32 767.");
  }
  EXPECT_EQ(slurp(path), "stary");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"lista.xlsx"});
}

TEST(ExportXlsx, RefusesMoreRowsThanASheetHoldsBeforeWritingAnything) {
  // 1024 land uses times 1024 subjects: 1 048 576 rows and the header.
  RegisterMeta meta;
  RegistrationUnit u;
  Share s{"1/1", "własność", "", {}};
  for (int i = 0; i < 1024; ++i) s.osoby.push_back(person("OSOBA " + std::to_string(i), ""));
  u.wlasc.push_back(s);
  // The key must equal the unit link "G" given to the parcel below; otherwise the 1024 subjects
  // would not be found and the rows would not multiply.
  meta.jrg.insert_or_assign("G", u);
  std::vector<LandUse> uzytki(1024, LandUse{"R", "R", 1.0});
  std::vector<Parcel> dzialki = {parcel("0001", "1", 1024.0, "G", uzytki)};

  TempDir dir("terravid-xlsx-rows");
  try {
    export_xlsx(dzialki, meta, {}, dir / "duzy.xlsx");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Eksport XLSX wymaga 1048577 wierszy arkusza „Działki\", a arkusz mieści najwyżej 1 048 576 wierszy "
              "(z nagłówkiem). Wybierz mniej działek.");
  }
  EXPECT_TRUE(dir.names().empty());
}

TEST(ExportXlsx, AFolderThatDoesNotExistIsAPolishError) {
  auto f = export_fixture();
  TempDir dir("terravid-xlsx-nodir");
  // The missing folder must lead to the project's own Error type, not to an exception of the file
  // system library.
  EXPECT_THROW(export_xlsx(f.dzialki, f.meta, f.problem, dir / "brak/lista.xlsx"), Error);
}

}  // namespace
}  // namespace terravid
