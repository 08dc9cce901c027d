/*
 * Builds official extracts as PDF files and checks them by reading the text, word positions and
 * page count back with the poppler tools. The fixture gives a test its own folder and a render
 * context with a date and a case number. Some tests make their parcels by hand, others parse a
 * small export and then overwrite one field with an extreme value. The refusal tests first put an
 * earlier file at the output path and then require that it is unchanged and alone in the folder.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf_layout/flowables.hpp"
#include "terravid/base/error.hpp"
#include "terravid/base/number_words.hpp"
#include "terravid/extract/extract.hpp"
#include "terravid/register/reader.hpp"
#include "tests/support/pdf_tools.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

class BuildOfficial : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pdf_tools::available()) GTEST_SKIP() << "poppler-utils not installed";
    // Process id and test name keep tests that run at the same time apart. The folder is emptied
    // first because leftovers of an earlier run with the same id would upset the tests that count
    // its files.
    dir_ = fs::temp_directory_path() / ("build_official_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ctx_.data = "12-05-2024";
    ctx_.znak = "GN.1.2024";
  }
  void TearDown() override { fs::remove_all(dir_); }

  static Parcel parcel(const std::string& obreb, const std::string& nr, const std::string& guid, double m2) {
    Parcel p;
    p.je = "141201_1";
    p.obreb = obreb;
    p.nr = nr;
    p.id = "141201_1." + obreb + "." + nr;
    p.jrg_g = guid;
    p.pole_m2 = m2;
    p.uzytki = {{"RIVa", "R", m2}};
    return p;
  }

  // The regression export: one parcel (146501_1.0003.152/7 of unit G12, owner Kowalski Jan) whose
  // land-book number is 1500 characters without a blank.
  static Register long_number_export() {
    return parse(fs::path(TERRAVID_TEST_DATA) / "regress" / "dlugi-numer-kw.gml");
  }

  RenderContext ctx_;
  fs::path dir_;
};

TEST_F(BuildOfficial, WritesTheSectionsOfTheChosenParcelsInPrecinctOrder) {
  RegisterMeta meta;
  RegistrationUnit u;
  u.nr = "141201_1.0001.G850";
  u.wlasc = {Share{"1/1", "własność", "", {std::make_shared<const Subject>(Subject{"Nowak Jan", "", {}, "adres"})}}};
  u.n_all = 3;
  u.pole_all_m2 = 12000;
  meta.jrg.insert_or_assign("G-1", u);
  // Given in reverse on purpose: precinct 0001 must still come out on the first page and 0002 on
  // the second.
  const std::vector<Parcel> chosen = {parcel("0002", "7", "G-1", 2500), parcel("0001", "12", "G-1", 1000.25)};
  ProblemSet problem;
  problem.add(chosen[1].id);
  const fs::path out = dir_ / "wypis.pdf";

  build_official(chosen, meta, out.string(), ctx_, problem);

  const auto pages = pdf_tools::pages(out);
  ASSERT_EQ(pages.size(), 2u);
  // 1000.25 m² shows as 0.1000 ha and as a thousand in words. The unit has 3 parcels and this
  // section lists one, so the figures of the whole unit, 12000 m² or 1.2000 ha, must follow.
  for (const char* want :
       {"Obręb ewidencyjny: 0001", "12 ⚠", "Nowak Jan", "adres: brak danych GML", "0.1000",
        "tysiąc metrów kwadratowych", "Liczba wszystkich działek w tej jednostce rejestrowej wynosi: 3",
        "1.2000 (dwanaście tysięcy metrów kwadratowych)"}) {
    EXPECT_NE(pages[0].find(want), std::string::npos) << want;
  }
  EXPECT_NE(pages[1].find("Obręb ewidencyjny: 0002"), std::string::npos);
  EXPECT_EQ(pages[1].find("⚠"), std::string::npos);
}

TEST_F(BuildOfficial, EmptyListGivesOnePageOfDecoration) {
  const fs::path out = dir_ / "pusty.pdf";
  build_official({}, RegisterMeta{}, out.string(), ctx_, ProblemSet{});
  const auto pages = pdf_tools::pages(out);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Znak sprawy: GN.1.2024"), std::string::npos);
  // The title belongs to the sections, so an empty list gives the page decoration with the case
  // number but no title.
  EXPECT_EQ(pages[0].find("WYKAZ"), std::string::npos);
}

TEST_F(BuildOfficial, AreaWithoutWordsWritesNothingAndKeepsAnEarlierFile) {
  const fs::path out = dir_ / "wypis.pdf";
  std::ofstream(out) << "poprzedni wypis";
  // The area 1e13 m² is too large for the number words. The error must surface before the output
  // path is touched, so the old text survives and no helper file remains.
  EXPECT_THROW(build_official({parcel("0001", "1", "G-9", 1e13)}, RegisterMeta{}, out.string(), ctx_, ProblemSet{}),
               NumberWordsRangeError);
  std::ifstream in(out);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "poprzedni wypis");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(BuildOfficial, LandBookNumberWithoutBlanksIsWrappedByCharactersInItsColumn) {
  struct Case {
    const char* name;
    std::size_t length;  // 0: the number as the file has it
  };
  // The column is 44 mm wide: 44 / 25.4 * 72 is about 124.7 points, and less the padding about
  // 120.7.
  const double inner = 44 / 25.4 * 72 - 4;  // the column less its padding of 2 points each side
  for (const Case c : {Case{"file", 0}, Case{"1 MB", 1'000'000}}) {
    SCOPED_TRACE(c.name);
    Register reg = long_number_export();
    ASSERT_EQ(reg.dzialki.size(), 1u);
    if (c.length) reg.dzialki[0].kw = std::string(c.length, 'X');
    const std::string kw = reg.dzialki[0].kw;
    // The lines of the number are picked out of the page text below by being nothing but X, so the
    // value must hold no other character.
    ASSERT_EQ(kw.find_first_not_of('X'), std::string::npos);
    const fs::path out = dir_ / "wypis.pdf";
    build_official(reg.dzialki, reg.meta, out.string(), ctx_, ProblemSet{});

    EXPECT_GT(std::stoi(pdf_tools::info(out)["Pages"]), 1);
    std::vector<pdf_tools::Word> lines;
    for (auto& w : pdf_tools::words(out)) {
      if (w.text.find_first_not_of('X') == std::string::npos) lines.push_back(std::move(w));
    }
    // Page first, then height on the page, gives the reading order, so that joining the pieces
    // must restore the number exactly.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.page != b.page ? a.page < b.page : a.y0 < b.y0; });
    // Asks for fewer than 30 characters a line on average: 1500 characters need more than 50
    // lines.
    ASSERT_GT(lines.size(), kw.size() / 30);
    std::string printed;
    for (const auto& l : lines) {
      printed += l.text;
      if (l.x1 - l.x0 > inner + 0.5) ADD_FAILURE() << "line of " << l.text.size() << " wider than the column";
      // Equal letters have equal widths, so a full line has the same length everywhere; only the
      // last may be shorter.
      if (&l != &lines.back() && l.text.size() != lines.front().text.size()) ADD_FAILURE() << "short line";
    }
    EXPECT_EQ(printed.size(), kw.size());
    EXPECT_EQ(printed, kw);
  }
}

TEST_F(BuildOfficial, ValueBeyondWhatACellHoldsIsRefusedNamingParcelAndFieldAndWritesNothing) {
  const std::string big(pdf_layout::MAX_PARAGRAPH_CHARS + 1, 'X');
  const std::string says = " ma 2000001 znaków, a komórka wyciągu PDF mieści najwyżej 2 000 000.";
  struct Case {
    const char* name;
    std::function<void(Register&)> set;
    std::string want;
  };
  // Each case makes one field a single character too long and expects the message to name that
  // field and its parcel. An overlong identifier is cut to its first 40 characters and an
  // ellipsis, so the message stays readable.
  const Case cases[] = {
      {"land-book number", [&](Register& r) { r.dzialki[0].kw = big; },
       "Tekst pola „KW / dokument\" działki „146501_1.0003.152/7\"" + says},
      {"address", [&](Register& r) { r.dzialki[0].adres = big; },
       "Tekst pola „Adres\" działki „146501_1.0003.152/7\"" + says},
      {"identifier, named by its beginning", [&](Register& r) { r.dzialki[0].id = big; },
       "Tekst pola „Identyfikator\" działki „" + std::string(40, 'X') + "…\"" + says},
      {"owner",
       [&](Register& r) {
         // The owner is reached through the parcel's unit link. Subjects are shared as const, so
         // the pointer is replaced by a new subject instead of editing the old one.
         RegistrationUnit* u = r.meta.jrg.find(*r.dzialki[0].jrg_g);
         u->wlasc.at(0).osoby.at(0) = std::make_shared<const Subject>(Subject{big, "", {}, "adres"});
       },
       "Tekst pola „Podmiot\" jednostki rejestrowej „146501_1.0003.G12\" (działka „146501_1.0003.152/7\")" + says},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsed anew for each case, so that the long value of one case cannot trigger the refusal in
    // the next.
    Register reg = long_number_export();
    c.set(reg);
    const fs::path out = dir_ / "wypis.pdf";
    std::ofstream(out) << "poprzedni wypis";
    try {
      build_official(reg.dzialki, reg.meta, out.string(), ctx_, ProblemSet{});
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.want);
    }
    std::ifstream in(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "poprzedni wypis");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  }
}

}  // namespace
}  // namespace terravid
