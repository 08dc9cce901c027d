// The tool run as a program: exit status, standard output, error stream and the files it leaves.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/processes.hpp"

namespace {

namespace fs = std::filesystem;
using terravid::slurp;

// Shared input of the tests below. They work on a copy, so a run that overwrote its input could
// not damage the test data.
const fs::path kGolden = fs::path(TERRAVID_TEST_DATA) / "gml_inspector" / "golden" / "input.gml";

using Outcome = terravid::ProgramRun;

// A folder of its own for each test; the program runs inside it.
class ProgramTest : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so tests running in parallel processes
  // do not meet. Whatever an earlier process with the same id left there is removed first, since
  // several tests check that a file does not exist.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gml_inspector_program_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(kGolden, dir_ / "dane.gml");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Relative names in the arguments resolve inside the test's folder, which is why the expected
  // messages can quote short paths such as "brak/r.md".
  Outcome run(const std::vector<std::string>& args) { return terravid::run_program(dir_, GML_INSPECTOR_BIN, args); }

  fs::path dir_;
};

// Three runs in one folder: the default output name, chosen names for both reports, and an empty
// JSON name. The order matters, because the absence of gml_wytyczne.json is checked after a run
// that was not asked for JSON.
TEST_F(ProgramTest, WritesTheReportAndPrintsIt) {
  Outcome r = run({"dane.gml"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string md = slurp(dir_ / "gml_wytyczne.md");
  EXPECT_TRUE(md.starts_with("# Wytyczne z pliku EGiB GML\n\n_Plik:_ `dane.gml`  •  _Wygenerowano:_ "));
  // Standard output is compared with the file just written, not with a fixed text, because the
  // report carries the time of the run.
  EXPECT_EQ(r.out, md + "\n\n[zapisano: gml_wytyczne.md]\n");
  EXPECT_TRUE(r.out.ends_with("zwykle pusta.\n\n\n[zapisano: gml_wytyczne.md]\n"));
  EXPECT_FALSE(fs::exists(dir_ / "gml_wytyczne.json"));

  // The input stands between the options here, which shows that its position is free. A sample
  // limit of 0 must empty the example lists and leave coverage and attributes as they are, as the
  // checks on poleewidencyjne show.
  r = run({"--json", "r.json", "./dane.gml", "--out", "r.md", "--samples", "0"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with("\n\n\n[zapisano: r.md oraz r.json]\n"));
  auto json = nlohmann::ordered_json::parse(slurp(dir_ / "r.json"));
  ASSERT_TRUE(json["pola"].contains("egb_dzialkaewidencyjna"));
  for (const auto& [type, fields] : json["pola"].items())
    for (const auto& [name, rec] : fields.items()) {
      SCOPED_TRACE(type + " " + name);
      EXPECT_TRUE(rec["przyklady"].empty());
    }
  EXPECT_EQ(json["pola"]["egb_dzialkaewidencyjna"]["poleewidencyjne"]["pokrycie"], "2/2");
  EXPECT_EQ(json["pola"]["egb_dzialkaewidencyjna"]["poleewidencyjne"]["atrybuty"][0], "uom=ha");

  // An empty JSON name counts as no JSON report: the run succeeds and the closing line names the
  // Markdown file alone.
  r = run({"dane.gml", "--json", ""});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with("\n[zapisano: gml_wytyczne.md]\n"));
}

// Both directions are checked: the name fields show the mask and no trace of the original names
// remains anywhere in the output, while the register unit identifier and the land-use codes stay
// readable. The three samples of a name field shrink to a single mask, since equal samples are
// listed once.
TEST_F(ProgramTest, RedactMasksPersonalSamplesOnly) {
  Outcome r = run({"dane.gml", "--redact", "--samples", "5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("| pierwszeimie | 3/3 |  | «[zredagowano]» |\n"), std::string::npos);
  EXPECT_NE(r.out.find("| pierwszyczlonnazwiska | 3/3 |  | «[zredagowano]» |\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Nazwisko1"), std::string::npos);
  EXPECT_EQ(r.out.find("Imię"), std::string::npos);
  EXPECT_NE(r.out.find("| idjednostkirejestrowej | 1/1 |  | 146501_1.0001.G7 |\n"), std::string::npos);
  EXPECT_NE(r.out.find("| ofu | 2/2 |  | R; Ł; B |\n"), std::string::npos);
}

TEST_F(ProgramTest, OptionErrorsEndWithStatus2AndOtherFailuresWithStatus1AndOnePolishLine) {
  fs::create_directories(dir_ / "folder");
  std::ofstream(dir_ / "tekst.gml") << "to nie jest XML";
  // The length 16 is given explicitly because the literal contains zero bytes; without it the
  // string would end at the first of them, after 8 bytes.
  std::ofstream(dir_ / "obrazek.gml") << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << std::string(4096, 'x');
  std::ofstream(dir_ / "pusty.gml") << "";
  std::ofstream(dir_ / "biale.gml") << " \r\n\t\n";
  std::ofstream(dir_ / "bom.gml") << "\xEF\xBB\xBF\r\n";
  const fs::path regress = fs::path(TERRAVID_TEST_DATA) / "regress";
  std::string crowded = slurp(regress / "atrybuty-poza-obiektem.gml");
  std::string many;
  // The names a0 to a99999 are all different, because a repeated attribute name would make the
  // document malformed and could bring up another error than the one about the attribute limit.
  for (int i = 0; i < 100000; ++i) many += " a" + std::to_string(i) + "=\"\"";
  // The offset 14 is the length of "<gml:boundedBy", so the attributes land directly behind the
  // element name. The generated text starts with a blank, which separates the first attribute from
  // that name.
  crowded.insert(crowded.find("<gml:boundedBy") + 14, many);
  std::ofstream(dir_ / "atrybuty.gml") << crowded;
  // The error text is checked at both ends, so the middle of a long message may vary. An empty
  // err_end matches any text; the rows that use it put the whole expected line into err_start.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_start, err_end;
  };
  const std::string usage = "użycie: gml_inspector [-h] [-o OUT] [--json JSON] [--redact]\n";
  const std::string not_xml = "Dane nie są dokumentem XML (zamiast znaczników zawierają tekst lub dane binarne).";
  const Case kCases[] = {
      {{}, 2, usage, "gml_inspector: błąd: wymagany argument: gml\n"},
      {{"dane.gml", "--samples", "x"},
       2,
       usage,
       "gml_inspector: błąd: opcja --samples: nieprawidłowa liczba całkowita: „x\"\n"},
      {{"dane.gml", "--nieznana"}, 2, usage, "gml_inspector: błąd: nieznana opcja: --nieznana\n"},
      {{"dane.gml", "-o"}, 2, usage, "gml_inspector: błąd: opcja -o/--out wymaga wartości\n"},
      {{"dane.gml", "inny.gml"}, 2, usage, "gml_inspector: błąd: nadmiarowy argument: „inny.gml\"\n"},
      {{"brak.gml"}, 1, "Nie ma pliku: brak.gml\n", ""},
      {{"dane.gml", "-o", "dane.gml"},
       1,
       "Ścieżka wyjściowa „dane.gml\" wskazuje plik wejściowy GML: nic nie zapisano, wybierz inną ścieżkę.\n",
       ""},
      {{"dane.gml", "--json", "./dane.gml"},
       1,
       "Ścieżka wyjściowa „./dane.gml\" wskazuje plik wejściowy GML: nic nie zapisano, wybierz inną ścieżkę.\n",
       ""},
      {{"dane.gml", "-o", "brak/r.md"}, 1, "Nie można zapisać pliku „brak/r.md\": folder nie istnieje.\n", ""},
      {{"dane.gml", "-o", ""}, 1, "Nie można zapisać pliku „\": nie podano nazwy pliku.\n", ""},
      // Why, as the command line says it: bytes that are not markup are no XML document; only a file of
      // nothing but white space, after a byte-order mark or not, is empty.
      {{"tekst.gml"}, 1, "Plik „tekst.gml\" nie zawiera żadnego elementu XML", ": " + not_xml + "\n"},
      {{"obrazek.gml"}, 1, "Plik „obrazek.gml\" nie zawiera żadnego elementu XML", ": " + not_xml + "\n"},
      {{"pusty.gml"}, 1, "Plik „pusty.gml\" nie zawiera żadnego elementu XML", ": Dokument jest pusty.\n"},
      {{"biale.gml"}, 1, "Plik „biale.gml\" nie zawiera żadnego elementu XML", ": Dokument jest pusty.\n"},
      {{"bom.gml"}, 1, "Plik „bom.gml\" nie zawiera żadnego elementu XML", ": Dokument jest pusty.\n"},
      {{"folder"}, 1, "Nie można odczytać pliku „folder\": to jest folder.\n", ""},
      {{"atrybuty.gml"}, 1, "Element w linii 4 ma więcej niż 256 atrybutów; takich plików program nie wczytuje.\n", ""},
      {{(regress / "encja-nieparsowana.gml").string()},
       1,
       "Plik zawiera deklarację encji XML „plan\"; takich plików program ze względów bezpieczeństwa nie wczytuje.\n",
       ""},
  };
  // Taken before the loop and compared after it, because two of the rows name the input itself as
  // an output, once under the same spelling and once as "./dane.gml". Both must be refused before
  // anything is written.
  const std::string original = slurp(dir_ / "dane.gml");
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
    EXPECT_TRUE(r.err.ends_with(c.err_end)) << r.err;
    // The rows share one folder, so a report left by any of them would also fail the rows that
    // follow.
    EXPECT_FALSE(fs::exists(dir_ / "gml_wytyczne.md"));
  }
  EXPECT_EQ(slurp(dir_ / "dane.gml"), original);

  Outcome help = run({"-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with(usage));
  EXPECT_NE(help.out.find("  --redact           maskuj dane osobowe w przykladach\n"), std::string::npos);
}

// Markdown is written before JSON, and the two halves of this test pin down what that order means.
// When JSON fails, the new Markdown stays on disk but nothing is printed; when Markdown fails,
// JSON is never created.
TEST_F(ProgramTest, FailedJsonLeavesTheMarkdownCompleteAndPrintsNothing) {
  std::ofstream(dir_ / "r.md") << "stary raport";
  Outcome r = run({"dane.gml", "-o", "r.md", "--json", "brak/r.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Nie można zapisać pliku „brak/r.json\": folder nie istnieje.\n");
  EXPECT_TRUE(slurp(dir_ / "r.md").starts_with("# Wytyczne z pliku EGiB GML\n"));

  // A failed Markdown file leaves an earlier one as it was and no JSON file.
  fs::create_directories(dir_ / "ro");
  std::ofstream(dir_ / "ro" / "r.md") << "stary raport";
  // Without write permission on the folder no new file can be created or renamed in it, although
  // the old report can still be read for the comparison.
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  // The superuser is not held back by permission bits, so the write would succeed and the
  // expectations would not apply.
  if (::geteuid() != 0) {
    r = run({"dane.gml", "-o", "ro/r.md", "--json", "r.json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(slurp(dir_ / "ro" / "r.md"), "stary raport");
    EXPECT_FALSE(fs::exists(dir_ / "r.json"));
  }
  // Write permission has to come back before TearDown, which otherwise could not delete the file
  // inside this folder.
  fs::permissions(dir_ / "ro", fs::perms::owner_all);
}

// Start tags of elements whose local name begins with "EGB_", counted by lower-case local name.
std::map<std::string, long long> egb_start_tags(const std::string& text) {
  // An independent count made from the raw text, without an XML parser, so that it can serve as a
  // cross-check of the tool's own numbers.
  std::map<std::string, long long> counts;
  for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    std::size_t end = text.find_first_of(" \t\r\n/>", at + 1);
    if (end == std::string::npos) break;
    std::string name = text.substr(at + 1, end - at - 1);
    // A closing tag gives an empty name, because its "/" directly follows the "<" and ends the
    // name at once. Comments, the document type and processing instructions start with "!" or "?".
    // So "<egb:EGB_Budynek>" is counted and "</egb:EGB_Budynek>" is not.
    if (name.empty() || name[0] == '!' || name[0] == '?') continue;
    name = name.substr(name.find(':') == std::string::npos ? 0 : name.find(':') + 1);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which non-ASCII bytes have where char is signed.
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name.rfind("egb_", 0) == 0) ++counts[name];
  }
  return counts;
}

TEST_F(ProgramTest, RealExportsAreReportedWithAllTheirObjectTypes) {
  const fs::path real = fs::path(TERRAVID_SHARED_DIR) / "realdata";
  // The exports are optional test data; without the folder the test is reported as skipped rather
  // than failed.
  if (!fs::is_directory(real)) GTEST_SKIP() << "brak folderu z rzeczywistymi eksportami: " << real;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(real)) {
    if (entry.path().extension() != ".gml") continue;
    ++files;
    SCOPED_TRACE(entry.path().string());
    Outcome r = run({entry.path().string(), "-o", "r.md", "--json", "r.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto json = nlohmann::ordered_json::parse(slurp(dir_ / "r.json"));
    // A sorted map drops the order of the JSON object, so the comparison is about types and counts
    // alone.
    std::map<std::string, long long> reported;
    for (const auto& [type, n] : json["typy"].items()) reported[type] = n.get<long long>();
    EXPECT_EQ(reported, egb_start_tags(slurp(entry.path())));
    EXPECT_NE(r.out.find("## 7. Wnioski dla szablonu wypisu"), std::string::npos);
  }
  // A folder that exists but holds no .gml file must not pass as a success, since the loop would
  // then have checked nothing.
  EXPECT_GT(files, 0);
}

}  // namespace
