// The parcel list's rows without Tk: cells, owner summary, filter text, sort orders and colours.
#include "app/logic/parcel_rows.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace terravid::app {
namespace {

// The tests build parcels and a small register in memory and check the text and order the list
// shows for them. A parcel's jrg_g is the key into the register's units, from which the unit
// segment and the owner summary are taken. Those two feed the cells, the filter text and the sort
// keys, so the same sample register serves most tests. Filtering works on lowered text kept per
// parcel position and picks from an order that was made beforehand.
Parcel parcel(Text nr, Text obreb = std::nullopt, Text jrg_g = std::nullopt, Area pole = std::nullopt,
              std::vector<std::string> uzytki = {}) {
  Parcel d;
  d.nr = std::move(nr);
  d.obreb = std::move(obreb);
  d.jrg_g = std::move(jrg_g);
  d.pole_m2 = pole;
  // Reads the fields of d, since the parameters were already moved from. Number "10" in precinct
  // "0002" gives "142301_1.0002.10"; a parcel without a number keeps the default id.
  if (d.nr) d.id = "142301_1." + d.obreb.value_or("0000") + "." + *d.nr;
  for (std::string& s : uzytki) d.uzytki.push_back(LandUse{s, "", std::nullopt});
  return d;
}

// An empty list of names gives a share with no subject, which the owner summary must cope with.
Share share(std::vector<std::string> names) {
  Share s;
  for (std::string& n : names)
    s.osoby.push_back(std::make_shared<const Subject>(Subject{n, "", std::nullopt, "adres"}));
  return s;
}

RegistrationUnit unit(Text nr, std::vector<Share> shares) {
  RegistrationUnit u;
  u.nr = std::move(nr);
  u.wlasc = std::move(shares);
  return u;
}

// Units: one owner; three shares whose first has no subject; a number without dots; no shares.
RegisterMeta sample_meta() {
  RegisterMeta m;
  m.jrg.insert_or_assign("A", unit("142301_1.0001.G12", {share({"Kowalski Jan", "Kowalska Anna"})}));
  m.jrg.insert_or_assign("B", unit("142301_1.0002.G3", {share({}), share({"Nowak Ewa"}), share({"Żak Łucja"})}));
  m.jrg.insert_or_assign("C", unit("G7", {share({"Gmina Wierzbno"}), share({"Skarb Państwa"})}));
  m.jrg.insert_or_assign("D", unit(std::nullopt, {}));
  return m;
}

TEST(ParcelRows, UnitSegmentAndOwnerSummaryComeFromAKnownUnitElseStayEmpty) {
  const RegisterMeta meta = sample_meta();
  struct Case {
    Text jrg_g;
    std::string_view segment;
    std::string_view owner;
  };
  // The segment is what follows the last dot of the unit's number, or the whole number when it has
  // no dot. The summary names the first subject of the first share and counts the other shares,
  // not the other people: A has two people in one share and gets no count, while B has an empty
  // first share, so a blank name stands before "(+2)". D is known but bare and NIEMA is no key at
  // all; both stay empty.
  const Case cases[] = {
      {"A", "G12", "Kowalski Jan"},
      {"B", "G3", "  (+2)"},
      {"C", "G7", "Gmina Wierzbno  (+1)"},
      {"D", "", ""},
      {"NIEMA", "", ""},
      {std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jrg_g.value_or("(brak)"));
    const Parcel d = parcel("1", "0001", c.jrg_g);
    EXPECT_EQ(unit_segment(meta, d), c.segment);
    EXPECT_EQ(owner_summary(meta, d), c.owner);
  }
}

TEST(ParcelRows, CellsMarkFlaggedParcelsAndShowMissingDataEmpty) {
  const RegisterMeta meta = sample_meta();
  const Parcel flagged = parcel("12", "0001", "A", 12345.0, {"RIIIa", "Br-RV", "dr"});
  // Shares its number with the flagged parcel but lies in another precinct, so a mark set by
  // number alone would wrongly appear here as well. Its area of 0 is a known value and prints as
  // "0.0000", unlike a missing one.
  const Parcel same_number_elsewhere = parcel("12", "0002", "B", 0.0);
  const Parcel bare = parcel(std::nullopt);
  const ProblemSet problem(IssueList{{flagged.nr, "x", parcel_key(flagged)}});

  const RowCells a = row_cells(meta, problem, flagged);
  EXPECT_EQ(a.nr, "12 ⚠");
  EXPECT_EQ(a.obreb, "0001");
  EXPECT_EQ(a.jrg, "G12");
  EXPECT_EQ(a.uzytki, "RIIIa, Br-RV, dr");
  // 12345 / 10000 with four decimals.
  EXPECT_EQ(a.pow, "1.2345");
  EXPECT_EQ(a.wlad, "Kowalski Jan");
  EXPECT_EQ(row_cells(meta, problem, same_number_elsewhere).nr, "12");
  EXPECT_EQ(row_cells(meta, problem, same_number_elsewhere).pow, "0.0000");

  const RowCells b = row_cells(meta, problem, bare);
  // With nothing known about the parcel, only column 4 gets a dash; the rest must be empty
  // strings.
  for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(b[c], c == 4 ? "—" : "");
  }
}

