#include "terravid/register/field_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "terravid/register/code_tables.hpp"
#include "terravid/base/error.hpp"

namespace terravid {
namespace {

TEST(SplitIddzialki, SplitsAreaPrecinctSheetAndNumber) {
  struct Case {
    std::optional<std::string_view> in;
    ParcelIdParts want;
  };
  const Case cases[] = {
      {"026101_1.0005.152/7", {"026101_1", "0005", std::nullopt, "152/7"}},
      {"026101_1.0005.AR_3.152/7", {"026101_1", "0005", "AR_3", "152/7"}},
      {"026101_1.0005.12.4", {"026101_1", "0005", std::nullopt, "12.4"}},
      {"026101_1.0005", {"026101_1", "0005", std::nullopt, std::nullopt}},
      {"026101_1.0005.AR_3", {"026101_1", "0005", "AR_3", std::nullopt}},
      {"026101_1.0005.AR_3.", {"026101_1", "0005", "AR_3", ""}},
      {"026101_1.0005.ar-2.7", {"026101_1", "0005", "ar-2", "7"}},
      {"026101_1.0005.Arkusz1.7", {"026101_1", "0005", "Arkusz1", "7"}},
      {"026101_1.0005.B12.7", {"026101_1", "0005", std::nullopt, "B12.7"}},
      {" 026101_1.0005.7 ", {"026101_1", "0005", std::nullopt, "7"}},
      {"026101_1", {"026101_1", std::nullopt, std::nullopt, std::nullopt}},
      {"   ", {"", std::nullopt, std::nullopt, std::nullopt}},
      {"", {}},
      {std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in ? std::string(*c.in) : "(none)");
    EXPECT_EQ(split_iddzialki(c.in), c.want);
  }
}

TEST(ToM2, ReadsDecimalCommaAndHectares) {
  struct Case {
    std::optional<std::string_view> val, uom;
    Area want;
  };
  const Case cases[] = {
      {"1,2345", "ha", 12345.0}, {"523", "m2", 523.0},  {"523", std::nullopt, 523.0},
      {"0.5", "HA", 5000.0},     {"0.5", "Ha", 5000.0}, {"2", "", 2.0},
      {"1 234,5", std::nullopt, std::nullopt}, {"1.234,5", std::nullopt, std::nullopt},
      {"abc", "ha", std::nullopt}, {std::nullopt, "ha", std::nullopt},
      {"inf", std::nullopt, std::nullopt}, {"NaN", "ha", std::nullopt}, {"-infinity", std::nullopt, std::nullopt},
      {"1e400", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.val ? std::string(*c.val) : "(none)");
    EXPECT_EQ(to_m2(c.val, c.uom), c.want);
  }
}

TEST(Poslist, StepsBySrsDimensionOfThePosListItself) {
  struct Case {
    std::string xml;
    Outline want;
  };
  const Case cases[] = {
      {"<pos>1 2 3</pos>", {{1, 2}}},
      {"<pos>1</pos>", {}},
      {"<posList srsDimension=\"3\">1 2 3 4 5 6 7</posList>", {{1, 2}, {4, 5}}},
      {"<posList>1 2 3 4 5</posList>", {{1, 2}, {3, 4}}},
      {"<posList srsDimension=\"2.5\">1 2 3 4</posList>", {{1, 2}, {3, 4}}},
      {"<posList srsDimension=\"trzy\">1 2 3 4</posList>", {{1, 2}, {3, 4}}},
      {"<posList srsDimension=\"0\">1 2 3 4</posList>", {{1, 2}, {3, 4}}},
      {"<posList srsDimension=\"1_0\">1 2 3 4 5 6 7 8 9 10</posList>", {{1, 2}}},
      {"<posList srsDimension=\"99999999999999999999\">1 2 3 4</posList>", {}},
      {"<g srsDimension=\"3\"><posList>1 2 3 4</posList></g>", {{1, 2}, {3, 4}}},
      // Outer ring then hole, one list.
      {"<Polygon><exterior><posList>0 0 9 0 9 9 0 0</posList></exterior>"
       "<interior><posList>1 1 2 1 2 2 1 1</posList></interior></Polygon>",
       {{0, 0}, {9, 0}, {9, 9}, {0, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 1}}},
      {"<pos/>", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    XmlDoc d = load_root_memory("<r>" + c.xml + "</r>");
    EXPECT_EQ(poslist(d.root()), c.want);
  }
}

TEST(Poslist, ReadsCoordinatesInEveryNumberForm) {
  struct Case {
    std::string_view pos;
    Point want;
  };
  const Case cases[] = {
      {"5800022.48 7500001.02", {5800022.48, 7500001.02}},
      {"+1 -.5", {1.0, -0.5}},
      {"1e3 1E+2", {1000.0, 100.0}},
      {"1. 1e-400", {1.0, 0.0}},
      {"-0 1e400", {-0.0, std::numeric_limits<double>::infinity()}},
      {"INF -Infinity", {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    XmlDoc d = load_root_memory("<pos>" + std::string(c.pos) + "</pos>");
    Outline got = poslist(d.root());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], c.want);
    EXPECT_EQ(std::signbit(got[0].first), std::signbit(c.want.first));
  }
  for (std::string_view bad : {"1e 2", "1-2 3", "nan(1) 2", "0x10 2", "1_0 2", "-- 2", "NaN 2", "1 -nan"}) {
    SCOPED_TRACE(bad);
    XmlDoc d = load_root_memory("<pos>" + std::string(bad) + "</pos>");
    EXPECT_THROW(poslist(d.root()), CoordinateError);
  }
}

TEST(Poslist, ADecimalCommaStopsTheReadingWithTheLine) {
  XmlDoc d = load_root_memory("<r>\n\n<posList>1,5 2</posList></r>");
  try {
    poslist(d.root());
    FAIL() << "no error";
  } catch (const CoordinateError& e) {
    EXPECT_STREQ(e.what(), "Nieprawidłowa współrzędna w linii 3: „1,5\"");
  }
}

TEST(Ha, PrintsFourDecimalsHalfToEven) {
  struct Case {
    Area in;
    std::string_view want;
  };
  const Case cases[] = {{12345.0, "1.2345"}, {5.0, "0.0005"},          {0.0, "0.0000"},
                        {1234567.8, "123.4568"}, {10312.5, "1.0312"}, {std::nullopt, "—"},
                        {-12345.0, "-1.2345"}, {1e12, "100000000.0000"}, {1e300, "1e+296"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(ha(c.in), c.want);
  }
}

TEST(UzytekSymbol, JoinsCodesAndClass) {
  using T = std::optional<std::string_view>;
  struct Case {
    T ofu, ozu, ozk;
    std::string_view sym, base;
  };
  const Case cases[] = {
      {" R ", std::nullopt, " IIIa ", "RIIIa", "R"},
      {"R", "R", "IIIa", "RIIIa", "R"},
      {"Ls", std::nullopt, std::nullopt, "Ls", "Ls"},
      {"Ls", "Ls", "IV", "LsIV", "Ls"},
      {"B", std::nullopt, std::nullopt, "B", "B"},
      {"B", std::nullopt, "  ", "B", "B"},
      {"dr", std::nullopt, std::nullopt, "dr", "dr"},
      {std::nullopt, std::nullopt, std::nullopt, "—", ""},
      {std::nullopt, std::nullopt, "IV", "IV", ""},  // class only
      {std::nullopt, "R", "IV", "RIV", "R"},         // OZU only
      {std::nullopt, " Ł ", std::nullopt, "Ł", "Ł"},
      // OFU on another soil: both codes, then the class.
      {"Br", "R", "V", "Br-RV", "Br"},
      {" W ", " Ł ", " IV ", "W-ŁIV", "W"},
      {"Lzr", "Ps", "III", "Lzr-PsIII", "Lzr"},
      {"Wsr", "R", std::nullopt, "Wsr-R", "Wsr"},
      {"Br", "  ", "V", "BrV", "Br"},  // a blank OZU is not given
      {"W-RIVa", std::nullopt, std::nullopt, "W-RIVa", "W-RIVa"},  // written combined: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ofu.value_or("-")) + "/" + std::string(c.ozu.value_or("-")) + "/" +
                 std::string(c.ozk.value_or("-")));
    EXPECT_EQ(uzytek_symbol(c.ofu, c.ozu, c.ozk), (std::pair<std::string, std::string>(c.sym, c.base)));
  }
}

TEST(UzytekOpis, LooksUpTheExactCode) {
  EXPECT_EQ(uzytek_opis("dr"), "Drogi");
  EXPECT_EQ(uzytek_opis("Ł"), "Łąki trwałe");
  EXPECT_EQ(uzytek_opis("Dr"), "");
  EXPECT_EQ(uzytek_opis("RIIIa"), "");
  EXPECT_EQ(uzytek_opis(std::nullopt), "");
}

TEST(CodeTables, HoldTheBuiltInRows) {
  EXPECT_EQ(UZYTEK_OPIS.size(), 23u);
  EXPECT_EQ(RODZAJ_WLAD.size(), 6u);
  EXPECT_EQ(WOJ_TERYT.size(), 16u);
  EXPECT_EQ(*RODZAJ_WLAD.find("7"), "gospodarowanie zasobem nieruchomości");
  EXPECT_EQ(*WOJ_TERYT.find("26"), "świętokrzyskie");
  EXPECT_EQ(UZYTEK_OPIS.begin()->first, "R");
}

}  // namespace
}  // namespace terravid
