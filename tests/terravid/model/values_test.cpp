/*
 * Checks how land-register values become text: areas in hectares, land-use symbols with their base
 * code, and descriptions looked up by code. The table-driven tests walk an array of cases and name
 * the current one through SCOPED_TRACE, so a failure points at its row. The last test pins the
 * sizes of the code tables and a few of their entries.
 */
#include "terravid/model/values.hpp"

#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "terravid/model/code_tables.hpp"

namespace terravid {
namespace {

TEST(Ha, PrintsFourDecimalsHalfToEven) {
  struct Case {
    Area in;
    std::string_view want;
  };
  // 10312.5 m² is exactly 1.03125 ha, a tie between 1.0312 and 1.0313, and the even last digit
  // wins. 1e12 m² still prints in full, while 1e300 switches to exponent form.
  const Case cases[] = {{12345.0, "1.2345"},     {5.0, "0.0005"},          {0.0, "0.0000"},
                        {1234567.8, "123.4568"}, {10312.5, "1.0312"},      {std::nullopt, "—"},
                        {-12345.0, "-1.2345"},   {1e12, "100000000.0000"}, {1e300, "1e+296"}};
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
  // Codes are trimmed before they are compared, so " R " and "R" count as equal and are written
  // once. The base is the OFU when it is given, else the OZU, and stays empty when there is only a
  // class.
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
      {"Br", "  ", "V", "BrV", "Br"},                              // a blank OZU is not given
      {"W-RIVa", std::nullopt, std::nullopt, "W-RIVa", "W-RIVa"},  // written combined: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ofu.value_or("-")) + "/" + std::string(c.ozu.value_or("-")) + "/" +
                 std::string(c.ozk.value_or("-")));
    EXPECT_EQ(uzytek_symbol(c.ofu, c.ozu, c.ozk), (std::pair<std::string, std::string>(c.sym, c.base)));
  }
}

TEST(UzytekOpis, LooksUpTheExactCode) {
  // Letter case matters, and a symbol joined with its class, such as RIIIa, is not a key. A code
  // that is not found and a missing code both give empty text.
  EXPECT_EQ(uzytek_opis("dr"), "Drogi");
  EXPECT_EQ(uzytek_opis("Ł"), "Łąki trwałe");
  EXPECT_EQ(uzytek_opis("Dr"), "");
  EXPECT_EQ(uzytek_opis("RIIIa"), "");
  EXPECT_EQ(uzytek_opis(std::nullopt), "");
}

TEST(CodeTables, HoldTwentyThreeLandUsesSixPossessionKindsAndSixteenVoivodeships) {
  EXPECT_EQ(UZYTEK_OPIS.size(), 23u);
  EXPECT_EQ(RODZAJ_WLAD.size(), 6u);
  EXPECT_EQ(WOJ_TERYT.size(), 16u);
  EXPECT_EQ(*RODZAJ_WLAD.find("7"), "gospodarowanie zasobem nieruchomości");
  EXPECT_EQ(*WOJ_TERYT.find("26"), "świętokrzyskie");
  EXPECT_EQ(UZYTEK_OPIS.begin()->first, "R");
}

}  // namespace
}  // namespace terravid