TEST(ParcelRows, TheFilterSearchesNumberPrecinctUnitLandUsesAndOwnerIgnoringCase) {
  const RegisterMeta meta = sample_meta();
  const Parcel d = parcel("12/3", "0001", "A", 5000.0, {"ŁIV", "RIIIa"});
  const std::string blob = filter_blob(d, unit_segment(meta, d), land_use_text(d), owner_summary(meta, d));
  // The fields are joined by single spaces in lower case, Polish letters included. An entry can
  // therefore match across two neighbouring fields.
  EXPECT_EQ(blob, "12/3 0001 g12 łiv, riiia kowalski jan");

  struct Case {
    std::string_view entry;
    bool matches;
  };
  constexpr Case cases[] = {
      {"  KOWALSKI ", true},  // blanks around it and capitals
      {"ŁIV", true},          // Polish capitals
      {"3 0001", true},       // across the number and the precinct
      {"   ", true},          // blanks only: every row
      {"⚠", false},           // the mark is not searched
      {"0.5000", false},      // nor the area
      {"☐", false},           // nor the tick cell
      {"kowalska", false},    // only the first owner is in the summary
  };
  // The parcel under test sits at position 1 between a similar text and an empty one, so a match
  // that leaks into a neighbouring row would show up.
  FilterTexts blobs;
  blobs.add("4 0001 g1 r jan");
  blobs.add(blob);
  blobs.add("");
  // Descending on purpose: the filter must keep the order it is given, not return positions in
  // ascending order.
  const std::vector<std::uint32_t> order{2, 1, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // A blank entry is trimmed to nothing and lets the whole order through; otherwise the answer
    // is position 1 or no row.
    const std::vector<std::uint32_t> want =
        c.entry.find_first_not_of(' ') == std::string_view::npos
            ? order
            : (c.matches ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{});
    EXPECT_EQ(filter_rows(order, blobs, filter_text(c.entry)), want);
  }
  EXPECT_EQ(blobs[1], blob);
  EXPECT_EQ(blobs[2], "");
}

TEST(ParcelRows, FilterTextsMovedInFromStretchesKeepTheirRowsInOrder) {
  FilterTexts all;
  all.reserve(5, 0);
  all.add("a");
  FilterTexts stretch;
  stretch.add("bb");
  stretch.add("");
  FilterTexts next;
  next.add("dddd");
  // Appending must shift the moved rows by the number already held: "bb" and "" become 1 and 2,
  // and "dddd" becomes 3.
  all.append(std::move(stretch));
  all.append(std::move(next));
  all.add("eeeee");  // after the moved-in buffers
  // An empty stretch adds no row, so the size stays 5.
  all.append(FilterTexts());
  ASSERT_EQ(all.size(), 5u);
  const std::vector<std::string_view> want{"a", "bb", "", "dddd", "eeeee"};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(all[i], want[i]) << i;
  // Searches across the joined stretches and must report the position in the whole, not the one
  // within its stretch.
  EXPECT_EQ(filter_rows({4, 3, 2, 1, 0}, all, "d"), std::vector<std::uint32_t>{3});
}

