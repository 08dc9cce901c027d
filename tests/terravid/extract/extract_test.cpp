/*
 * Checks how assemble_official turns parcels and register data into the nested extract: sections
 * by precinct and area, in them entries by registration unit, and in these one row per parcel. No
 * PDF is made; the tests compare the assembled structures directly. Small helpers build parcels
 * and units with matching default figures, so a test states just what matters to it. The cases
 * cover order, names and their fallbacks, totals and their words, the whole-unit figures, problem
 * flags, and areas too large to write out.
 */
#include "terravid/extract/extract.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terravid/base/number_words.hpp"
#include "terravid/register/reader.hpp"

namespace terravid {
namespace {

using Strings = std::vector<std::string>;

// A parcel of precinct `obreb` in area `je`, numbered `nr`, with id "<je>.<obreb>.<nr>".
Parcel parcel(Text je, Text obreb, Text nr, Text jrg_g = std::nullopt, Area pole_m2 = 1000.0) {
  Parcel p;
  p.je = je;
  p.obreb = obreb;
  p.nr = nr;
  // With any part missing the parcel keeps no id, as in a register without full identifiers. Tests
  // that need another id set it afterwards.
  if (je && obreb && nr) p.id = *je + "." + *obreb + "." + *nr;
  p.jrg_g = jrg_g;
  p.pole_m2 = pole_m2;
  return p;
}

Parcel in_unit(const std::string& nr, const std::string& guid, Text obreb = "0001") {
  return parcel("141201_1", obreb, nr, guid);
}

// The defaults describe a unit of one parcel of 1000 m², just what in_unit makes, so a single such
// parcel counts as the whole unit and adds no whole-unit figures.
RegistrationUnit unit(Text nr, long n_all = 1, double pole_all_m2 = 1000.0) {
  RegistrationUnit u;
  u.nr = nr;
  u.n_all = n_all;
  u.pole_all_m2 = pole_all_m2;
  return u;
}

std::vector<JrgGroup> assemble(const std::vector<Parcel>& dzialki, const RegisterMeta& meta = {},
                               const ProblemSet& problem = {}) {
  return assemble_official(dzialki, meta, RenderContext{}, problem);
}

Strings row_numbers(const JrgEntry& e) {
  Strings out;
  for (const ExtractRow& r : e.dzialki) out.push_back(r.nr);
  return out;
}

TEST(AssembleOfficial, SortsSectionsByPrecinctAsTextWithMissingPrecinctsLast) {
  struct Case {
    Strings in;  // precinct of each parcel, in input order; "" for none
    Strings want;
  };
  // Precincts compare as text, character by character: "0010" comes before "10", and "10" before
  // "9" because '1' is less than '9'. A missing precinct shows as a dash and goes last, even after
  // letters.
  const Case cases[] = {
      {{"0002", "0001", ""}, {"0001", "0002", "—"}},
      {{"0010", "9", "0002", "10", "0001"}, {"0001", "0002", "0010", "10", "9"}},
      {{"", "A1", "0001"}, {"0001", "A1", "—"}},
      {{"0001", "0001", "0001"}, {"0001"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    std::vector<Parcel> dzialki;
    for (const std::string& o : c.in) {
      dzialki.push_back(parcel("141201_1", o.empty() ? Text() : Text(o), "1"));
    }
    Strings got;
    for (const JrgGroup& g : assemble(dzialki)) got.push_back(g.obreb);
    EXPECT_EQ(got, c.want);
  }
}

TEST(AssembleOfficial, GivesEachRegistrationAreaOfOnePrecinctNumberItsOwnSection) {
  RegisterMeta meta;
  meta.je_name.insert_or_assign("141201_1", "Kielce");
  meta.je_name.insert_or_assign("141202_2", "Masłów");
  meta.obreb_name.insert_or_assign("141201_1.0001", "Śródmieście");
  meta.obreb_name.insert_or_assign("141202_2.0001", "Barcza");
  meta.obreb_name.insert_or_assign("0001", "Barcza");
  // The precinct number decides first and the area second: 141200_0 is the smallest area but comes
  // last with precinct 0002. The two areas that share number 0001 stay apart, and the later one
  // keeps its parcels 5 and 6 in input order.
  std::vector<Parcel> dzialki = {parcel("141202_2", "0001", "5"), parcel("141200_0", "0002", "9"),
                                 parcel("141201_1", "0001", "7"), parcel("141202_2", "0001", "6")};

  auto groups = assemble(dzialki, meta);

  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].je, "141201_1");
  EXPECT_EQ(groups[0].je_nazwa, "Kielce");
  EXPECT_EQ(groups[0].obreb_nazwa, "Śródmieście");
  EXPECT_EQ(row_numbers(groups[0].jrg.at(0)), Strings{"7"});
  EXPECT_EQ(groups[1].je, "141202_2");
  EXPECT_EQ(groups[1].je_nazwa, "Masłów");
  EXPECT_EQ(groups[1].obreb_nazwa, "Barcza");
  EXPECT_EQ(row_numbers(groups[1].jrg.at(0)), (Strings{"5", "6"}));
  EXPECT_EQ(groups[2].obreb, "0002");
  EXPECT_EQ(groups[2].je, "141200_0");
}

TEST(AssembleOfficial, FillsTheSectionHeaderFromContextAndNames) {
  struct Case {
    const char* what;
    Text je;
    Text obreb;
    std::vector<std::pair<std::string, std::string>> obreb_names;
    std::string want_je, want_je_nazwa, want_obreb, want_obreb_nazwa;
  };
  // The name is looked up under "area.precinct" first and under the bare number next; an empty
  // name counts as none. A missing or empty area is replaced by a dash before the lookup, which is
  // why the last case finds its name under "—.0001". If both lookups fail, the name stays empty,
  // not a dash.
  const Case cases[] = {
      {"full precinct name first",
       "141201_1",
       "0001",
       {{"0001", "Bare"}, {"141201_1.0001", "Full"}},
       "141201_1",
       "Kielce",
       "0001",
       "Full"},
      {"bare number when the full one has no name",
       "141201_1",
       "0001",
       {{"0001", "Bare"}},
       "141201_1",
       "Kielce",
       "0001",
       "Bare"},
      {"bare number when the full name is empty",
       "141201_1",
       "0001",
       {{"141201_1.0001", ""}, {"0001", "Bare"}},
       "141201_1",
       "Kielce",
       "0001",
       "Bare"},
      {"no name at all", "141201_1", "0002", {{"0001", "Bare"}}, "141201_1", "Kielce", "0002", ""},
      {"no area and no precinct", std::nullopt, std::nullopt, {{"0001", "Bare"}}, "—", "", "—", ""},
      {"empty area", "", "0001", {{"—.0001", "Dash"}}, "—", "", "0001", "Dash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RegisterMeta meta;
    meta.je_name.insert_or_assign("141201_1", "Kielce");
    for (const auto& [k, v] : c.obreb_names) meta.obreb_name.insert_or_assign(k, v);
    RenderContext ctx;
    ctx.woj = "świętokrzyskie";
    ctx.powiat = "kielecki";
    auto groups = assemble_official({parcel(c.je, c.obreb, "1")}, meta, ctx, {});
    ASSERT_EQ(groups.size(), 1u);
    const JrgGroup& g = groups[0];
    EXPECT_EQ(g.woj, "świętokrzyskie");
    EXPECT_EQ(g.powiat, "kielecki");
    EXPECT_EQ(g.je, c.want_je);
    EXPECT_EQ(g.je_nazwa, c.want_je_nazwa);
    EXPECT_EQ(g.obreb, c.want_obreb);
    EXPECT_EQ(g.obreb_nazwa, c.want_obreb_nazwa);
  }
  // Without a context the province and district are empty texts; the dash is kept for a missing
  // area or precinct.
  auto bare = assemble({parcel("141201_1", "0001", "1")});
  EXPECT_EQ(bare.at(0).woj, "");
  EXPECT_EQ(bare.at(0).powiat, "");
}

TEST(AssembleOfficial, KeepsUnitsInOrderOfFirstAppearanceAndRowsInInputOrder) {
  RegisterMeta meta;
  meta.jrg.insert_or_assign("U1", unit("141201_1.0001.G1"));
  meta.jrg.insert_or_assign("U2", unit("141201_1.0001.G2", 2, 2000.0));
  // U2 appears first, so G2 leads although G1 sorts before it. Parcel C joins the entry that A
  // opened.
  auto groups = assemble({in_unit("A", "U2"), in_unit("B", "U1"), in_unit("C", "U2")}, meta);

  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].jrg.size(), 2u);
  EXPECT_EQ(groups[0].jrg[0].nr, "G2");
  EXPECT_EQ(row_numbers(groups[0].jrg[0]), (Strings{"A", "C"}));
  EXPECT_EQ(groups[0].jrg[1].nr, "G1");
  EXPECT_EQ(row_numbers(groups[0].jrg[1]), Strings{"B"});
}

TEST(AssembleOfficial, GathersParcelsWithoutAKnownUnitIntoEmptyEntries) {
  RegisterMeta meta;
  meta.jrg.insert_or_assign("U1", unit("G1"));
  auto groups = assemble({parcel("141201_1", "0001", "1"), in_unit("2", "GONE-1"), parcel("141201_1", "0001", "3"),
                          in_unit("4", "GONE-2"), in_unit("5", "GONE-1")},
                         meta);

  ASSERT_EQ(groups.at(0).jrg.size(), 3u);
  // Parcels without a link share one entry, while each unknown link gets its own. All three show
  // the same dash, so the grouping must go by the link and not by the number displayed.
  const Strings want_rows[] = {{"1", "3"}, {"2", "5"}, {"4"}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const JrgEntry& e = groups[0].jrg[i];
    EXPECT_EQ(e.nr, "—");
    EXPECT_TRUE(e.wlasc.empty());
    EXPECT_FALSE(e.n_all);
    EXPECT_FALSE(e.pole_all);
    EXPECT_FALSE(e.pole_all_slownie);
    EXPECT_EQ(row_numbers(e), want_rows[i]);
  }
}

TEST(AssembleOfficial, AddsWholeUnitFiguresOnlyForAPartOfAUnit) {
  RegisterMeta meta;
  meta.jrg.insert_or_assign("U", unit("G7", 3, 3000.0));
  meta.jrg.insert_or_assign("Z", unit("G8", 0, 0.0));
  // Each parcel has 1000 m². Choosing a and c gives 2 of 3 parcels, so the entry also carries the
  // unit's count and its 3000 m² as 0.3000 ha. With all three chosen there is nothing left to add.
  const Parcel a = in_unit("1", "U"), b = in_unit("2", "U"), c = in_unit("3", "U");

  JrgEntry part = assemble({a, c}, meta).at(0).jrg.at(0);
  EXPECT_EQ(part.n_all, 3);
  EXPECT_EQ(part.pole_all, "0.3000");
  EXPECT_EQ(part.pole_all_slownie, "trzy tysiące metrów kwadratowych");
  EXPECT_EQ(part.slownie, "dwa tysiące metrów kwadratowych");

  JrgEntry whole = assemble({a, b, c}, meta).at(0).jrg.at(0);
  EXPECT_FALSE(whole.n_all);
  EXPECT_FALSE(whole.pole_all);
  EXPECT_FALSE(whole.pole_all_slownie);

  // A unit whose own count is 0 gets no whole-unit figures, although one parcel of it is listed.
  JrgEntry uncounted = assemble({in_unit("9", "Z")}, meta).at(0).jrg.at(0);
  EXPECT_FALSE(uncounted.n_all);
}

TEST(AssembleOfficial, SplitsAUnitAcrossPrecinctsIntoOnePartialEntryEach) {
  RegisterMeta meta;
  meta.jrg.insert_or_assign("U", unit("G7", 2, 2500.0));
  // Both parcels of the unit are chosen, yet each section lists 1 of 2. The comparison is made per
  // entry, not over the whole extract, so both sections state the unit's total of 2500 m².
  auto groups = assemble({in_unit("1", "U", "0002"), in_unit("2", "U", "0001")}, meta);

  ASSERT_EQ(groups.size(), 2u);
  for (const JrgGroup& g : groups) {
    SCOPED_TRACE(g.obreb);
    ASSERT_EQ(g.jrg.size(), 1u);
    EXPECT_EQ(g.jrg[0].dzialki.size(), 1u);
    EXPECT_EQ(g.jrg[0].n_all, 2);
    EXPECT_EQ(g.jrg[0].pole_all, "0.2500");
    EXPECT_EQ(g.jrg[0].pole_all_slownie, "dwa tysiące pięćset metrów kwadratowych");
  }
  EXPECT_EQ(row_numbers(groups[0].jrg[0]), Strings{"2"});
}

TEST(AssembleOfficial, ShortensTheUnitNumberOnlyToALetterAndDigits) {
  struct Case {
    Text nr;
    const char* want;
  };
  // The number is cut to what follows the last dot if that is digits, with at most one plain Latin
  // letter in front. Two letters, a letter after the digits, a blank, a letter without digits or a
  // Polish letter leave the number whole, and a missing or empty one becomes a dash.
  const Case cases[] = {
      {"141201_1.0001.G850", "G850"},
      {"141201_1.0001.850", "850"},
      {"141201_1.0001.g12", "g12"},
      {"G850", "G850"},
      {"850", "850"},
      {"141201_1.0001.GR850", "141201_1.0001.GR850"},
      {"141201_1.0001.850A", "141201_1.0001.850A"},
      {"141201_1.0001.G", "141201_1.0001.G"},
      {"141201_1.0001.Ł12", "141201_1.0001.Ł12"},
      {"141201_1.0001.G 850", "141201_1.0001.G 850"},
      {"141201_1.0001.", "141201_1.0001."},
      {"", "—"},
      {std::nullopt, "—"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nr.value_or("(none)"));
    RegisterMeta meta;
    meta.jrg.insert_or_assign("U", unit(c.nr));
    EXPECT_EQ(assemble({in_unit("1", "U")}, meta).at(0).jrg.at(0).nr, c.want);
  }
}

TEST(AssembleOfficial, CarriesTheUnitSharesWithTheirSubjects) {
  auto jan = std::make_shared<const Subject>(Subject{"Jan Kowalski", "Kielce", std::nullopt, "adres"});
  RegisterMeta meta;
  RegistrationUnit u = unit("G1");
  u.wlasc.push_back(Share{"1/2", "Własność", "wspólność ustawowa", {jan}});
  u.wlasc.push_back(Share{"1/2", "Własność", "", {}});
  meta.jrg.insert_or_assign("U", u);

  JrgEntry e = assemble({in_unit("1", "U")}, meta).at(0).jrg.at(0);
  ASSERT_EQ(e.wlasc.size(), 2u);
  EXPECT_EQ(e.wlasc[0].prefix, "wspólność ustawowa");
  ASSERT_EQ(e.wlasc[0].osoby.size(), 1u);
  // Compares pointers, so the entry must share the very subject of the register, not an equal
  // copy. The second share has no subjects and must still be kept.
  EXPECT_EQ(e.wlasc[0].osoby[0], jan);
  EXPECT_TRUE(e.wlasc[1].osoby.empty());
}

TEST(AssembleOfficial, TotalsTheUnitAreaByCompensatedSumAndWritesItInWords) {
  struct Case {
    const char* what;
    std::vector<Area> areas;
    double want_suma;
    const char* want;
  };
  const Case cases[] = {
      {"missing areas count 0", {1000.25, std::nullopt, 1999.75}, 3000.0, "trzy tysiące metrów kwadratowych"},
      {"every area missing", {std::nullopt, std::nullopt}, 0.0, "zero metrów kwadratowych"},
      // Plain addition of 25 × 0.1 gives 2.500000000000001, which would round to 3.
      {"tenths add up to an exact tie", std::vector<Area>(25, 0.1), 2.5, "dwa metry kwadratowe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Parcel> dzialki;
    for (const Area& a : c.areas) dzialki.push_back(parcel("141201_1", "0001", "1", std::nullopt, a));
    JrgEntry e = assemble(dzialki).at(0).jrg.at(0);
    // Compared exactly, without tolerance, since a tiny error changes the words: 2.5 lies halfway
    // and goes to the even 2, while the least bit more would give 3. The parcels have no unit
    // link, so they all fall into one entry.
    EXPECT_EQ(e.suma, c.want_suma);
    EXPECT_EQ(e.slownie, c.want);
  }
}

TEST(AssembleOfficial, FailsForAUnitAreaBeyondTheWords) {
  // Neither area reaches the limit alone; it is their sum, 6e11 + 4e11 = 1e12, that has no words.
  EXPECT_THROW(assemble({parcel("141201_1", "0001", "1", std::nullopt, 6e11),
                         parcel("141201_1", "0001", "2", std::nullopt, 4e11)}),
               NumberWordsRangeError);
  RegisterMeta meta;
  // The chosen parcel has just 1000 m². The failure comes from the unit's total, which is written
  // out because 1 of its 2 parcels is listed.
  meta.jrg.insert_or_assign("U", unit("G1", 2, 1e12));
  EXPECT_THROW(assemble({in_unit("1", "U")}, meta), NumberWordsRangeError);
}

TEST(AssembleOfficial, FillsRowsFromTheParcel) {
  Parcel p = parcel("141201_1", "0001", "12/3", std::nullopt, 12345.0);
  p.arkusz = "0001_2";
  p.adres = "Kielce, ul. Wrzosowa 44";
  p.kw = "KI1K/00012345/6";
  p.uzytki = {{"RIVa", "R", 10000.0}, {"Bi", "Bi", 2345.0}, {"Xx", "Xx", std::nullopt}};

  ExtractRow r = assemble({p}).at(0).jrg.at(0).dzialki.at(0);
  EXPECT_EQ(r.nr, "12/3");
  EXPECT_EQ(r.id, "141201_1.0001.12/3");
  EXPECT_EQ(r.arkusz, "0001_2");
  EXPECT_EQ(r.adres, "Kielce, ul. Wrzosowa 44");
  EXPECT_EQ(r.pole, "1.2345");
  EXPECT_EQ(r.pole_m2, 12345.0);
  EXPECT_EQ(r.kw, "KI1K/00012345/6");
  EXPECT_FALSE(r.flag);
  // Areas turn from square metres into hectares with four decimals: 2345 gives 0.2345. A kind
  // without a known description keeps its code and gets an empty name, and a missing area shows as
  // a dash.
  const std::vector<ExtractLandUse> want = {
      {"RIVa", "1.0000", "Grunty orne"}, {"Bi", "0.2345", "Inne tereny zabudowane"}, {"Xx", "—", ""}};
  EXPECT_EQ(r.uzytki, want);
}

TEST(AssembleOfficial, ShowsTheIdentifierOrADashForAParcelWithoutNumber) {
  struct Case {
    Text id;
    Text nr;
    const char* want_nr;
    const char* want_id;
  };
  // The number falls back to the identifier and then to a dash, and empty texts count as missing.
  // The identifier has no such fallback: without one it is an empty text.
  const Case cases[] = {
      {"141201_1.0001.7", "7", "7", "141201_1.0001.7"},
      {"141201_1.0001.7", std::nullopt, "141201_1.0001.7", "141201_1.0001.7"},
      {"141201_1.0001.7", "", "141201_1.0001.7", "141201_1.0001.7"},
      {std::nullopt, "7", "7", ""},
      {std::nullopt, std::nullopt, "—", ""},
      {"", std::nullopt, "—", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want_nr);
    Parcel p = parcel("141201_1", "0001", c.nr);
    p.id = c.id;
    ExtractRow r = assemble({p}).at(0).jrg.at(0).dzialki.at(0);
    EXPECT_EQ(r.nr, c.want_nr);
    EXPECT_EQ(r.id, c.want_id);
  }
}

TEST(AssembleOfficial, PutsOneFillerLandUseLineForAParcelWithoutLandUses) {
  struct Case {
    Area pole_m2;
    ExtractLandUse want;
  };
  // The filler line repeats the parcel's whole area beside a dash for the kind, so the land use
  // column is not blank. If the area is missing too, both places show a dash.
  const Case cases[] = {{2500.0, {"—", "0.2500", ""}}, {std::nullopt, {"—", "—", ""}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want.pow);
    ExtractRow r = assemble({parcel("141201_1", "0001", "1", std::nullopt, c.pole_m2)}).at(0).jrg.at(0).dzialki.at(0);
    EXPECT_EQ(r.pole, c.want.pow);
    EXPECT_EQ(r.uzytki, std::vector<ExtractLandUse>{c.want});
  }
}

TEST(AssembleOfficial, FlagsOnlyTheParcelsThatHaveAnIssueThemselves) {
  Parcel a = parcel("141201_1", "0001", "12");  // has an issue
  Parcel b = parcel("141201_1", "0002", "12");  // same number, other precinct
  Parcel other = parcel("141201_1", "0001", "13");
  Parcel no_id = parcel("141201_1", "0001", "14");  // has an issue, known by its number
  // Without an id the parcel is known by its number, so the issue must carry "14" as its third
  // field to match it.
  no_id.id.reset();
  Parcel nameless = parcel("141201_1", "0002", std::nullopt);
  nameless.id.reset();

  struct Case {
    const char* what;
    IssueList issues;
    std::vector<bool> want;  // a, b, other, no_id, nameless
  };
  const Case cases[] = {
      {"by identity", {{"12", "x", a.id}, {"14", "y", Text("14")}}, {true, false, false, true, false}},
      {"a parcel without identity", {{std::nullopt, "z", std::nullopt}}, {false, false, false, false, true}},
      {"no issues", {}, {false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto groups = assemble({a, b, other, no_id, nameless}, {}, ProblemSet(c.issues));
    ASSERT_EQ(groups.size(), 2u);
    // Sections come out by precinct: the first holds a, other and no_id, the second b and
    // nameless. The flags are therefore picked out below in the order that want uses.
    const auto& rows1 = groups[0].jrg.at(0).dzialki;
    const auto& rows2 = groups[1].jrg.at(0).dzialki;
    ASSERT_EQ(rows1.size(), 3u);
    ASSERT_EQ(rows2.size(), 2u);
    std::vector<bool> got = {rows1[0].flag, rows2[0].flag, rows1[1].flag, rows1[2].flag, rows2[1].flag};
    EXPECT_EQ(got, c.want);
  }
}

TEST(AssembleOfficial, AnExportWithHistoryListsEachParcelOnceAndSumsItOnce) {
  Register r = parse(std::string(TERRAVID_TEST_DATA) + "/regress/wersje-archiwalne.gml");
  // The file holds archived versions of its objects. If one of them got through, a parcel would be
  // listed twice and the sum would exceed 2200 m².
  auto groups = assemble(r.dzialki, r.meta);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].obreb_nazwa, "Łąkowa Wola");
  ASSERT_EQ(groups[0].jrg.size(), 2u);
  const JrgEntry& g12 = groups[0].jrg[0];
  EXPECT_EQ(g12.nr, "G12");
  EXPECT_EQ(row_numbers(g12), (Strings{"152/7", "153"}));
  EXPECT_EQ(g12.suma, 2200.0);
  EXPECT_EQ(g12.slownie, m2_slownie(2200.0));
  EXPECT_FALSE(g12.n_all);  // the whole unit is in the extract
  ASSERT_EQ(g12.wlasc.size(), 1u);
  EXPECT_EQ(g12.dzialki[0].uzytki.at(1), (ExtractLandUse{"Br-RIIIa", "0.0400", "Grunty rolne zabudowane"}));
  EXPECT_EQ(row_numbers(groups[0].jrg[1]), (Strings{"201"}));
}

// No placeholder section is made for an empty list.
TEST(AssembleOfficial, GivesNoSectionsForNoParcels) { EXPECT_TRUE(assemble({}).empty()); }

}  // namespace
}  // namespace terravid
