/*
 * Calls _sanity_check with hand-built parcels, units, persons, institutions and share counters,
 * and compares the Polish warning texts it returns. The small builders make the records; a test
 * then fills in what its own check looks at and passes counters and owned units that keep the
 * other checks silent, so that one text is expected. The last two tests set off several checks
 * together to fix their order, and show that fully linked data gives nothing.
 */
#include "terravid/register/sanity.hpp"

#include <memory>

#include <gtest/gtest.h>

namespace terravid {
namespace {

SubjectRef named(std::string nazwa) {
  // The address is empty but there is no link either, so these subjects never set off the check
  // for unresolved addresses.
  return std::make_shared<const Subject>(Subject{std::move(nazwa), "", std::nullopt, std::nullopt});
}

RegistrationUnit unit(Text nr, std::vector<Share> wlasc = {}) {
  return RegistrationUnit{std::move(nr), "7", std::move(wlasc), 0, 0.0};
}

Share share_of(std::vector<SubjectRef> osoby) { return Share{"1/1", "własność", "", std::move(osoby)}; }

Parcel parcel(Text nr, Text jrg_g) {
  Parcel p;
  p.nr = std::move(nr);
  p.jrg_g = std::move(jrg_g);
  return p;
}

// A unit map where every unit has a share, so that only what a case adds is reported.
UnitMap owned_units(int n) {
  // Keys run G0, G1 and so on while the unit numbers run J0, J1; a parcel made with "G0" is thus
  // linked through the map key, not through the number.
  UnitMap m;
  for (int i = 0; i < n; ++i)
    m.insert_or_assign("G" + std::to_string(i), unit("J" + std::to_string(i), {share_of({named("Jan")})}));
  return m;
}

TEST(SanityCheck, ShareCountersGiveAtMostOneTextInOrderOfTheChain) {
  struct Case {
    // All shares, those linked to a unit, and those on buildings or premises. Land shares are n_ud
    // - n_ud_inne, and the unlinked ones are that less n_ud_link: 5, 1, 2 gives 3 land shares, of
    // which 2 are unlinked.
    long n_ud, n_ud_link, n_ud_inne;
    std::string_view want;  // empty: no text
  };
  const Case cases[] = {
      {0, 0, 0,
       "Plik nie zawiera danych podmiotowych (brak udziałów we własności/władaniu) — tabela władających będzie pusta. "
       "Sprawdź, czy eksport z PODGiK objął dane podmiotów."},
      {3, 0, 3,
       "Wszystkie 3 udziałów w pliku dotyczy budynków lub lokali — żaden nie dotyczy gruntów. Tabela władających "
       "będzie pusta. Sprawdź, czy eksport z PODGiK objął jednostki rejestrowe gruntów."},
      {5, 0, 2,
       "KRYTYCZNE: żaden z 3 udziałów gruntowych w pliku nie został powiązany z jednostką rejestrową — tabela "
       "władających będzie PUSTA mimo obecności danych. Prawdopodobnie nieobsługiwany wariant schematu EGiB."},
      {5, 1, 2,
       "2 z 3 udziałów gruntowych nie zostało powiązanych z jednostką rejestrową — część władających może nie pojawić "
       "się w wykazie."},
      {1200, 1, 0,
       "1199 z 1200 udziałów gruntowych nie zostało powiązanych z jednostką rejestrową — część władających może nie "
       "pojawić się w wykazie."},
      {5, 3, 2, ""},
      {4, 4, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n_ud) + "/" + std::to_string(c.n_ud_link) + "/" + std::to_string(c.n_ud_inne));
    auto out = _sanity_check({}, owned_units(2), {}, {}, c.n_ud, c.n_ud_link, c.n_ud_inne);
    if (c.want.empty()) {
      // The streamed out.at(0) is evaluated only when the expectation fails, and then out has an
      // element.
      EXPECT_TRUE(out.empty()) << out.at(0);
    } else {
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0], c.want);
    }
  }
}

TEST(SanityCheck, UnitsWithoutOwnersListTheFirstFive) {
  struct Case {
    std::vector<Text> bare;
    std::string_view want;
  };
  const Case cases[] = {
      {{"A"}, "1 z 3 jednostek rejestrowych nie ma władających (A)"},
      {{"A", "B", "C", "D", "E"}, "5 z 7 jednostek rejestrowych nie ma władających (A, B, C, D, E)"},
      {{"A", "B", "C", "D", "E", "F"}, "6 z 8 jednostek rejestrowych nie ma władających (A, B, C, D, E, …)"},
      {{std::nullopt, "B"}, "2 z 4 jednostek rejestrowych nie ma władających (—, B)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    UnitMap jrg = owned_units(2);
    // Units without shares come on top of the two owned ones, so six bare units read as 6 of 8.
    // Past five names the list ends in an ellipsis, and a missing number shows as a dash.
    for (std::size_t i = 0; i < c.bare.size(); ++i) jrg.insert_or_assign("X" + std::to_string(i), unit(c.bare[i]));
    auto out = _sanity_check({}, jrg, {}, {}, 2, 2);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], c.want);
  }
  // Without any share element the step does not run.
  UnitMap bare;
  bare.insert_or_assign("X", unit("A"));
  // The unit has no owner here either, yet with a share count of 0 just the text on missing
  // subject data comes out.
  auto out = _sanity_check({}, bare, {}, {}, 0, 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].rfind("Plik nie zawiera danych podmiotowych", 0), 0u);
}

