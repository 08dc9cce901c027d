/*
 * Checks how collected statistics become the Markdown and JSON reports and how those files reach
 * the disk. One test drives the complete tool with a fixed clock and compares the results with
 * stored files. The others either inspect a small XML text or fill an Inspection by hand, then
 * look for exact fragments in the built text. Scratch files live in a TempDir, which removes them
 * when it goes out of scope, so results are read back before that happens.
 */
#include "gml_inspector/report.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "gml_inspector/checklist.hpp"
#include "gml_inspector/cli.hpp"
#include "terravid/base/error.hpp"
#include "tests/golden.hpp"
#include "tests/test_files.hpp"

namespace gml_inspector {
namespace {

using terravid::slurp;

namespace fs = std::filesystem;

const fs::path kData = fs::path(TERRAVID_TEST_DATA) / "gml_inspector";

// Stands in for the clock, so that the time in the report is the same in each run. Years count
// from 1900 and months from 0, hence month 2 is March. The 59 seconds show that the stamp cuts
// them off instead of rounding: 12:30:59 becomes 12:30.
std::tm fixed_time() {
  std::tm t{};
  t.tm_year = 2025 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 1;
  t.tm_hour = 12;
  t.tm_min = 30;
  t.tm_sec = 59;
  return t;
}

// Owns one scratch folder from construction to destruction. The helpers below create their own
// while a test may still hold another, so the name has to be unique within the process as well as
// between processes.
class TempDir {
 public:
  TempDir() {
    // Counts the folders made in this process; together with the process id it keeps two live
    // objects from sharing a path.
    static int made = 0;
    path_ = fs::temp_directory_path() /
            ("gml_inspector_report_test_" + std::to_string(::getpid()) + "_" + std::to_string(++made));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(Report, FilesAreTheGoldensUnderAFixedClockAndStandardOutputRepeatsTheMarkdown) {
  TempDir dir;
  const std::string md = (dir / "raport.md").string(), json = (dir / "raport.json").string();
  std::ostringstream out, err;
  // The clock is handed over as the last argument. Without a fixed one the comparison with the
  // stored files would fail on the time stamp.
  int status =
      run("gml_inspector", {(kData / "golden" / "input.gml").string(), "-o", md, "--json", json}, out, err, fixed_time);
  ASSERT_EQ(status, 0) << err.str();
  EXPECT_EQ(err.str(), "");
  const std::string made_md = slurp(md);
  terravid::expect_golden(kData / "golden" / "expected.md", made_md);
  terravid::expect_golden(kData / "golden" / "expected.json", slurp(json));
  EXPECT_EQ(out.str(), made_md + "\n\n[zapisano: " + md + " oraz " + json + "]\n");
}

// The JSON report of `in` as the tool writes it.
std::string json_of(const Inspection& in) {
  // The return value is built before the folder is destroyed, so the text is complete although the
  // file is gone when the caller gets it.
  TempDir dir;
  const fs::path path = dir / "raport.json";
  write_json_report(path, in);
  return slurp(path);
}

// Runs the real inspection on a temporary file with default options. The file no longer exists
// when the result is used, so the report has to be built from the Inspection alone.
Inspection inspection(std::string_view xml) {
  TempDir dir;
  fs::path p = dir / "in.gml";
  std::ofstream(p) << xml;
  return inspect_gml(p, {});
}

TEST(Report, WithoutKeyObjectsTheirSectionsStayEmptyAndTheConclusionsSayWhatIsMissing) {
  Inspection in = inspection("<r><egb_inne/><egb_inne/><egb_drugie/></r>");
  std::string md = build_markdown(in, "a/b/plik.gml", "2025-01-02 03:04");
  EXPECT_NE(md.find("_Plik:_ `plik.gml`  •  _Wygenerowano:_ 2025-01-02 03:04\n"), std::string::npos);
  EXPECT_NE(md.find("- **Rozmiar pliku:** 0.00 MB\n\n## 2."), std::string::npos);
  EXPECT_NE(md.find("| egb_inne | 2 |\n| egb_drugie | 1 |\n\n## 4."), std::string::npos);
  EXPECT_NE(md.find("|---|---|---:|---|\n\n## 5. Pola obiektów kluczowych (pokrycie + przykłady)\n\n## 6. "
                    "Wykryte anomalie\n\n_Brak._\n\n## 7."),
            std::string::npos);
  EXPECT_NE(md.find("- **Brak numeru KW** w pliku"), std::string::npos);
  EXPECT_TRUE(md.ends_with("\n- Adres działki pusty/nieobecny — kolumna „Adres” zwykle pusta.\n"));
  // The comparison starts at "typy" and leaves out whatever precedes it. Links, fields and
  // anomalies are written as empty containers rather than omitted, so a reader of the JSON finds
  // these keys even when there is no data.
  EXPECT_EQ(json_of(in).substr(json_of(in).find("\"typy\"")),
            "\"typy\": {\n    \"egb_inne\": 2,\n    \"egb_drugie\": 1\n  },\n  \"powiazania\": {},\n  \"pola\": {},\n"
            "  \"anomalie\": []\n}");
}

TEST(Report, MarkdownOrdersTypesByFrequencyAndEscapesCellsWhileJsonKeepsThemAsRead) {
  // The building comes first but the parcel occurs twice, so order by first appearance and order
  // by frequency differ. The line break inside "opis" and the "|" would each break a Markdown
  // table row if copied as they are.
  Inspection in = inspection(R"(<r xmlns:xlink="http://www.w3.org/1999/xlink">
      <EGB_Budynek><a xlink:href="x"/></EGB_Budynek>
      <EGB_DzialkaEwidencyjna><pole uom="m2">1</pole><pole uom="ha">2</pole><opis>a|b
c</opis><poleEwidencyjne>10</poleEwidencyjne></EGB_DzialkaEwidencyjna>
      <EGB_DzialkaEwidencyjna/></r>)");
  std::string md = build_markdown(in, "plik.gml", "");
  // Types: most frequent first, equal counts in first-seen order; JSON keeps first-seen order.
  EXPECT_NE(md.find("| egb_dzialkaewidencyjna | 2 |\n| egb_budynek | 1 |\n"), std::string::npos);
  EXPECT_LT(json_of(in).find("\"egb_budynek\": 1"), json_of(in).find("\"egb_dzialkaewidencyjna\": 2"));
  // A key type with links but no value fields: a link row, no field table.
  EXPECT_NE(md.find("| egb_budynek | a | 1/1 | ??? (1) |\n"), std::string::npos);
  EXPECT_EQ(md.find("### egb_budynek"), std::string::npos);
  EXPECT_NE(
      md.find("### egb_dzialkaewidencyjna  (n=2)\n\n| Pole | Pokrycie | Atrybuty | Przykłady |\n|---|---:|---|---|\n"),
      std::string::npos);
  // Two occurrences in one parcel count as one covered object out of two, yet both values are
  // sampled. The units come out sorted, "ha" before "m2", although "m2" was read first.
  EXPECT_NE(md.find("| pole | 1/2 | uom=ha, uom=m2 | 1; 2 |\n"), std::string::npos);
  // The line break becomes a blank and the bar is escaped; the JSON check below expects both
  // characters of the value unchanged.
  EXPECT_NE(md.find("| opis | 1/2 |  | a\\|b c |\n"), std::string::npos);
  EXPECT_NE(json_of(in).find("\"atrybuty\": [\n          \"uom=ha\",\n          \"uom=m2\"\n        ]"),
            std::string::npos);
  EXPECT_NE(json_of(in).find("\"a|b\\nc\""), std::string::npos);
}

TEST(Report, ConclusionsFollowTheChecklist) {
  struct Case {
    std::string kw, adres;
    bool anon;
    bool want_kw, want_adres, want_anon;
  };
  const Case kCases[] = {
      {"NIE", "NIE / pusty", false, true, true, false},
      {"TAK", "TAK", true, false, false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kw + " " + c.adres);
    // Filled by hand instead of scanned, so the conclusions are tied to the checklist texts and
    // flags and to nothing else. The row names must match those the report looks up.
    Inspection in;
    in.anon = c.anon;
    in.n_jrg = 7;
    in.stats.uom = "m2";
    in.checklist.insert_or_assign("Numer KW w pliku", c.kw);
    in.checklist.insert_or_assign("Adres działki/nieruchomości (niepusty)", c.adres);
    std::string md = build_markdown(in, "x.gml", "");
    EXPECT_NE(md.find("\n- Grupowanie: po **jednostce rejestrowej** (7 JRG); nagłówek per **obręb**.\n"),
              std::string::npos);
    EXPECT_NE(md.find("\n- Powierzchnie w **m2** — przeliczać na ha w wypisie.\n"), std::string::npos);
    // Comparing two truth values checks presence and absence with one line: the sentence must
    // appear exactly when the case wants it.
    EXPECT_EQ(md.find("Brak numeru KW") != std::string::npos, c.want_kw);
    EXPECT_EQ(md.find("Adres działki pusty") != std::string::npos, c.want_adres);
    EXPECT_EQ(md.find("**zanonimizowane**") != std::string::npos, c.want_anon);
  }
}

TEST(Report, AnomaliesAreCountedAndListedByParcelInMarkdownAndJson) {
  Inspection in;
  in.stats.anomalie = {{"12/3", "suma"}, {"?", "skok"}};
  std::string md = build_markdown(in, "x.gml", "");
  EXPECT_NE(md.find("## 6. Wykryte anomalie\n\nŁącznie: **2**\n\n- dz. `12/3`: suma\n- dz. `?`: skok\n\n## 7."),
            std::string::npos);
  EXPECT_NE(json_of(in).find("\"anomalie\": [\n    {\n      \"dzialka\": \"12/3\",\n      \"opis\": \"suma\"\n    },"),
            std::string::npos);
}

TEST(Report, StampHasNoSeconds) { EXPECT_EQ(format_stamp(fixed_time()), "2025-03-01 12:30"); }

TEST(WriteReportFile, ReplacesOnlyWhenComplete) {
  TempDir dir;
  const fs::path target = dir / "r.md";
  // An existing target shows that a successful write replaces the old content completely instead
  // of adding to it.
  std::ofstream(target) << "stary";
  write_report_file(target, "nowy\n");
  EXPECT_EQ(slurp(target), "nowy\n");
  // Three targets that cannot be written: one in a missing folder, an empty path and an existing
  // folder. Each must throw, and the count at the end shows that none of the attempts left
  // anything in the directory.
  EXPECT_THROW(write_report_file(dir / "brak" / "r.md", "x"), terravid::Error);
  EXPECT_THROW(write_report_file(fs::path(), "x"), terravid::Error);
  fs::create_directories(dir / "folder");
  EXPECT_THROW(write_report_file(dir / "folder", "x"), terravid::Error);
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 2);  // r.md and the folder: no temporary file is left behind
}

}  // namespace
}  // namespace gml_inspector
