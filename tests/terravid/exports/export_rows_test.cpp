/*
 * Checks the row builders that turn parcels, the register's units and the problem set into table
 * rows, along with the column lists and small formatting helpers they rely on. A Row pairs a list
 * of titles with cell values of text, integer or floating type, and comparisons are strict about
 * that type: 1LL and 1.0 are different cells. Most tests take the shared fixture or build a tiny
 * register with unit and share, call one builder and compare either whole rows through values_of
 * or one column by title. The cross join comes last, since it combines parcels, land uses and
 * holders in one table.
 */
#include "terravid/exports/export_rows.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terravid/base/number_words.hpp"
#include "tests/terravid/exports/export_fixture.hpp"
#include "tests/terravid/exports/value_printer.hpp"

namespace terravid {
namespace {

using testing::export_fixture;
using testing::parcel;
using testing::person;
using Values = std::vector<Value>;

// Leaves the titles behind, so a comparison covers the cells and their order but not the column
// list a row was built with.
std::vector<Values> values_of(const std::vector<Row>& rows) {
  std::vector<Values> out;
  for (const Row& r : rows) out.push_back(r.values);
  return out;
}

// Looks cells up by title, so a test that uses it keeps working when columns are reordered, and an
// unknown title throws instead of giving a wrong cell.
std::vector<Value> column(const std::vector<Row>& rows, std::string_view title) {
  std::vector<Value> out;
  for (const Row& r : rows) out.push_back(r[title]);
  return out;
}

// The defaults describe a unit of one parcel with no shares and no area, so each test spells out
// only what it depends on.
RegistrationUnit unit(Text nr, std::vector<Share> wlasc = {}, long n_all = 1, double pole_all_m2 = 0.0) {
  RegistrationUnit u;
  u.nr = nr;
  u.wlasc = std::move(wlasc);
  u.n_all = n_all;
  u.pole_all_m2 = pole_all_m2;
  return u;
}

Share share(std::string udzial, std::vector<SubjectRef> osoby, std::string prefix = "") {
  return {std::move(udzial), "własność", std::move(prefix), std::move(osoby)};
}

TEST(ExportColumns, ListsHaveTheirLengthsAndTheCrossJoinSharesTheParcelTitles) {
  EXPECT_EQ(COLS_DZIALKI.size(), 14u);
  EXPECT_EQ(COLS_UZYTKI.size(), 5u);
  EXPECT_EQ(COLS_WLADAJACY.size(), 6u);
  EXPECT_EQ(COLS_JRG.size(), 7u);
  EXPECT_EQ(COLS_CROSS.size(), 23u);
  // The first twelve cross-join columns repeat the parcel columns in the same order. The area
  // title alone differs, because the cross join also has a land use area and the two must be told
  // apart.
  for (std::size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    if (COLS_DZIALKI[i] == "Pow. [ha]") {
      EXPECT_EQ(COLS_CROSS[i], "Pow. działki [ha]");
    } else {
      EXPECT_EQ(COLS_CROSS[i], COLS_DZIALKI[i]);
    }
  }
  int hectare_titles = 0;
  // Columns gives the lists, which differ in length, one common type, so a single loop can go
  // through them.
  for (Columns cols :
       {Columns(COLS_DZIALKI), Columns(COLS_UZYTKI), Columns(COLS_WLADAJACY), Columns(COLS_JRG), Columns(COLS_CROSS)}) {
    for (std::string_view t : cols) hectare_titles += is_num_column(t);
  }
  EXPECT_EQ(hectare_titles, 6);  // "Pow. [ha]" stands in two lists
  EXPECT_FALSE(is_num_column("Lp"));
  // The match is exact, including upper and lower case.
  EXPECT_FALSE(is_num_column("pow. [ha]"));
}

TEST(ExportRow, AFailureShowsCellsAsTheirTextOrNumber) {
  struct Case {
    Value value;
    std::string shown;
  };
  // Failure messages must tell the cell types apart, so a floating 1.0 keeps its decimal part
  // while the integer 1 has none. Control characters and a byte that is not complete UTF-8, such
  // as a lone \xC5, appear as hex escapes, while whole Polish letters stay readable.
  const Case cases[] = {
      {std::string("15/2"), "\"15/2\""},
      {std::string("linia 1\r\nlinia 2"), "\"linia 1\\r\\nlinia 2\""},
      {std::string("Spółdzielnia \"Zgoda\"\t\\\x01"), "\"Spółdzielnia \\\"Zgoda\\\"\\t\\\\\\x01\""},
      {std::string("\xC5"), "\"\\xC5\""},
      {1LL, "1"},
      {-7LL, "-7"},
      {1.0, "1.0"},
      {1.2345, "1.2345"},
      {0.0, "0.0"},
      {1e300, "1e+300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(::testing::PrintToString(c.value), c.shown);
  }
  // Inside the containers that the tests compare, too.
  EXPECT_EQ(::testing::PrintToString(Values{2LL, 0.5}), "{ 2, 0.5 }");
  EXPECT_EQ(::testing::PrintToString(MetaPair{"Liczba JRG", 0LL}), "(\"Liczba JRG\", 0)");
}

TEST(ExportRow, LooksValuesUpByTitle) {
  // Values are matched to titles by position, so they must stand in the order of COLS_UZYTKI; 0.5
  // is fourth and answers to "Pow. [ha]".
  Row r{COLS_UZYTKI, {std::string("id"), std::string("7"), std::string("R"), 0.5, std::string("Grunty orne")}};
  EXPECT_EQ(r["Pow. [ha]"], Value(0.5));
  EXPECT_EQ(r["Symbol"], Value(std::string("R")));
  EXPECT_THROW(r["Lp"], std::out_of_range);
}

TEST(ExportHa, RoundsTheExactBinaryQuotientToFourDecimals) {
  struct Case {
    Area m2;
    double want;
  };
  // Decimal ties are decided by the double nearest to the quotient. 1.5 m² is 0.00015 ha, stored
  // slightly below the tie, and gives 0.0001; 2.5 m² is 0.00025 ha, stored slightly above, and
  // gives 0.0003. Rounding the decimal tie to even would give 0.0002 for both. A missing area
  // counts as zero.
  const Case cases[] = {
      {12345.0, 1.2345},   {0.4, 0.0}, {1.5, 0.0001},       {2.5, 0.0003}, {801.5, 0.0801},
      {std::nullopt, 0.0}, {0.0, 0.0}, {-12345.0, -1.2345}, {5.0, 0.0005}, {123456789.0, 12345.6789},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m2 ? std::to_string(*c.m2) : "brak");
    EXPECT_EQ(_ha(c.m2), c.want);
  }
}

TEST(ExportObrebNazwa, PrefersTheFullPrecinctIdentifierThenTheBareNumber) {
  RegisterMeta meta;
  meta.obreb_name.insert_or_assign("141201_1.0001", "Śródmieście");
  // Number 0001 has a different name under each key, so the result shows which key was used. A
  // parcel without je can only find the bare one.
  meta.obreb_name.insert_or_assign("0001", "Inna nazwa");
  meta.obreb_name.insert_or_assign("0002", "Barcza");
  struct Case {
    Text je, obreb;
    std::string want;
  };
  const Case cases[] = {
      {"141201_1", "0001", "Śródmieście"},  {"141201_1", "0002", "Barcza"},
      {std::nullopt, "0001", "Inna nazwa"}, {"141201_1", "0003", ""},
      {"141201_1", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.obreb.value_or("brak"));
    Parcel d;
    d.je = c.je;
    d.obreb = c.obreb;
    EXPECT_EQ(_obreb_nazwa(meta, d), c.want);
  }
}

TEST(ExportWladajacySkrot, NamesTheFirstHolderAndCountsFurtherShares) {
  auto jan = person("KOWALSKI JAN", "");
  auto anna = person("KOWALSKA ANNA", "");
  auto nameless = person("", "");
  struct Case {
    const char* what;
    std::vector<Share> wlasc;
    std::string want;
  };
  // The suffix counts shares, not people: a couple holding one share gets none, and three shares
  // give "(+2)" even when two name the same person. Only the very first subject is considered, so
  // when it is absent or has no name the placeholder appears, even if a later one is named.
  const std::vector<Case> cases = {
      {"no shares", {}, ""},
      {"one share of a couple", {share("1/1", {jan, anna}, "wspólność ustawowa")}, "KOWALSKI JAN"},
      {"three shares", {share("1/3", {jan}), share("1/3", {anna}), share("1/3", {anna})}, "KOWALSKI JAN (+2)"},
      {"first share without subjects", {share("1/2", {}), share("1/2", {jan})}, "(podmiot) (+1)"},
      {"first subject without a name", {share("1/1", {nameless, jan})}, "(podmiot)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RegistrationUnit u = unit("1", c.wlasc);
    EXPECT_EQ(_wladajacy_skrot(&u), c.want);
  }
  // A null unit is a valid argument and stands for a parcel whose link leads nowhere.
  EXPECT_EQ(_wladajacy_skrot(nullptr), "");
}

TEST(ExportRowsDzialki, GivesOneRowPerParcelWithTheUnitAndTheMark) {
  auto f = export_fixture();
  auto rows = _rows_dzialki(f.dzialki, f.meta, f.problem);
  ASSERT_EQ(rows.size(), 4u);
  using S = std::string;
  // The cells follow COLS_DZIALKI, and the line break in the remarks is kept as it is. The holder
  // cell ends in "(+1)" because the couple has the first share and the cooperative the second.
  EXPECT_EQ(rows[0].values, (Values{1LL, S("15/2"), S("AR_3"), S("141201_1.0001.AR_3.15/2"), S("0001"),
                                    S("Śródmieście"), S("141201_1.0001.12"), S("1.1"), S("Kielce, ul. Polna"), 1.2345,
                                    S("KI1L/00012345/6"), S("linia 1\nlinia 2"), S("KOWALSKI JAN (+1)"), S("")}));
  // Missing area, problem parcel.
  EXPECT_EQ(rows[1]["Pow. [ha]"], Value(0.0));
  // The area of this parcel is unknown, yet its cell is the number 0.0 and not an empty text, so
  // the column stays numeric. The mark comes from the problem set.
  EXPECT_EQ(rows[1]["Ostrzeżenie"], Value(S("⚠")));
  // Precinct named under its bare number; a share without subjects.
  EXPECT_EQ(rows[2]["Nazwa obrębu"], Value(S("Barcza")));
  EXPECT_EQ(rows[2]["Władający (skrót)"], Value(S("(podmiot)")));
  // Broken unit link: no unit values, still a row.
  EXPECT_EQ(rows[3].values, (Values{4LL, S("8"), S(""), S("141201_1.0002.8"), S("0002"), S("Barcza"), S(""), S(""),
                                    S(""), 0.0003, S(""), S(""), S(""), S("")}));
  EXPECT_TRUE(_rows_dzialki({}, f.meta, f.problem).empty());
}

TEST(ExportRowsDzialki, MarksParcelsByIdentityNotByNumber) {
  // Parcel 12 of two precincts and two parcels without any identity.
  Parcel a = parcel("0001", "12", 1.0, std::nullopt);
  Parcel b = parcel("0002", "12", 1.0, std::nullopt);
  Parcel none1, none2;
  ProblemSet problem;
  problem.add(parcel_key(a));
  // The empty key matches every parcel without an identity, so both none1 and none2 get the mark.
  problem.add(std::nullopt);
  // Parcel a is passed twice: both rows are marked, and Lp still counts positions from 1 to 5,
  // because the list is not freed of duplicates.
  auto rows = _rows_dzialki({a, b, none1, none2, a}, RegisterMeta{}, problem);
  using S = std::string;
  EXPECT_EQ(column(rows, "Ostrzeżenie"), (Values{S("⚠"), S(""), S("⚠"), S("⚠"), S("⚠")}));
  EXPECT_EQ(column(rows, "Lp"), (Values{1LL, 2LL, 3LL, 4LL, 5LL}));
}

TEST(ExportRowsUzytki, GivesEachLandUseOfEachParcelInOrder) {
  auto f = export_fixture();
  using S = std::string;
  // Parcel 8 has no land uses and so gives no row. Symbol ZZ has no known description and no area,
  // which leaves an empty text and 0.0 without dropping the row.
  std::vector<Values> want = {
      {S("141201_1.0001.AR_3.15/2"), S("15/2"), S("RIVa"), 1.0, S("Grunty orne")},
      {S("141201_1.0001.AR_3.15/2"), S("15/2"), S("ŁIII"), 0.2345, S("Łąki trwałe")},
      {S("141201_1.0001.16"), S("16"), S("Bp"), 0.05, S("Zurbanizowane tereny niezabudowane lub w trakcie zabudowy")},
      {S("141201_1.0001.16"), S("16"), S("ZZ"), 0.0, S("")},
      {S("141201_1.0002.7"), S("7"), S("PsIV"), 0.0801, S("Pastwiska trwałe")},
  };
  EXPECT_EQ(values_of(_rows_uzytki(f.dzialki)), want);
  EXPECT_TRUE(_rows_uzytki({}).empty());
}

TEST(ExportRowsWladajacy, ListsEachTouchedUnitOnceInOrderOfItsFirstParcel) {
  RegisterMeta meta;
  meta.jrg.insert_or_assign(
      "A", unit("JA", {share("1/2", {person("JAN", "Kielce"), person("ANNA", "Kielce")}, "wspólność ustawowa"),
                       share("1/2", {})}));
  meta.jrg.insert_or_assign("B", unit("JB", {share("1/1", {person("PIOTR", "")})}));
  meta.jrg.insert_or_assign("C", unit("JC"));                                        // no shares
  meta.jrg.insert_or_assign("D", unit("JD", {share("1/1", {person("NIKT", "")})}));  // not chosen
  // Unit A is reached by the first and third parcels but listed once, ahead of B. The parcel
  // without a link and the one whose link names no unit add nothing.
  std::vector<Parcel> dzialki = {parcel("1", "1", 1.0, "A"),          parcel("1", "2", 1.0, "B"),
                                 parcel("1", "3", 1.0, "A"),          parcel("1", "4", 1.0, "C"),
                                 parcel("1", "5", 1.0, std::nullopt), parcel("1", "6", 1.0, "ZERWANY")};
  using S = std::string;
  // Each subject of a share gets its own row with the share's values repeated. A share without
  // subjects still gives one row with empty name and address, whereas unit C, which has no shares,
  // gives none.
  std::vector<Values> want = {
      {S("JA"), S("1/2"), S("własność"), S("wspólność ustawowa"), S("JAN"), S("Kielce")},
      {S("JA"), S("1/2"), S("własność"), S("wspólność ustawowa"), S("ANNA"), S("Kielce")},
      {S("JA"), S("1/2"), S("własność"), S(""), S(""), S("")},
      {S("JB"), S("1/1"), S("własność"), S(""), S("PIOTR"), S("")},
  };
  EXPECT_EQ(values_of(_rows_wladajacy(dzialki, meta)), want);
  EXPECT_TRUE(_rows_wladajacy({}, meta).empty());
}

TEST(ExportRowsJrg, SumsTheChosenParcelsOfEachUnitKeyInOrderOfFirstAppearance) {
  RegisterMeta meta;
  meta.jrg.insert_or_assign("A", unit("JA", {}, 5, 90000.0));
  // The links repeat and mix on purpose: A is at positions one and three, the parcels without a
  // link at four and six, and X1 and X2 are not in the unit map.
  std::vector<Parcel> dzialki = {
      parcel("0001", "1", 10000.0, "A"),       parcel("0002", "2", 2.5, "X1"),
      parcel("0003", "3", 2345.5, "A"),        parcel("0004", "4", std::nullopt, std::nullopt),
      parcel("0005", "5", std::nullopt, "X2"), parcel("0006", "6", 1.5, std::nullopt),
  };
  using S = std::string;
  // Hectares and words are rounded separately from the same sum in m². For X1, 2.5 m² gives 0.0003
  // ha, while the words take the tie to the even whole metre and say two. The parcels without a
  // link add up to 1.5 m², which gives 0.0001 ha and again two metres. The last two cells hold the
  // unit's own count and area when the unit is known, and otherwise repeat the figures of the
  // chosen parcels.
  std::vector<Values> want = {
      // Only part of A was chosen; its precinct is that of its first chosen parcel.
      {S("JA"), S("0001"), 2LL, 1.2346, S(m2_slownie(12345.5)), 5LL, 9.0},
      // GUIDs the unit map lacks: each its own group, counted alone.
      {S(""), S("0002"), 1LL, 0.0003, S("dwa metry kwadratowe"), 1LL, 0.0003},
      // Parcels without a link form one group.
      {S(""), S("0004"), 2LL, 0.0001, S("dwa metry kwadratowe"), 2LL, 0.0001},
      {S(""), S("0005"), 1LL, 0.0, S("zero metrów kwadratowych"), 1LL, 0.0},
  };
  EXPECT_EQ(values_of(_rows_jrg(dzialki, meta)), want);
  // Spells out the wording once as a literal, because the expected row above obtains it from
  // m2_slownie itself. The sum 12345.5 is a tie and goes to the even 12346.
  EXPECT_EQ(std::get<std::string>(want[0][4]), "dwanaście tysięcy trzysta czterdzieści sześć metrów kwadratowych");
  EXPECT_TRUE(_rows_jrg({}, meta).empty());
}

TEST(ExportRowsJrg, SumsManyAreasWithoutDrift) {
  // Ten thousand parcels of 0.1 m² and one of 0.5 m² make 1000.5 m², a tie that goes to the even 1000; a
  // plain running sum drifts past the tie and would give 1001.
  std::vector<Parcel> dzialki(10000, parcel("0001", "1", 0.1, "A"));
  dzialki.push_back(parcel("0001", "2", 0.5, "A"));
  // The register is empty, so link A names no unit, but the key alone is enough to gather all
  // 10001 parcels into one group.
  auto rows = _rows_jrg(dzialki, RegisterMeta{});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["Słownie"], Value(std::string("jeden tysiąc metrów kwadratowych")));
}

TEST(ExportRowsMetadane, TakesTheContextAndCountsParcelsAndUnitKeys) {
  auto f = export_fixture();
  using S = std::string;
  // The first authority line of the fixture is empty and is skipped. The province comes from the
  // register because the context has none. Three unit keys are counted for four parcels: two share
  // G-A, and G-BRAK counts although no unit has that key.
  std::vector<MetaPair> want = {
      {"Organ", S("Starosta Kielecki")},
      {"Województwo", S("świętokrzyskie")},
      {"Powiat", S("kielecki")},
      {"Źródło danych", S("Starostę Kieleckiego")},
      {"Licencja nr", S("L.6640.1.2024")},
      {"Data licencji", S("2024-05-01")},
      {"Znak sprawy", S("GK.6642.15.2024")},
      {"Tytuł dokumentu", S("WYKAZ Z REJESTRU GRUNTÓW")},
      {"Liczba działek", 4LL},
      {"Liczba JRG", 3LL},
  };
  EXPECT_EQ(_rows_metadane(f.dzialki, f.meta, f.ctx), want);

  RenderContext ctx;
  ctx.woj = "mazowieckie";
  ctx.tytul = "WYPIS";
  ctx.organ_lines = std::vector<std::string>{"", "  ", "Starosta"};
  // This context has its own province and title, which win over the register and the default. Two
  // parcels without a link count as one unit key.
  auto pairs = _rows_metadane({parcel("1", "1", 1.0, std::nullopt), parcel("1", "2", 1.0, std::nullopt)}, f.meta, ctx);
  EXPECT_EQ(pairs[0].second, Value(S("  ")));  // lines are not trimmed
  EXPECT_EQ(pairs[1].second, Value(S("mazowieckie")));
  EXPECT_EQ(pairs[7].second, Value(S("WYPIS")));
  EXPECT_EQ(pairs[9].second, Value(1LL));
}

TEST(ExportRowsMetadane, WithoutContextGivesEmptyTextsAndTheDefaults) {
  RegisterMeta meta;
  meta.woj = "świętokrzyskie";
  auto pairs = _rows_metadane({}, meta);
  ASSERT_EQ(pairs.size(), 10u);
  using S = std::string;
  // The indices left out are the province, the title and the two counts, which have a value even
  // without a context.
  for (std::size_t i : {0u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(pairs[i].first);
    EXPECT_EQ(pairs[i].second, Value(S("")));
  }
  EXPECT_EQ(pairs[1].second, Value(S("świętokrzyskie")));
  EXPECT_EQ(pairs[7].second, Value(S("WYKAZ Z REJESTRU GRUNTÓW")));
  EXPECT_EQ(pairs[8].second, Value(0LL));
  EXPECT_EQ(pairs[9].second, Value(0LL));
}

// Reads both marker columns as integers. std::get throws if a cell holds another type, so a marker
// written as text or floating number fails the test too.
std::vector<std::pair<long long, long long>> markers(const std::vector<Row>& rows) {
  std::vector<std::pair<long long, long long>> out;
  for (const Row& r : rows) {
    out.emplace_back(std::get<long long>(r["Pierwszy wiersz działki"]),
                     std::get<long long>(r["Pierwszy wiersz użytku"]));
  }
  return out;
}

TEST(ExportRowsCrossjoin, MultipliesLandUsesByPairsWithFirstRowMarkers) {
  // Land uses R and Ł; a marriage share and a share of one subject.
  auto f = export_fixture();
  auto rows = _rows_crossjoin({f.dzialki[0]}, f.meta, f.problem);
  using Markers = std::vector<std::pair<long long, long long>>;
  // Two land uses times three holder pairs, two spouses and one cooperative, make six rows. The
  // parcel marker is set on the first row only, the land use marker on rows one and four, where
  // RIVa and ŁIII begin.
  EXPECT_EQ(markers(rows), (Markers{{1, 1}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}}));
  using S = std::string;
  EXPECT_EQ(column(rows, "Użytek"), (Values{S("RIVa"), S("RIVa"), S("RIVa"), S("ŁIII"), S("ŁIII"), S("ŁIII")}));
  EXPECT_EQ(column(rows, "Podmiot"), (Values{S("KOWALSKI JAN"), S("KOWALSKA ANNA"), S("Spółdzielnia \"Zgoda\""),
                                             S("KOWALSKI JAN"), S("KOWALSKA ANNA"), S("Spółdzielnia \"Zgoda\"")}));
  EXPECT_EQ(column(rows, "Wspólność"), (Values{S("wspólność ustawowa"), S("wspólność ustawowa"), S(""),
                                               S("wspólność ustawowa"), S("wspólność ustawowa"), S("")}));
  EXPECT_EQ(rows[0].values, (Values{1LL,
                                    S("15/2"),
                                    S("AR_3"),
                                    S("141201_1.0001.AR_3.15/2"),
                                    S("0001"),
                                    S("Śródmieście"),
                                    S("141201_1.0001.12"),
                                    S("1.1"),
                                    S("Kielce, ul. Polna"),
                                    1.2345,
                                    S("KI1L/00012345/6"),
                                    S("linia 1\nlinia 2"),
                                    S("RIVa"),
                                    1.0,
                                    S("Grunty orne"),
                                    S("1/2"),
                                    S("współwłasność"),
                                    S("wspólność ustawowa"),
                                    S("KOWALSKI JAN"),
                                    S("ul. Polna 1, 25-001 Kielce"),
                                    S(""),
                                    1LL,
                                    1LL}));
}

TEST(ExportRowsCrossjoin, FillsTheEmptyLandUseAndTheEmptyPair) {
  auto f = export_fixture();
  // Parcel 8: no land uses and a unit link that names no unit.
  auto rows = _rows_crossjoin({f.dzialki[3]}, f.meta, f.problem);
  // An empty land use and an empty holder pair stand in for the missing ones, so the product is
  // one row and the parcel does not drop out. That row is first for both markers.
  ASSERT_EQ(rows.size(), 1u);
  using S = std::string;
  EXPECT_EQ(rows[0].values, (Values{1LL,       S("8"),      S(""), S("141201_1.0002.8"),
                                    S("0002"), S("Barcza"), S(""), S(""),
                                    S(""),     0.0003,      S(""), S(""),
                                    S(""),     0.0,         S(""), S(""),
                                    S(""),     S(""),       S(""), S(""),
                                    S(""),     1LL,         1LL}));

  // A unit without shares: one row per land use, each first of its land use.
  RegisterMeta meta;
  meta.jrg.insert_or_assign("A", unit("JA"));
  Parcel p = parcel("0001", "1", 100.0, "A", {{"R", "R", 50.0}, {"Ł", "Ł", 50.0}});
  using Markers = std::vector<std::pair<long long, long long>>;
  // With no shares there is one empty pair per land use, so each row opens a land use but only the
  // first opens the parcel.
  EXPECT_EQ(markers(_rows_crossjoin({p}, meta, {})), (Markers{{1, 1}, {0, 1}}));

  // A share without subjects keeps its own values.
  auto b = _rows_crossjoin({f.dzialki[2]}, f.meta, f.problem);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0]["Udział"], Value(S("1/1")));
  EXPECT_EQ(b[0]["Forma władania"], Value(S("użytkowanie wieczyste")));
  EXPECT_EQ(b[0]["Podmiot"], Value(S("")));
}

