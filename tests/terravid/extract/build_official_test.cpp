#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pdf_tools.hpp"
#include "terravid/extract/extract.hpp"
#include "terravid/records/number_words.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

class BuildOfficial : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pdf_tools::available()) GTEST_SKIP() << "poppler-utils not installed";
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
  const std::vector<Parcel> chosen = {parcel("0002", "7", "G-1", 2500), parcel("0001", "12", "G-1", 1000.25)};
  ProblemSet problem;
  problem.add(chosen[1].id);
  const fs::path out = dir_ / "wypis.pdf";

  build_official(chosen, meta, out.string(), ctx_, problem);

  const auto pages = pdf_tools::pages(out);
  ASSERT_EQ(pages.size(), 2u);
  for (const char* want : {"Obręb ewidencyjny: 0001", "12 ⚠", "Nowak Jan", "adres: brak danych GML",
                                  "0.1000", "tysiąc metrów kwadratowych",
                                  "Liczba wszystkich działek w tej jednostce rejestrowej wynosi: 3",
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
  EXPECT_EQ(pages[0].find("WYKAZ"), std::string::npos);
}

TEST_F(BuildOfficial, AreaWithoutWordsWritesNothingAndKeepsAnEarlierFile) {
  const fs::path out = dir_ / "wypis.pdf";
  std::ofstream(out) << "poprzedni wypis";
  EXPECT_THROW(build_official({parcel("0001", "1", "G-9", 1e13)}, RegisterMeta{}, out.string(), ctx_, ProblemSet{}),
               NumberWordsRangeError);
  std::ifstream in(out);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "poprzedni wypis");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace terravid
