/*
 * Loads label dictionaries from JSON files into the shared table RODZAJ_WLAD and checks what the
 * table, the return value and the error stream show afterwards. Candidates are tried in order: a
 * missing one is passed over in silence, a faulty one gets a line of warning, and the first that
 * loads ends the search. The last tests run the code report on GML input and compare its text,
 * including labels changed by a dictionary. Because loads change a global table, the fixture holds
 * a guard on it.
 */
#include "terravid/register/slownik.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "terravid/base/error.hpp"
#include "terravid/model/code_tables.hpp"
#include "tests/golden.hpp"
#include "tests/terravid/register/code_table_guard.hpp"
#include "tests/terravid/register/gml_fixture.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

// Each test gets a folder of its own and the built-in labels back afterwards.
class Slownik : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test programs running at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("terravid-slownik-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path write(const std::string& name, const std::string& bytes) {
    fs::path p = dir_ / name;
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the loader opens it.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  static long lines(const std::ostringstream& err) {
    std::string s = err.str();
    return std::count(s.begin(), s.end(), '\n');
  }
  static std::string label(const std::string& code) {
    const std::string* l = RODZAJ_WLAD.find(code);
    return l ? *l : "(brak)";
  }

  // Built with the fixture, before a test can load anything; saved() gives the labels to compare
  // with after a load.
  const testing::CodeTableGuard labels_{RODZAJ_WLAD};
  fs::path dir_;
};

TEST_F(Slownik, AppliesTheLabelsOfTheFirstReadableFile) {
  fs::path bad = write("zly.json", "{\"wladanie\": {\"7\": ");
  fs::path good = write("dobry.json", R"({"inne": 1, "wladanie": {"7": "użytkowanie", "9": "najem", "9": "najem 2"}})");
  std::ostringstream err;
  // The missing file leaves no message, the cut-off JSON one line, and dalszy.json is not applied
  // once dobry.json has loaded: code 1 keeps its old label.
  EXPECT_TRUE(
      load_slownik_from({dir_ / "brak.json", bad, good, write("dalszy.json", R"({"wladanie": {"1": "x"}})")}, err));
  EXPECT_EQ(err.str().rfind("[uwaga] nie wczytano " + bad.string() + ": ", 0), 0u) << err.str();
  EXPECT_EQ(lines(err), 1);
  EXPECT_EQ(label("7"), "użytkowanie");
  EXPECT_EQ(label("9"), "najem 2");  // the later of two equal codes
  for (const char* code : {"1", "2", "5", "6", "8"}) EXPECT_EQ(label(code), *labels_.saved().find(code)) << code;
}

TEST_F(Slownik, AFaultyFileIsReportedAndChangesNothing) {
  struct Case {
    std::string name;
    std::string bytes;
  };
  // Where 7 has a good label but 8 a bad one, 7 must stay unchanged too: a file is applied as a
  // whole or not at all.
  const Case cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF{\"wladanie\": {\"7\": \"x\"}}"},
      {"top level is an array", "[{\"wladanie\": {\"7\": \"x\"}}]"},
      {"wladanie is null", R"({"wladanie": null})"},
      {"wladanie is an array", R"({"wladanie": ["7", "x"]})"},
      {"a label that is a number", R"({"wladanie": {"7": "x", "8": 3}})"},
      {"a label that is null", R"({"wladanie": {"7": "x", "8": null}})"},
      {"bytes that are not UTF-8", "{\"wladanie\": {\"7\": \"\xC5\"}}"},
      {"not JSON", "wladanie = 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = write("s.json", c.bytes);
    std::ostringstream err;
    EXPECT_FALSE(load_slownik_from({p}, err));
    EXPECT_EQ(err.str().rfind("[uwaga] nie wczytano " + p.string() + ": ", 0), 0u) << err.str();
    EXPECT_EQ(label("7"), *labels_.saved().find("7"));
  }
  // A folder under the name counts as existing and fails to read.
  fs::create_directory(dir_ / "folder.json");
  std::ostringstream err;
  EXPECT_FALSE(load_slownik_from({dir_ / "folder.json"}, err));
  EXPECT_NE(err.str().find("folder.json: "), std::string::npos);
}

TEST_F(Slownik, EachFailingCandidateIsReportedEvenTwice) {
  fs::path bad = write("zly.json", "{");
  std::ostringstream err;
  EXPECT_FALSE(load_slownik_from({bad, bad}, err));
  EXPECT_EQ(lines(err), 2);
}