// The positions of `dzialki` sorted, as numbers of the parcels.
std::vector<std::string> sorted_numbers(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                        std::optional<std::string> col, bool rev) {
  std::vector<std::string> out;
  // list_order gives positions into the parcels, not the parcels themselves; a missing number is
  // written as "-".
  for (std::uint32_t i : list_order(dzialki, meta, col, rev)) out.push_back(dzialki[i].nr.value_or("-"));
  return out;
}

TEST(ParcelRows, SortsStablyInBothDirections) {
  const RegisterMeta meta = sample_meta();
  // The input order matters, because ties fall back to it: 10, 2, 10a, 100, 10/1.
  const std::vector<Parcel> dzialki = {
      parcel("10", "0002", "A", 300.0, {"B"}),    parcel("2", "0001", "B", std::nullopt, {"R"}),
      parcel("10a", "0001", "C", 0.0, {"B"}),     parcel("100", "0002", std::nullopt, 50.0),
      parcel("10/1", "0001", "A", 300.0, {"Ls"}),
  };
  using V = std::vector<std::string>;
  struct Case {
    std::optional<std::string> col;
    bool rev;
    V want;
  };
  // Without a column the order is by precinct, then by natural number. With a column, ties keep
  // the input order even when descending, so the descending result is not the ascending one
  // reversed. Units compare naturally, which puts G3 before G12, and an empty value comes first
  // when ascending. "sel" is no sort key and leaves the input order.
  const Case cases[] = {
      {std::nullopt, false, V{"2", "10/1", "10a", "10", "100"}},
      {"nr", false, V{"2", "10", "10/1", "10a", "100"}},
      {"nr", true, V{"100", "10a", "10/1", "10", "2"}},
      // One precinct keeps list order in both directions.
      {"obreb", false, V{"2", "10a", "10/1", "10", "100"}},
      {"obreb", true, V{"10", "100", "2", "10a", "10/1"}},
      // Units G12, G3, G7, G12 and none.
      {"jrg", false, V{"100", "2", "10a", "10", "10/1"}},
      // Missing areas sort as 0 among the zeros; equal areas keep list order also descending.
      {"pow", false, V{"2", "10a", "100", "10", "10/1"}},
      {"pow", true, V{"10", "10/1", "100", "2", "10a"}},
      {"uzytki", false, V{"100", "10", "10a", "10/1", "2"}},
      {"wlad", false, V{"100", "2", "10a", "10", "10/1"}},
      {"sel", true, V{"10", "2", "10a", "100", "10/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col.value_or("(brak)") + (c.rev ? " malejąco" : " rosnąco"));
    EXPECT_EQ(sorted_numbers(dzialki, meta, c.col, c.rev), c.want);
  }
  EXPECT_TRUE(list_order({}, meta, "nr", false).empty());
}

TEST(ParcelRows, TickedOutranksFlaggedTheHeadingTicksOnlyWhenAllAreAndWidthsAreCapped) {
  struct TagCase {
    bool ticked;
    bool flagged;
    std::size_t vi;
    std::string_view want;
  };
  // A tick wins over a flag, and a flag over the stripes; only a row with neither is striped, by
  // the parity of its position in the view.
  constexpr TagCase tags[] = {
      {true, true, 0, "selrow"}, {false, true, 1, "warn"},   {false, false, 0, "even"},
      {false, false, 3, "odd"},  {true, false, 3, "selrow"},
  };
  for (const TagCase& c : tags) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(tag_name(base_tag(c.ticked, c.flagged, c.vi)), c.want);
  }
  EXPECT_EQ(count_text(3, 5), "Pokazano: 3 • zaznaczono: 5");
  // Equal counts are not enough: an empty list must not show a ticked heading.
  EXPECT_EQ(sel_heading(0, 0), "☐  zazn.");
  EXPECT_EQ(sel_heading(4, 3), "☐  zazn.");
  EXPECT_EQ(sel_heading(4, 4), "☑  zazn.");
  // The wider of heading + 16 and widest cell counts: 60 + 16 = 76 beats 10, and 76 + 18 = 94. The
  // result never exceeds 620, however long a cell is.
  EXPECT_EQ(column_width(60, 10), 94);    // the heading + 16, then + 18
  EXPECT_EQ(column_width(60, 200), 218);  // the widest cell + 18
  EXPECT_EQ(column_width(60, 5000), 620);
}

}  // namespace
}  // namespace terravid::app
