/*
 * Runs small hand-built parcels through check() and compares the texts and order of the resulting
 * issues, then gives such issue lists to ProblemSet to see which parcels it marks. parcel() builds
 * the input and messages() reduces issues to their texts, so the rule table compares plain
 * strings, while the order test compares whole issues with number and identity. Each row of the
 * rule table is checked in a list of one parcel, so no row can affect another.
 */
#include "terravid/checks/checks.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace terravid {
namespace {

// Every parcel gets the same id and number, so a test that must tell parcels apart overwrites them
// afterwards. A std::nullopt inside uzytki makes a land use without an area, which is a different
// case from an empty list.
Parcel parcel(Area pole, std::vector<Area> uzytki, Outline geom = {}) {
  Parcel p;
  p.id = "146501_1.0001.7";
  p.nr = "7";
  p.pole_m2 = pole;
  for (Area a : uzytki) p.uzytki.push_back(LandUse{"R", "R", a});
  p.geom = std::move(geom);
  return p;
}

std::vector<std::string> messages(const IssueList& issues) {
  std::vector<std::string> out;
  for (const Issue& i : issues) out.push_back(i.message);
  return out;
}

using Msgs = std::vector<std::string>;
// Steps of 10, 10 and about 14 m, the last one back to the first point, so the outline stays far
// below the 1000 m limit.
const Outline kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 0}};

TEST(Check, FindsEachRuleInItsFixedOrder) {
  struct Case {
    const char* what;
    Parcel p;
    Msgs want;
  };
  // Areas are in m², messages in hectares: 9000 + 949.9 = 9949.9 prints as 0.9950. It misses 10000
  // by 50.1, just over the tolerance of 50. In "compensated sum" doubles near 1e17 lie 16 apart,
  // so plain addition would lose each 5 and give 0 instead of 25.
  const Case cases[] = {
      {"difference equal to 0.5 % is tolerated", parcel(10000, {9000, 950}), {}},
      {"difference above 0.5 %", parcel(10000, {9000, 949.9}), {"suma użytków 0.9950 ≠ pole 1.0000 ha"}},
      {"small parcel: tolerance is 1 m², not 0.5 %", parcel(100, {99.4}), {}},
      {"small parcel beyond 1 m²", parcel(100, {98.9}), {"suma użytków 0.0099 ≠ pole 0.0100 ha"}},
      {"land uses without areas sum to 0", parcel(500, {std::nullopt}), {"suma użytków 0.0000 ≠ pole 0.0500 ha"}},
      {"a land use without area is left out", parcel(300, {300, std::nullopt}), {}},
      {"compensated sum", parcel(25, {1e17, 5, 5, 5, 5, 5, -1e17}), {}},
      {"area 0 is no area and no area test", parcel(0, {10}), {"brak poleEwidencyjne"}},
      {"nothing at all", parcel(std::nullopt, {}), {"brak klasoużytków", "brak poleEwidencyjne"}},
      {"no land uses, area present", parcel(100, {}), {"brak klasoużytków"}},
      {"one point: no jump test", parcel(100, {100}, {{0, 0}}), {}},
      {"step of exactly 1000 m", parcel(100, {100}, {{0, 0}, {600, 800}}), {}},
      {"step of 1000.4 m", parcel(100, {100}, {{0, 0}, {1000.4, 0}}), {"podejrzany punkt geometrii (skok 1000 m)"}},
      {"1000.5 m rounds to even",
       parcel(100, {100}, {{0, 0}, {0, 1000.5}}),
       {"podejrzany punkt geometrii (skok 1000 m)"}},
      {"1001.5 m rounds to even",
       parcel(100, {100}, {{0, 0}, {0, 1001.5}}),
       {"podejrzany punkt geometrii (skok 1002 m)"}},
      {"the largest step counts, not the first",
       parcel(100, {100}, {{0, 0}, {10, 0}, {3010, 4000}, {3020, 4000}}),
       {"podejrzany punkt geometrii (skok 5000 m)"}},
      {"the step between two rings counts",
       parcel(100, {100}, {{0, 0}, {10, 0}, {10, 10}, {0, 0}, {5000, 0}, {5010, 0}, {5010, 10}, {5000, 0}}),
       {"podejrzany punkt geometrii (skok 5000 m)"}},
      {"jump and both missing fields: three findings",
       parcel(std::nullopt, {}, {{0, 0}, {5000, 0}}),
       {"podejrzany punkt geometrii (skok 5000 m)", "brak klasoużytków", "brak poleEwidencyjne"}},
      {"mismatch before jump",
       parcel(10000, {5000}, {{0, 0}, {0, 2000}}),
       {"suma użytków 0.5000 ≠ pole 1.0000 ha", "podejrzany punkt geometrii (skok 2000 m)"}},
      {"a clean parcel", parcel(100, {60, 40}, kSquare), {}},
      {"an area beyond any parcel in short form", parcel(1e300, {500}), {"suma użytków 0.0500 ≠ pole 1e+296 ha"}},
      {"a step beyond any outline in short form",
       parcel(100, {100}, {{0, 0}, {0, 1e100}}),
       {"podejrzany punkt geometrii (skok 1e+100 m)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Whole lists are compared, so a surplus finding or a changed order fails as well as a missing
    // one.
    EXPECT_EQ(messages(check(std::vector<Parcel>{c.p})), c.want);
  }
}

TEST(Check, ListsParcelsInInputOrderWithNumberAndIdentity) {
  std::vector<Parcel> ps;
  for (const char* nr : {"7", "3", "5"}) {
    Parcel p = parcel(100, {100});
    p.nr = nr;
    p.id = std::string("146501_1.0001.") + nr;
    ps.push_back(p);
  }
  // The middle parcel stays faultless and must leave no entry between the other two.
  ps[0].uzytki.clear();
  ps[2].pole_m2.reset();
  ps[2].nr.reset();  // a parcel whose number could not be read keeps no number in its issue
  EXPECT_EQ(check(ps), (IssueList{{"7", "brak klasoużytków", "146501_1.0001.7"},
                                  {std::nullopt, "brak poleEwidencyjne", "146501_1.0001.5"}}));
  EXPECT_TRUE(check(std::vector<Parcel>{}).empty());
}

TEST(ProblemSet, MarksTheParcelNotItsNamesakeInAnotherPrecinct) {
  Parcel a = parcel(100, {});
  a.id = "146501_1.0001.12/3";
  a.nr = "12/3";
  Parcel b = parcel(100, {100});
  b.id = "146501_1.0002.12/3";
  b.nr = "12/3";
  // Only a lacks land uses. Both are numbered 12/3, so marking by number would also catch b.
  ProblemSet problems(check(std::vector<Parcel>{a, b}));
  EXPECT_TRUE(problems.contains(a));
  EXPECT_FALSE(problems.contains(b));
}

TEST(ProblemSet, ParcelsWithoutIdentityAreMarkedTogether) {
  Parcel bad = parcel(std::nullopt, {100});
  bad.id.reset();
  bad.nr.reset();
  Parcel other = parcel(100, {100});
  other.id.reset();
  other.nr.reset();
  Parcel by_number = parcel(100, {100});
  by_number.id.reset();
  by_number.nr = "9";
  // other has no finding of its own; it is marked because bad, which has one, lacks id and number
  // too. The number 9 keeps by_number apart.
  ProblemSet problems(check(std::vector<Parcel>{bad, other, by_number}));
  EXPECT_TRUE(problems.contains(other));
  EXPECT_FALSE(problems.contains(by_number));
  EXPECT_TRUE(ProblemSet(IssueList{}).empty());
}

}  // namespace
}  // namespace terravid
