/*
 * Checks the functions that turn raw GML text into values: the parts of a parcel identifier, areas
 * in square metres and lists of coordinates. An area that cannot be read gives no value, while a
 * bad coordinate throws CoordinateError with its line. The coordinate tests load a small XML
 * document for each case, because poslist works on a node and its descendants.
 */
#include "terravid/register/field_values.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "terravid/base/error.hpp"

namespace terravid {
namespace {

TEST(SplitIddzialki, SplitsAreaPrecinctSheetAndNumber) {
  struct Case {
    std::optional<std::string_view> in;
    ParcelIdParts want;
  };
  // The first two dotted parts are the area and the precinct. A third part beginning with "ar" in
  // any letter case is the sheet, so Arkusz1 is one and B12 is not. The rest is the number with
  // its dots, as in 12.4. A closing dot after the sheet gives an empty number, not a missing one.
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
  // A comma is read as the decimal point, so 1,2345 ha becomes 12345 m². The text 1.234,5 then has
  // two points and is refused, as are inner spaces and values that are not finite, 1e400 among
  // them. A missing or empty unit means square metres.
  const Case cases[] = {
      {"1,2345", "ha", 12345.0},
      {"523", "m2", 523.0},
      {"523", std::nullopt, 523.0},
      {"0.5", "HA", 5000.0},
      {"0.5", "Ha", 5000.0},
      {"2", "", 2.0},
      {"1 234,5", std::nullopt, std::nullopt},
      {"1.234,5", std::nullopt, std::nullopt},
      {"abc", "ha", std::nullopt},
      {std::nullopt, "ha", std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"NaN", "ha", std::nullopt},
      {"-infinity", std::nullopt, std::nullopt},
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
  // Each step takes srsDimension numbers and keeps the first two: seven numbers at dimension 3
  // give two points and the seventh is dropped. Values such as 2.5, trzy and 0 fall back to 2. The
  // text 1_0 is read as ten, so ten numbers make one point, and a dimension longer than the list
  // makes none.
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
  // Out-of-range exponents are accepted here: 1e-400 becomes zero and 1e400 infinity, unlike in
  // to_m2, where 1e400 gives no value.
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
    // The root is the pos element itself, so poslist must look at the node it is given and not
    // only below it.
    Outline got = poslist(d.root());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], c.want);
    // -0.0 equals 0.0 under ==, so the sign of zero needs a check of its own.
    EXPECT_EQ(std::signbit(got[0].first), std::signbit(c.want.first));
  }
  // Infinity is a coordinate but no spelling of NaN is, and a token must be a number from its
  // first to its last character.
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

}  // namespace
}  // namespace terravid