TEST(SanityCheck, UnidentifiedSubjectsCountOncePerShare) {
  SubjectRef unknown = named("(podmiot nieznany)");
  UnitMap jrg;
  // Unit A has two shares with the same unknown subject and counts 2, though the first also names
  // Jan; unit B has one share with two subjects and counts 1. Together that makes the 3 expected
  // below.
  jrg.insert_or_assign("A", unit("A", {share_of({unknown, named("Jan")}), share_of({unknown})}));
  jrg.insert_or_assign("B", unit("B", {share_of({named("Nieznany Adam"), named("Firma nieznany wariant")})}));
  auto out = _sanity_check({}, jrg, {}, {}, 3, 3);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0],
            "3 władających nie udało się zidentyfikować (nieznany typ podmiotu) — w wykazie pojawi się „(podmiot "
            "nieznany)”.");
}

TEST(SanityCheck, UnresolvedAddressesOfPersonsAndInstitutions) {
  auto subject = [](Text href, std::string adres, std::string label) {
    return std::make_shared<const Subject>(Subject{"X", std::move(adres), std::move(href), std::move(label)});
  };
  SubjectMap osoby, inst;
  osoby.insert_or_assign("1", subject("A1", "", "adres"));           // address object missing or empty
  osoby.insert_or_assign("2", subject("A2", "Zielonka", "adres"));   // resolved
  osoby.insert_or_assign("3", subject(std::nullopt, "", "adres"));   // no address link at all
  osoby.insert_or_assign("4", subject(std::string(), "", "adres"));  // an empty link counts as none
  inst.insert_or_assign("5", subject("A5", "", "siedziba"));
  // Persons and institutions are added up: entries 1 and 5 have a link but an empty address, which
  // makes 2.
  auto out = _sanity_check({}, owned_units(1), osoby, inst, 1, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0],
            "2 podmiotów ma w pliku referencję adresową, której nie udało się rozwiązać (nieznany typ obiektu "
            "adresowego?) — adresy będą puste.");
}

TEST(SanityCheck, ParcelsWithoutAValidUnitLink) {
  struct Case {
    std::vector<Parcel> dzialki;
    std::string_view want;
  };
  const Case cases[] = {
      {{parcel("1", "G0"), parcel("2", std::nullopt), parcel("3", "ZZ")},
       "2 działek nie ma ważnej referencji do jednostki rejestrowej (2, 3)."},
      {{parcel(std::nullopt, std::nullopt)}, "1 działek nie ma ważnej referencji do jednostki rejestrowej (—)."},
      {{parcel("1", "Z"), parcel("2", "Z"), parcel("3", "Z"), parcel("4", "Z"), parcel("5", "Z")},
       "5 działek nie ma ważnej referencji do jednostki rejestrowej (1, 2, 3, 4, 5)."},
      {{parcel("1", "Z"), parcel("2", "Z"), parcel("3", "Z"), parcel("4", "Z"), parcel("5", "Z"), parcel("6", "Z")},
       "6 działek nie ma ważnej referencji do jednostki rejestrowej (1, 2, 3, 4, 5, …)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    // The only unit key is G0, so both a missing link and one to an unknown key such as ZZ count
    // as invalid.
    auto out = _sanity_check(c.dzialki, owned_units(1), {}, {}, 1, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], c.want);
  }
}

TEST(SanityCheck, TextsComeInTheOrderOfTheChecks) {
  UnitMap jrg;
  jrg.insert_or_assign("A", unit("A"));
  jrg.insert_or_assign("B", unit("B", {share_of({named("(podmiot nieznany)")})}));
  SubjectMap osoby;
  osoby.insert_or_assign("1",
                         std::make_shared<const Subject>(Subject{"X", "", std::string("Q"), std::string("adres")}));
  // The input sets off five checks: 3 shares with 1 linked, unit A without owners, an unknown
  // subject in B, a link Q with an empty address, and a parcel without a unit.
  auto out = _sanity_check({parcel("7", std::nullopt)}, jrg, osoby, {}, 3, 1);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0].rfind("2 z 3 udziałów gruntowych", 0), 0u);
  EXPECT_EQ(out[1].rfind("1 z 2 jednostek rejestrowych", 0), 0u);
  EXPECT_EQ(out[2].rfind("1 władających", 0), 0u);
  EXPECT_EQ(out[3].rfind("1 podmiotów", 0), 0u);
  EXPECT_EQ(out[4].rfind("1 działek", 0), 0u);
}

TEST(SanityCheck, EverythingLinkedGivesNoText) {
  // Of 2 shares 1 lies on a building or premises, so 1 land share is left and it is linked.
  EXPECT_TRUE(_sanity_check({parcel("1", "G0")}, owned_units(1), {}, {}, 2, 1, 1).empty());
}

}  // namespace
}  // namespace terravid