TEST(ExportRowsCrossjoin, CountsParcelsInLpAndMarksEachParcelOnEveryRow) {
  auto f = export_fixture();
  auto rows = _rows_crossjoin(f.dzialki, f.meta, f.problem);
  // The parcels give 6, 6, 1 and 1 rows: two land uses by three pairs for each of the first two,
  // then a single row for parcels 7 and 8.
  ASSERT_EQ(rows.size(), 14u);
  std::size_t expected = 0;
  // crossjoin_row_count works out the size without building rows, so its total has to agree with
  // what the builder returns.
  for (const Parcel& d : f.dzialki) expected += crossjoin_row_count(d, f.meta);
  EXPECT_EQ(expected, rows.size());

  using S = std::string;
  Values lp, warn;
  double parcel_sum = 0, use_sum = 0;
  for (const Row& r : rows) {
    lp.push_back(r["Lp"]);
    warn.push_back(r["Ostrzeżenie"]);
    // The markers let a reader add up areas from the repeated rows. Adding only marked rows counts
    // parcel 15/2 once as 1.2345 ha; without the check it would be counted six times.
    if (r["Pierwszy wiersz działki"] == Value(1LL)) parcel_sum += std::get<double>(r["Pow. działki [ha]"]);
    if (r["Pierwszy wiersz użytku"] == Value(1LL)) use_sum += std::get<double>(r["Pow. użytku [ha]"]);
  }
  EXPECT_EQ(lp, (Values{1LL, 1LL, 1LL, 1LL, 1LL, 1LL, 2LL, 2LL, 2LL, 2LL, 2LL, 2LL, 3LL, 4LL}));
  Values want_warn(14, Value(S("")));
  // Rows 6 to 11 belong to parcel 16, the only one in the problem set, and each of them carries
  // the mark.
  for (int i = 6; i < 12; ++i) want_warn[i] = S("⚠");
  EXPECT_EQ(warn, want_warn);
  EXPECT_DOUBLE_EQ(parcel_sum, 1.2345 + 0.0 + 0.0801 + 0.0003);
  EXPECT_DOUBLE_EQ(use_sum, 1.0 + 0.2345 + 0.05 + 0.0 + 0.0801 + 0.0);
  EXPECT_TRUE(_rows_crossjoin({}, f.meta, f.problem).empty());
}

}  // namespace
}  // namespace terravid