TEST_F(Slownik, AFileWithoutLabelsIsValidAndCodesAreTakenAsWritten) {
  std::ostringstream err;
  EXPECT_TRUE(load_slownik_from({write("a.json", R"({"inne": {"7": "x"}})")}, err));
  // Codes are neither trimmed nor read as numbers, so " 7", "07" and the empty string become
  // entries of their own beside 7.
  EXPECT_TRUE(
      load_slownik_from({write("b.json", R"({"wladanie": {" 7": "spacja", "07": "zero", "": "pusty kod"}})")}, err));
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(label("7"), *labels_.saved().find("7"));
  EXPECT_EQ(label(" 7"), "spacja");
  EXPECT_EQ(label("07"), "zero");
  EXPECT_EQ(label(""), "pusty kod");
}

TEST_F(Slownik, AGivenPathIsTheOnlyPlaceTried) {
  std::ostringstream err;
  // A missing file is no fault, even when the caller names it: false is returned and nothing is
  // written.
  EXPECT_FALSE(load_slownik(dir_ / "brak.json", err));
  EXPECT_EQ(err.str(), "");
  EXPECT_TRUE(load_slownik(write("s.json", R"({"wladanie": {"3": "posiadanie"}})"), err));
  EXPECT_EQ(label("3"), "posiadanie");
}

TEST_F(Slownik, TheDefaultPlacesStartBesideTheProgram) {
  auto places = slownik_candidates();
  ASSERT_FALSE(places.empty());
  // The comparison is by exact path, so it holds only if the loader gives the folder with symbolic
  // links resolved.
  EXPECT_EQ(places[0], fs::canonical(TERRAVID_TEST_PROGRAM_DIR) / "slownik.json");
  for (const auto& p : places) EXPECT_EQ(p.filename(), "slownik.json");
  // The test program's folder holds no dictionary: nothing is said and nothing changes.
  std::ostringstream err;
  EXPECT_FALSE(load_slownik({}, err));
  EXPECT_EQ(err.str(), "");
}

TEST_F(Slownik, TheCodeReportListsCodesCountsLabelsAndExamples) {
  const fs::path data = fs::path(TERRAVID_TEST_DATA) / "slownik";
  std::ostringstream out;
  slownik_dump(data / "kody.gml", out);
  expect_golden(data / "kody.txt", out.str());
}

TEST_F(Slownik, TheCodeReportShowsLabelsAsTheDictionaryLeftThem) {
  using testing::field;
  using testing::gml;
  using testing::object;
  std::ostringstream err;
  // The delimiter j is needed because the JSON contains )" after brak, which would end a plain raw
  // string.
  ASSERT_TRUE(load_slownik_from({write("s.json", R"j({"wladanie": {"(brak)": "bez kodu", "8": "najem"}})j")}, err));
  std::string shares;
  // Ten thousand shares make a count wider than its column, and their equal names must show up as
  // one example. The share added after them has no code and is reported as (brak), which a
  // dictionary can label like a code.
  for (int i = 0; i < 10000; ++i) shares += object("EGB_UdzialWeWladaniu", 0, field("rodzajWladania", "8"));
  shares += object("EGB_UdzialWeWladaniu", 0, "");
  fs::path gml_path = write("k.gml", gml(shares));
  std::ostringstream out;
  slownik_dump(gml_path, out);
  EXPECT_EQ(out.str(),
            "=== WŁADANIE (rodzajWladania) ===\n"
            "  kod (brak)  x1     -> „bez kodu\"   np.: (podmiot nieznany)\n"
            "  kod    8  x10000  -> „najem\"   np.: (podmiot nieznany)\n"
            "\n"
            "=== WŁASNOŚĆ (rodzajPrawa) ===\n"
            "  (brak takich udziałów w pliku)\n"
            "\n"
            "Etykiety rodzajWladania można nadpisać w slownik.json: {\"wladanie\": {\"<kod>\": \"<etykieta>\"}}\n");
}

TEST_F(Slownik, TheCodeReportFailsBeforeWritingOnAnUnreadableFile) {
  std::ostringstream out;
  // Reading comes before the first heading is written, so a failure leaves out empty.
  EXPECT_THROW(slownik_dump(dir_ / "brak.gml", out), Error);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace terravid
