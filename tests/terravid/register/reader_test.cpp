/*
 * Checks the reader that turns an EGiB GML export into a Register. Most tests build a small
 * document with the fixture helpers, parse it from memory and compare single fields; others read
 * files from the test data folder or registers written by the generator. Where whole models must
 * agree, as between two schemas, a damaged document and its repaired tree, or one thread and four,
 * their dumps are compared as text. Warnings are often compared by position, so the order in which
 * the reader adds them is part of what is checked.
 */
#include "terravid/register/reader.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "terravid/base/error.hpp"
#include "terravid/model/code_tables.hpp"
#include "terravid/xml/object_stream.hpp"
#include "terravid/xml/xml.hpp"
#include "tests/terravid/register/code_table_guard.hpp"
#include "tests/terravid/register/gml_fixture.hpp"
#include "tests/terravid/register/model_dump.hpp"
#include "tests/test_files.hpp"
#include "tools/egib_generator.hpp"

namespace terravid {
namespace {

using testing::field;
using testing::gml;
using testing::guid;
using testing::link;
using testing::object;

std::string person(int n, std::string_view fields) { return object("EGB_OsobaFizyczna", n, fields); }
std::string unit(int n, std::string_view nr = "141201_1.0001.G1") {
  // Shares and parcels reach a unit through its key n; the number nr is plain data and takes no
  // part in linking.
  return object("EGB_JednostkaRejestrowaGruntow", n,
                field("idJednostkiRejestrowej", nr) + field("grupaRejestrowa", "7"));
}
std::string ownership(int subject, int unit_key, std::string_view extra = "") {
  // Shares are written without a key of their own. Passing a number that no object has makes a
  // link that leads nowhere, which several tests use to get an unknown subject.
  return object("EGB_UdzialWeWlasnosci", 0,
                field("rodzajPrawa", "1") + std::string(extra) + link("podmiotUdzialuWlasnosci", subject) +
                    link("przedmiotUdzialuWlasnosci", unit_key));
}
std::string parcel(std::string_view id, int unit_key, std::string_view extra = "") {
  // Passing a unit_key without a matching unit is allowed: the parcel is still read and keeps the
  // key.
  return object("EGB_DzialkaEwidencyjna", 0, field("idDzialki", id) + std::string(extra) + link("JRG2", unit_key));
}

// The result refers into the register, so the caller must keep the register in a variable while
// using it.
const RegistrationUnit& only_unit(const Register& r) {
  EXPECT_EQ(r.meta.jrg.size(), 1u);
  return r.meta.jrg.begin()->second;
}

TEST(Parse, AFileWithoutObjectsGivesAnEmptyModel) {
  Register r = parse_memory(gml(""));
  EXPECT_TRUE(r.dzialki.empty());
  EXPECT_TRUE(r.meta.jrg.empty());
  EXPECT_EQ(r.meta.n_podm, 0);
  EXPECT_EQ(r.meta.woj, "");
  // A file without shares still gets a warning, so even an empty model has one entry here.
  ASSERT_EQ(r.meta.warnings.size(), 1u);  // no shares at all
  EXPECT_EQ(r.meta.warnings[0].rfind("Plik nie zawiera danych podmiotowych", 0), 0u);
}

TEST(Parse, ShareRulesGiveFractionAndForm) {
  struct Case {
    bool own;
    std::string_view kod, licz, mian;  // empty: element left out
    std::string_view udzial, forma;
  };
  // A missing part of the fraction is shown as 1, but the form depends on the texts as found: a
  // numerator "1" without a denominator prints 1/1 and is still współwłasność. Two equal texts, or
  // none at all, mean a sole holder. For possession, code 8 gives its label even at 1/2, while a
  // missing code and the unknown 9 are named from the fraction.
  const Case cases[] = {
      {true, "1", "", "", "1/1", "własność"},
      {true, "1", "1", "", "1/1", "współwłasność"},
      {true, "1", "1", "2", "1/2", "współwłasność"},
      {true, "1", "2", "2", "2/2", "własność"},
      {true, "1", "1", "01", "1/01", "współwłasność"},  // texts are compared, not numbers
      {false, "1", "1", "2", "1/2", "współwładanie"},
      {false, "1", "", "", "1/1", "władanie"},
      {false, "8", "1", "2", "1/2", "dzierżawa"},
      {false, "", "1", "3", "1/3", "współwładanie"},
      {false, "2", "", "", "1/1", "współwładanie"},
      {false, "9", "1", "1", "1/1", "władanie"},  // a code the table does not know
      {false, "5", "1", "2", "1/2", "trwały zarząd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.own ? "własność " : "władanie ") + std::string(c.kod) + " " + std::string(c.licz) + "/" +
                 std::string(c.mian));
    std::string f;
    if (!c.kod.empty()) f += field(c.own ? "rodzajPrawa" : "rodzajWladania", c.kod);
    if (!c.licz.empty()) f += field("licznikUlamkaOkreslajacegoWartoscUdzialu", c.licz);
    if (!c.mian.empty()) f += field("mianownikUlamkaOkreslajacegoWartoscUdzialu", c.mian);
    // The possession links differ in form: the subject's name contains "UdzialuWeWladaniu" and the
    // unit's "UdzialuWladania".
    f += link(c.own ? "podmiotUdzialuWlasnosci" : "podmiotUdzialuWeWladaniu", 1);
    f += link(c.own ? "przedmiotUdzialuWlasnosci" : "przedmiotUdzialuWladania", 2);
    Register r = parse_memory(gml(person(1, field("pierwszeImie", "Jan")) + unit(2) +
                                  object(c.own ? "EGB_UdzialWeWlasnosci" : "EGB_UdzialWeWladaniu", 0, f)));
    const auto& wlasc = only_unit(r).wlasc;
    ASSERT_EQ(wlasc.size(), 1u);
    EXPECT_EQ(wlasc[0].udzial, c.udzial);
    EXPECT_EQ(wlasc[0].forma, c.forma);
    EXPECT_EQ(wlasc[0].prefix, "");
  }
}

TEST(Parse, PossessionLabelsFollowTheTableAsChanged) {
  // The guard has to be made before the table is changed, because it copies the table as it finds
  // it. The table is shared by the whole program, so a change left behind would alter the labels
  // that other tests expect.
  const testing::CodeTableGuard restore(RODZAJ_WLAD);
  RODZAJ_WLAD.insert_or_assign("8", "najem");
  Register r = parse_memory(gml(person(1, "") + unit(2) +
                                object("EGB_UdzialWeWladaniu", 0,
                                       field("rodzajWladania", "8") + link("podmiotUdzialuWeWladaniu", 1) +
                                           link("przedmiotUdzialuWladania", 2))));
  EXPECT_EQ(only_unit(r).wlasc.at(0).forma, "najem");
}

// The names of a share's holders, "|"-joined, with "*" after a placeholder.
std::string holders(const Share& s) {
  std::string out;
  // For example, "Kowalski Jan|Osoba fizyczna*" is a share of two holders, the second of them a
  // placeholder.
  for (const SubjectRef& o : s.osoby) out += (out.empty() ? "" : "|") + o->nazwa + (o->is_placeholder() ? "*" : "");
  return out;
}

TEST(Parse, SubjectsResolveByKindOfTheLinkedObject) {
  // Keys 96 to 99 belong to no object, so links to them lead nowhere.
  const std::string subjects =
      person(1, field("pierwszeImie", "Jan") + field("pierwszyCzlonNazwiska", "Kowalski")) +
      person(2, field("pierwszeImie", "Anna") + field("pierwszyCzlonNazwiska", "Nowak")) +
      object("EGB_Instytucja", 3, field("nazwaPelna", "Gmina Zielonka") + field("nazwaSkrocona", "GZ")) +
      object("EGB_Malzenstwo", 4, link("osobaFizyczna2", 1) + link("osobaFizyczna3", 99)) +
      object("EGB_Malzenstwo", 5, "") +
      object("EGB_PodmiotGrupowy", 6,
             field("nazwaPelna", "Wspólnota wsi Ruda") + link("osobaFizyczna4", 98) + link("osobaFizyczna4", 2) +
                 link("instytucja", 3)) +
      object("EGB_PodmiotGrupowy", 7, field("nazwaPelna", "Spółka wodna") + link("osobaFizyczna4", 97)) +
      object("EGB_PodmiotGrupowy", 8, "");
  struct Case {
    int subject;  // 0: no subject link
    std::string_view holders;
    std::string_view prefix;
  };
  // A marriage keeps a placeholder for a spouse who is not found, and keeps its prefix even
  // without spouses. A group instead lists the persons it can find: group 6 drops the unknown 98
  // and does not list its institution. A group's own name stands in only when no member is found,
  // as in group 7. Without a name as well, the subject is unknown.
  const Case cases[] = {
      {1, "Kowalski Jan", ""},
      {3, "Gmina Zielonka", ""},
      {4, "Kowalski Jan|Osoba fizyczna*", "wspólność ustawowa"},
      {5, "", "wspólność ustawowa"},
      {6, "Nowak Anna", ""},
      {7, "Spółka wodna*", ""},
      {8, "(podmiot nieznany)*", ""},
      {96, "(podmiot nieznany)*", ""},
      {0, "(podmiot nieznany)*", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    // Subject 0 leaves the link element out, which is a different input from a link to a key that
    // is not in the file.
    std::string share = c.subject ? ownership(c.subject, 50)
                                  : object("EGB_UdzialWeWlasnosci", 0, link("przedmiotUdzialuWlasnosci", 50));
    Register r = parse_memory(gml(subjects + unit(50) + share));
    const Share& s = only_unit(r).wlasc.at(0);
    EXPECT_EQ(holders(s), c.holders);
    EXPECT_EQ(s.prefix, c.prefix);
  }
}

TEST(Parse, APersonIsOneRecordSharedByAllItsSharesAndPlaceholdersAreFresh) {
  Register r = parse_memory(gml(person(1, field("pierwszeImie", "Jan")) + unit(10, "A.1") + unit(11, "A.2") +
                                ownership(1, 10) + ownership(1, 11) + ownership(77, 10) + ownership(77, 11)));
  const auto& a = r.meta.jrg.find(guid(10))->wlasc;
  const auto& b = r.meta.jrg.find(guid(11))->wlasc;
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  // Addresses are compared because names could not tell the cases apart: the person is one record
  // used in both units, while the unknown subject 77 gets a new placeholder in each share, with
  // the same name.
  EXPECT_EQ(a[0].osoby.at(0).get(), b[0].osoby.at(0).get());
  EXPECT_NE(a[1].osoby.at(0).get(), b[1].osoby.at(0).get());
  EXPECT_EQ(a[1].osoby.at(0)->nazwa, "(podmiot nieznany)");
}

TEST(Parse, ALaterObjectWithTheSameKeyReplacesTheEarlierInPlace) {
  // The first share stands before its person and before the later version of its unit, yet it ends
  // up in unit A.3 with the holder Drugi. Links can therefore be resolved only once the later
  // objects have been read.
  Register r = parse_memory(gml(unit(10, "A.1") + ownership(1, 10) + person(1, field("pierwszeImie", "Pierwszy")) +
                                unit(11, "A.2") + person(1, field("pierwszeImie", "Drugi")) + unit(10, "A.3") +
                                ownership(1, 11)));
  std::vector<std::string> order;
  for (const auto& [key, u] : r.meta.jrg) order.push_back(*u.nr);
  EXPECT_EQ(order, (std::vector<std::string>{"A.3", "A.2"}));  // the replaced unit keeps its place
  EXPECT_EQ(r.meta.jrg.find(guid(10))->wlasc.at(0).osoby.at(0)->nazwa, "Drugi");
  EXPECT_EQ(r.meta.jrg.find(guid(11))->wlasc.at(0).osoby.at(0)->nazwa, "Drugi");
  // Subjects are counted by key: two person elements with key 1 count once.
  EXPECT_EQ(r.meta.n_podm, 1);
}

TEST(Parse, KeysAndLinksMatchWhateverTheCaseOfTheirHexDigits) {
  const std::string lower_key = "abcdef00-0000-4000-8000-000000000001";
  // The person's key is in lower case, and the share's link writes the same GUID in upper case
  // between a prefix and a "_2020" suffix. The reader has to pick the GUID out of the href and
  // bring both sides to one letter case before they match.
  Register r = parse_memory(gml(
      "<gml:featureMember><egb:EGB_OsobaFizyczna><egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>" + lower_key +
      "</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP><egb:pierwszeImie>Jan</egb:pierwszeImie>"
      "</egb:EGB_OsobaFizyczna></gml:featureMember>" +
      unit(2) +
      object("EGB_UdzialWeWlasnosci", 0,
             "<egb:podmiotUdzialuWlasnosci xlink:href=\"PL.PZGiK.1.EGiB_ABCDEF00-0000-4000-8000-000000000001_2020\"/>" +
                 link("przedmiotUdzialuWlasnosci", 2))));
  EXPECT_EQ(holders(only_unit(r).wlasc.at(0)), "Jan");
}

TEST(Parse, PersonNamesJoinSurnamesGivenNamesAndParents) {
  struct Case {
    std::string fields;
    std::string_view nazwa;
  };
  // Surnames come first, then given names, then the parents in brackets. The fallback "Osoba
  // fizyczna" applies only when the whole text is empty: with a father's name alone the name part
  // is empty, and the result starts with a space, " (Piotr)".
  const Case cases[] = {
      {field("pierwszeImie", "Jan") + field("drugieImie", "Maria") + field("pierwszyCzlonNazwiska", "Kowalski") +
           field("drugiCzlonNazwiska", "Nowak") + field("imieOjca", "Piotr") + field("imieMatki", "Anna"),
       "Kowalski Nowak Jan Maria (Piotr, Anna)"},
      {field("pierwszyCzlonNazwiska", "Kowalski"), "Kowalski"},
      {field("pierwszeImie", " Jan ") + field("imieMatki", "Anna"), "Jan (Anna)"},
      {field("imieOjca", "Piotr"), " (Piotr)"},
      {"", "Osoba fizyczna"},
      {field("pierwszeImie", "   "), "Osoba fizyczna"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    Register r = parse_memory(gml(person(1, c.fields) + unit(2) + ownership(1, 2)));
    EXPECT_EQ(only_unit(r).wlasc.at(0).osoby.at(0)->nazwa, c.nazwa);
  }
}

TEST(Parse, APersonWithoutKeyIsNotKept) {
  // Two persons are written and one is counted. Without a key no link could name the first.
  Register r = parse_memory(gml(person(0, field("pierwszeImie", "Jan")) + person(1, "")));
  EXPECT_EQ(r.meta.n_podm, 1);
}

TEST(Parse, SubjectAddressTextsJoinStreetNumberFlatCodeAndTown) {
  struct Case {
    std::string fields;
    std::string_view adres;
  };
  // A flat number is used only together with a house number: 12 and 3 give 12/3, but a street with
  // flat 3 alone stays "ul. Lipowa". The comma appears only when both the street part and the town
  // part are there, and the country is left out.
  const Case cases[] = {
      {field("ulica", "ul. Lipowa") + field("numerPorzadkowy", "12") + field("numerLokalu", "3") +
           field("kodPocztowy", "05-220") + field("miejscowosc", "Zielonka") + field("kraj", "Polska"),
       "ul. Lipowa 12/3, 05-220 Zielonka"},
      {field("ulica", "ul. Lipowa"), "ul. Lipowa"},
      {field("ulica", "ul. Lipowa") + field("numerLokalu", "3"), "ul. Lipowa"},
      {field("numerPorzadkowy", "12") + field("numerLokalu", "3"), "12/3"},
      {field("kodPocztowy", "05-220") + field("miejscowosc", "Zielonka"), "05-220 Zielonka"},
      {field("miejscowosc", "Zielonka"), "Zielonka"},
      {field("kraj", "Polska"), ""},
  };
  // The person's link is named adresZameldowania for all three object types, so the address is
  // found by its key and the link's name need not match the type.
  for (const std::string_view type : {"EGB_AdresPodmiotu", "EGB_AdresZameldowania", "EGB_AdresStalegoPobytu"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(type) + " " + c.fields);
      Register r = parse_memory(
          gml(person(1, link("adresZameldowania", 5)) + object(type, 5, c.fields) + unit(2) + ownership(1, 2)));
      const Subject& s = *only_unit(r).wlasc.at(0).osoby.at(0);
      EXPECT_EQ(s.adres, c.adres);
      // The link is kept as the bare GUID, without the urn prefix that the fixture puts before it.
      EXPECT_EQ(s.adres_href, guid(5));
      EXPECT_EQ(s.label(), "adres");
    }
  }
}

TEST(Parse, AddressLinksArePickedByNamePriorityNotDocumentOrder) {
  const std::string addresses = object("EGB_AdresZameldowania", 5, field("miejscowosc", "Główny")) +
                                object("EGB_AdresStalegoPobytu", 6, field("miejscowosc", "Korespondencja"));
  struct Case {
    std::string links;
    std::string_view adres;
  };
  // The first two cases write the lower-priority link first, so a reader that took the first link
  // in the document would give Korespondencja. The last case shows that this link is used when it
  // stands alone.
  const Case cases[] = {
      {link("adresKorespondencyjnyOF", 6) + link("adresOsobyFizycznej", 5), "Główny"},  // 1.9
      {link("adresStalegoPobytu", 6) + link("adresZameldowania", 5), "Główny"},         // 1.11
      {link("adresKorespondencyjnyOF", 6), "Korespondencja"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.links);
    Register r = parse_memory(gml(person(1, c.links) + addresses + unit(2) + ownership(1, 2)));
    EXPECT_EQ(only_unit(r).wlasc.at(0).osoby.at(0)->adres, c.adres);
  }
  // An institution has its own link name and its own label, siedziba. It is given no name here and
  // falls back to "Instytucja".
  Register inst = parse_memory(
      gml(object("EGB_Instytucja", 1, link("adresInstytucji", 5)) + addresses + unit(2) + ownership(1, 2)));
  const Subject& s = *only_unit(inst).wlasc.at(0).osoby.at(0);
  EXPECT_EQ(s.nazwa, "Instytucja");
  EXPECT_EQ(s.adres, "Główny");
  EXPECT_EQ(s.label(), "siedziba");
}

TEST(Parse, PropertyAddressTextsHaveNoPostalCode) {
  struct Case {
    std::string fields;
    std::string_view adres;
  };
  // The town comes last, after a comma, and a house number stays even when there is no street, as
  // in "7, Zielonka". The filled kodPocztowy2 of the first case must not show up in the text.
  const Case cases[] = {
      {field("nazwaMiejscowosci", "Zielonka") + field("nazwaUlicy", "ul. Polna") + field("numerPorzadkowy", "7") +
           field("numerLokalu", "2") + field("kodPocztowy2", "05-220"),
       "ul. Polna 7/2, Zielonka"},
      {field("nazwaMiejscowosci", "Zielonka") + field("numerPorzadkowy", "7"), "7, Zielonka"},
      {field("nazwaUlicy", "ul. Polna"), "ul. Polna"},
      {field("nazwaMiejscowosci", "Zielonka"), "Zielonka"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    Register r = parse_memory(
        gml(object("EGB_AdresNieruchomosci", 5, c.fields) + parcel("141201_1.0001.1", 2, link("adresDzialki", 5))));
    EXPECT_EQ(r.dzialki.at(0).adres, c.adres);
  }
}

TEST(Parse, ParcelFieldsComeFromTheWholeParcelSubtree) {
  // The parcel mixes decimal marks and units on purpose: 0,1200 ha is 1200 m², 0.0800 ha is 800
  // m², and the 400 without a unit is taken as square metres. The texts with blanks around them
  // check trimming.
  const std::string body =
      object("EGB_AdresNieruchomosci", 5, field("nazwaMiejscowosci", "Zielonka")) + unit(2) +
      object("EGB_DzialkaEwidencyjna", 9,
             field("idDzialki", " 146501_1.0003.AR_2.152/7 ") +
                 "<egb:geometria><gml:Polygon><gml:exterior><gml:LinearRing><gml:posList>0 0 10 0 10 10 0 0"
                 "</gml:posList></gml:LinearRing></gml:exterior><gml:interior><gml:LinearRing><gml:pos>1 1</gml:pos>"
                 "<gml:pos>2 1</gml:pos></gml:LinearRing></gml:interior></gml:Polygon></egb:geometria>" +
                 "<egb:poleEwidencyjne uom=\"ha\">0,1200</egb:poleEwidencyjne>" +
                 "<egb:klasouzytek><egb:EGB_Klasouzytek>" + field("OFU", " R ") + field("OZU", "R") +
                 field("OZK", " IIIa ") + "<egb:powierzchnia uom=\"ha\">0.0800</egb:powierzchnia>" +
                 "</egb:EGB_Klasouzytek></egb:klasouzytek><egb:klasouzytek><egb:EGB_Klasouzytek>" + field("OFU", "dr") +
                 "<egb:powierzchnia>400</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>" +
                 "<egb:klasouzytek><egb:EGB_Klasouzytek>" + field("OZK", "IV") +
                 "</egb:EGB_Klasouzytek></egb:klasouzytek><egb:klasouzytek><egb:EGB_Klasouzytek/></egb:klasouzytek>" +
                 field("dokumentWlasnosci", "Akt") + field("numerKsiegiWieczystej", "WA1W/1/2") +
                 field("dodatkoweInformacje", " uwaga ") + link("JRG2", 2) + link("adresDzialki", 5));
  Register r = parse_memory(gml(body));
  ASSERT_EQ(r.dzialki.size(), 1u);
  const Parcel& p = r.dzialki[0];
  EXPECT_EQ(p.id, "146501_1.0003.AR_2.152/7");
  EXPECT_EQ(p.je, "146501_1");
  EXPECT_EQ(p.obreb, "0003");
  EXPECT_EQ(p.arkusz, "AR_2");
  EXPECT_EQ(p.nr, "152/7");
  EXPECT_EQ(p.pole_m2, 1200.0);
  // Equal OFU and OZU codes collapse to one, giving RIIIa. An element with only a class has no
  // base and no area, and an empty element still makes a record, with a dash as its symbol, so the
  // uses match the elements one to one.
  EXPECT_EQ(p.uzytki,
            (std::vector<LandUse>{
                {"RIIIa", "R", 800.0}, {"dr", "dr", 400.0}, {"IV", "", std::nullopt}, {"—", "", std::nullopt}}));
  EXPECT_EQ(p.jrg_g, guid(2));
  EXPECT_EQ(p.adres, "Zielonka");
  // The land-book number wins over dokumentWlasnosci, although that element stands before it in
  // the parcel.
  EXPECT_EQ(p.kw, "WA1W/1/2");
  EXPECT_EQ(p.dodatkowe, "uwaga");
  // The outer ring and the hole form one flat list in document order: four points from the
  // posList, then two from the single pos elements.
  EXPECT_EQ(p.geom, (Outline{{0, 0}, {10, 0}, {10, 10}, {0, 0}, {1, 1}, {2, 1}}));
  // The voivodeship comes from the leading digits of the parcel's area code: 146501_1 begins with
  // 14.
  EXPECT_EQ(r.meta.woj, "mazowieckie");
}

TEST(Parse, ParcelFieldsTakeTheirFirstFilledElementAndStayEmptyOnAnUnusableOne) {
  struct Case {
    std::string fields;
    std::string want;  // "pole|jrg|adres|kw"
  };
  // Missing values are shown as a dash, so one string covers the four fields. The cast drops
  // fractions of a square metre, which is enough because the only area expected here is 5.
  auto show = [](const Parcel& p) {
    return (p.pole_m2 ? std::to_string(static_cast<long>(*p.pole_m2)) : "-") + "|" + p.jrg_g.value_or("-") + "|" +
           p.adres + "|" + p.kw;
  };
  // Blank text counts differently by field: a blank poleEwidencyjne ends the search without an
  // area, whereas a blank numerKW gives way to dokumentWlasnosci.
  const Case cases[] = {
      // The first non-empty area decides, even when it is only blanks.
      {field("poleEwidencyjne", "  ") + field("poleEwidencyjne", "5"), "-|-||"},
      {field("poleEwidencyjne", "") + field("poleEwidencyjne", "5"), "5|-||"},
      {field("poleEwidencyjne", "1 234,5"), "-|-||"},
      // The first element with a "jrg" name and an href decides, even without a GUID in it.
      {"<egb:JRG2/>" + link("JRG2", 3), "-|" + guid(3) + "||"},
      {"<egb:JRG2 xlink:href=\"brak\"/>" + link("JRG2", 3), "-|-||"},
      {link("adresDzialki", 77), "-|-||"},  // an address that is not in the file
      {field("dokumentWlasnosci", "Akt notarialny"), "-|-||Akt notarialny"},
      {field("numerKW", " ") + field("dokumentWlasnosci", "Akt"), "-|-||Akt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    Register r = parse_memory(gml(object("EGB_DzialkaEwidencyjna", 0, field("idDzialki", "1.2.3") + c.fields)));
    EXPECT_EQ(show(r.dzialki.at(0)), c.want);
  }
  // A parcel without an identifier is still kept. Its parts are missing, not empty text.
  Register none = parse_memory(gml(object("EGB_DzialkaEwidencyjna", 0, "")));
  EXPECT_EQ(none.dzialki.at(0).id, std::nullopt);
  EXPECT_EQ(none.dzialki.at(0).je, std::nullopt);
  EXPECT_EQ(none.dzialki.at(0).nr, std::nullopt);
}

TEST(Parse, LandUseSymbolsTakeBothCodesOfTheElement) {
  struct Case {
    std::string fields;
    std::string sym, base;
  };
  // The reader accepts oznaczenieUzytku in place of OFU and klasa in place of OZK. The symbol
  // depends on which element holds a code and not on the order of the elements, as the first two
  // cases show.
  const Case cases[] = {
      {field("OFU", "Br") + field("OZU", "R") + field("OZK", "V"), "Br-RV", "Br"},
      {field("OZU", "R") + field("OFU", "Br") + field("OZK", "V"), "Br-RV", "Br"},  // OFU is the code in any order
      {field("OFU", "R") + field("OZU", "R") + field("OZK", "IIIa"), "RIIIa", "R"},
      {field("oznaczenieUzytku", "W") + field("OZU", "Ł") + field("klasa", "IV"), "W-ŁIV", "W"},
      {field("OZU", "Ps") + field("OZK", "III"), "PsIII", "Ps"},
      {field("OFU", "W-RIVa"), "W-RIVa", "W-RIVa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    Register r = parse_memory(
        gml(parcel("141201_1.0001.1", 2,
                   "<egb:klasouzytek><egb:EGB_Klasouzytek>" + c.fields + "</egb:EGB_Klasouzytek></egb:klasouzytek>")));
    const LandUse& u = r.dzialki.at(0).uzytki.at(0);
    EXPECT_EQ(u.sym, c.sym);
    EXPECT_EQ(u.base, c.base);
  }
}

TEST(Parse, UnitTotalsCountEveryParcelOfTheFile) {
  // Unit 1 has three parcels with areas 100.5, none and 20. The one without an area still counts,
  // so n_all is 3 and the total is 120.5. The parcel that links to key 66 adds to neither unit.
  Register r = parse_memory(gml(unit(1, "A.1") + unit(2, "A.2") + ownership(0, 1) +
                                parcel("1.2.10", 1, field("poleEwidencyjne", "100.5")) + parcel("1.2.11", 1) +
                                parcel("1.2.12", 1, field("poleEwidencyjne", "20")) + parcel("1.2.13", 66)));
  const RegistrationUnit* a = r.meta.jrg.find(guid(1));
  const RegistrationUnit* b = r.meta.jrg.find(guid(2));
  EXPECT_EQ(a->n_all, 3);
  EXPECT_EQ(a->pole_all_m2, 120.5);
  EXPECT_EQ(b->n_all, 0);
  EXPECT_EQ(b->pole_all_m2, 0.0);
  EXPECT_EQ(r.dzialki.at(3).jrg_g, guid(66));  // kept although no unit has it
}

TEST(Parse, SharesOfOtherUnitsAreCountedButNotKept) {
  // There is one share for each outcome: a land unit, a building unit, a unit of premises, a key
  // that is not in the file, and no unit link at all. Only the first reaches the model.
  Register r = parse_memory(gml(person(1, "") + unit(2) + object("EGB_JednostkaRejestrowaBudynkow", 3, "") +
                                object("EGB_JednostkaRejestrowaLokali", 4, "") + ownership(1, 2) + ownership(1, 3) +
                                ownership(1, 4) + ownership(1, 88) +
                                object("EGB_UdzialWeWlasnosci", 0, link("podmiotUdzialuWlasnosci", 1))));
  EXPECT_EQ(only_unit(r).wlasc.size(), 1u);
  // n_ud 5, n_ud_inne 2: three land shares, one linked.
  ASSERT_FALSE(r.meta.warnings.empty());
  EXPECT_EQ(r.meta.warnings[0].rfind("2 z 3 udziałów gruntowych nie zostało powiązanych", 0), 0u) << r.meta.warnings[0];
}

TEST(Parse, TheLastSubjectLinkChildOfAShareDecides) {
  // The empty subject element follows the link to person 1 and cancels it, so the holder is
  // unknown. Of the two unit links the later one, to unit 2, takes the share, and unit 3 stays
  // without any.
  Register r =
      parse_memory(gml(person(1, field("pierwszeImie", "Jan")) + unit(2) + unit(3, "B") +
                       object("EGB_UdzialWeWlasnosci", 0,
                              link("podmiotUdzialuWlasnosci", 1) + "<egb:podmiotUdzialuWlasnosci/>" +
                                  link("przedmiotUdzialuWlasnosci", 3) + link("przedmiotUdzialuWlasnosci", 2))));
  EXPECT_TRUE(r.meta.jrg.find(guid(3))->wlasc.empty());
  EXPECT_EQ(holders(r.meta.jrg.find(guid(2))->wlasc.at(0)), "(podmiot nieznany)*");
}

TEST(Parse, WrappedLinksOfSchema19ReadLikeDirectOnes) {
  // In the wrapped form the share's element holds an inner object, and the href sits on that
  // object's child, named malzenstwo or JRG here, so the reader has to look below the share's
  // direct children.
  auto share = [](bool wrapped) {
    std::string subject = wrapped ? "<egb:podmiotUdzialuWlasnosci><egb:EGB_Podmiot gml:id=\"P1\">" +
                                        link("malzenstwo", 4) + "</egb:EGB_Podmiot></egb:podmiotUdzialuWlasnosci>"
                                  : link("podmiotUdzialuWlasnosci", 4);
    std::string unit_link = wrapped
                                ? "<egb:przedmiotUdzialuWlasnosci><egb:EGB_JednostkaRejestrowa gml:id=\"J1\">" +
                                      link("JRG", 2) + "</egb:EGB_JednostkaRejestrowa></egb:przedmiotUdzialuWlasnosci>"
                                : link("przedmiotUdzialuWlasnosci", 2);
    return object("EGB_UdzialWeWlasnosci", 0, field("rodzajPrawa", "1") + subject + unit_link);
  };
  const std::string rest = person(1, field("pierwszeImie", "Jan")) + person(3, field("pierwszeImie", "Ewa")) +
                           object("EGB_Malzenstwo", 4, link("osobaFizyczna2", 1) + link("osobaFizyczna3", 3)) + unit(2);
  Register direct = parse_memory(gml(rest + share(false)));
  Register wrapped = parse_memory(gml(rest + share(true)));
  // The dumps include warnings and audit records, so the wrapping elements must not show up as
  // unread fields either.
  EXPECT_EQ(testing::dump(direct), testing::dump(wrapped));
  EXPECT_EQ(holders(only_unit(wrapped).wlasc.at(0)), "Jan|Ewa");
}

TEST(Parse, ObjectsAreFoundAtAnyDepthAlsoInsideOtherObjects) {
  // A person written inline in a share (as some 1.9 exports do) is read as well as the share.
  Register r = parse_memory(gml(
      unit(2) +
      "<gml:featureMember><x:kontener xmlns:x=\"urn:x\"><egb:EGB_UdzialWeWlasnosci>"
      "<egb:podmiotUdzialuWlasnosci><egb:EGB_Podmiot><egb:osobaFizyczna>" +
      person(1, field("pierwszeImie", "Jan")) + "</egb:osobaFizyczna></egb:EGB_Podmiot></egb:podmiotUdzialuWlasnosci>" +
      link("przedmiotUdzialuWlasnosci", 2) + "</egb:EGB_UdzialWeWlasnosci></x:kontener></gml:featureMember>"));
  // deep_href finds no link in the inline form: the share names no subject.
  EXPECT_EQ(holders(only_unit(r).wlasc.at(0)), "(podmiot nieznany)*");
  EXPECT_EQ(r.meta.n_podm, 1);
}

TEST(Parse, PrecinctNamesStandUnderFullAndBareNumbersTheLaterWinningAndAreaNamesUnderTheirId) {
  // Nadma is stored under 141201_1.0003 and under the bare 0003. Ruda then replaces the bare
  // entry, which keeps its second place, and adds its full number after it. Precinct 0004 has no
  // name and gives no entry, and 0005 has no area part, so its full and bare numbers are one
  // entry.
  Register r = parse_memory(
      gml(object("EGB_ObrebEwidencyjny", 1, field("idObrebu", "141201_1.0003") + field("nazwaWlasna", "Nadma")) +
          object("EGB_ObrebEwidencyjny", 2, field("idObrebu", "141202_1.0003") + field("nazwaWlasna", "Ruda")) +
          object("EGB_ObrebEwidencyjny", 3, field("idObrebu", "0004")) +
          object("EGB_ObrebEwidencyjny", 4, field("idObrebu", "0005") + field("nazwaWlasna", "Mokre")) +
          object("EGB_JednostkaEwidencyjna", 5, field("idJednostkiEwid", "141201_1") + field("nazwaWlasna", "Marki"))));
  std::vector<std::string> obreby;
  for (const auto& [k, v] : r.meta.obreb_name) obreby.push_back(k + "=" + v);
  EXPECT_EQ(obreby, (std::vector<std::string>{"141201_1.0003=Nadma", "0003=Ruda", "141202_1.0003=Ruda", "0005=Mokre"}));
  EXPECT_EQ(*r.meta.je_name.find("141201_1"), "Marki");
}

TEST(Parse, BuildingsNeedThreePoints) {
  auto building = [](std::string_view pts) {
    return object("EGB_Budynek", 0,
                  "<egb:geometria><gml:posList>" + std::string(pts) + "</gml:posList></egb:geometria>");
  };
  // The first ring has four points, counting the closing one that repeats the start. The buildings
  // with two points and with none are dropped.
  Register r = parse_memory(gml(building("0 0 1 0 1 1 0 0") + building("0 0 1 1") + building("")));
  ASSERT_EQ(r.meta.budynki.size(), 1u);
  EXPECT_EQ(r.meta.budynki[0].size(), 4u);
}

std::string ended(std::string_view date) { return field("koniecWersjaObiekt", date); }

TEST(Parse, AnArchivedVersionOfAnyKindIsReadAsIfItWereAbsent) {
  // One current object of each kind that the archived versions could disturb, linked together so
  // that a wrong replacement shows in the dump.
  const std::string current =
      object("EGB_ObrebEwidencyjny", 30, field("idObrebu", "141201_1.0001") + field("nazwaWlasna", "Nadma")) +
      object("EGB_JednostkaEwidencyjna", 31, field("idJednostkiEwid", "141201_1") + field("nazwaWlasna", "Marki")) +
      person(1, field("pierwszeImie", "Jan") + link("adresOsobyFizycznej", 5)) +
      object("EGB_AdresPodmiotu", 5, field("miejscowosc", "Zielonka")) + unit(2) + ownership(1, 2) +
      object("EGB_AdresNieruchomosci", 6, field("nazwaMiejscowosci", "Marki")) +
      parcel("141201_1.0001.1", 2, field("poleEwidencyjne", "100") + link("adresDzialki", 6)) +
      object("EGB_Budynek", 40, "<egb:geometria><gml:posList>0 0 1 0 1 1 0 0</gml:posList></egb:geometria>");
  // Each of these, were it read, would change the model: a replaced record, a new holder, an extra share,
  // parcel or outline, a share moved to a building unit.
  const std::string old = ended("2020-01-01T00:00:00");
  // Nearly all of these reuse the key of a current object, so an archived version that was read
  // could take its place. There are seventeen objects, the number the warning has to give.
  const std::string archived =
      object("EGB_ObrebEwidencyjny", 30, old + field("idObrebu", "141201_1.0001") + field("nazwaWlasna", "Stara")) +
      object("EGB_JednostkaEwidencyjna", 31, old + field("idJednostkiEwid", "141201_1") + field("nazwaWlasna", "X")) +
      person(1, old + field("pierwszeImie", "Janusz")) +
      object("EGB_Instytucja", 1, old + field("nazwaPelna", "Gmina")) +
      object("EGB_Malzenstwo", 1, old + link("osobaFizyczna2", 1)) +
      object("EGB_PodmiotGrupowy", 1, old + field("nazwaPelna", "Grupa")) +
      object("EGB_AdresPodmiotu", 5, old + field("miejscowosc", "Ząbki")) +
      object("EGB_AdresZameldowania", 5, old + field("miejscowosc", "Kobyłka")) +
      object("EGB_AdresStalegoPobytu", 5, old + field("miejscowosc", "Tłuszcz")) +
      object("EGB_AdresNieruchomosci", 6, old + field("nazwaMiejscowosci", "Ząbki")) +
      object("EGB_JednostkaRejestrowaGruntow", 2, old + field("idJednostkiRejestrowej", "141201_1.0001.G9")) +
      object("EGB_JednostkaRejestrowaBudynkow", 2, old) + object("EGB_JednostkaRejestrowaLokali", 2, old) +
      object("EGB_UdzialWeWlasnosci", 50,
             old + link("podmiotUdzialuWlasnosci", 1) + link("przedmiotUdzialuWlasnosci", 2)) +
      object("EGB_UdzialWeWladaniu", 51,
             old + link("podmiotUdzialuWeWladaniu", 1) + link("przedmiotUdzialuWladania", 2)) +
      object("EGB_DzialkaEwidencyjna", 0, old + field("idDzialki", "141201_1.0001.2") + link("JRG2", 2)) +
      object("EGB_Budynek", 40, old + "<egb:geometria><gml:posList>0 0 2 0 2 2 0 0</gml:posList></egb:geometria>");
  Register plain = parse_memory(gml(current));
  // Both orders are needed: among objects with one key the later replaces the earlier, so archived
  // versions that were wrongly read could stay hidden if they always came first.
  for (bool before : {true, false}) {
    SCOPED_TRACE(before ? "archived versions first" : "archived versions last");
    Register r = parse_memory(gml(before ? archived + current : current + archived));
    // The models must be equal apart from the warnings, which are compared below, where the line
    // about archived versions comes ahead of the others.
    EXPECT_EQ(testing::dump_without_warnings(r), testing::dump_without_warnings(plain));
    std::vector<std::string> want = {"Pominięto archiwalne wersje obiektów (z datą koniecWersjaObiekt): 17."};
    want.insert(want.end(), plain.meta.warnings.begin(), plain.meta.warnings.end());
    EXPECT_EQ(r.meta.warnings, want);
  }
  EXPECT_EQ(plain.dzialki.at(0).adres, "Marki");
  EXPECT_EQ(holders(only_unit(plain).wlasc.at(0)), "Jan");
}

TEST(Parse, TheTextOfTheObjectsOwnEndDateDecides) {
  struct Case {
    std::string fields;
    bool left_out;
  };
  // The text is not read as a date: a future date and the word "wczoraj" both mark the object as
  // ended. The element's name matches in any letter case. An empty, blank or nil element leaves
  // the object current.
  const Case cases[] = {
      {ended("2021-03-04T05:06:07"), true},
      {ended("2999-12-31T00:00:00"), true},  // a future date as well
      {ended(" wczoraj "), true},
      {"<egb:KONIECWERSJAOBIEKT>2021-03-04</egb:KONIECWERSJAOBIEKT>", true},
      {"", false},
      {ended(""), false},
      {ended(" \n\t "), false},
      {"<egb:koniecWersjaObiekt xsi:nil=\"true\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/>", false},
      {field("koniecObiekt", "2021-03-04T05:06:07"), false},
      // The end of a nested element's version is not the parcel's.
      {"<egb:klasouzytek><egb:EGB_Klasouzytek>" + ended("2021-03-04") + "</egb:EGB_Klasouzytek></egb:klasouzytek>",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    Register r = parse_memory(gml(parcel("141201_1.0001.1", 2, c.fields)));
    EXPECT_EQ(r.dzialki.size(), c.left_out ? 0u : 1u);
    // The document brings other warnings too, so the first one is compared by its full text and
    // not merely by its presence.
    bool warned = !r.meta.warnings.empty() &&
                  r.meta.warnings[0] == "Pominięto archiwalne wersje obiektów (z datą koniecWersjaObiekt): 1.";
    EXPECT_EQ(warned, c.left_out);
  }
}

TEST(Parse, AnExportWithHistoryGivesTheCurrentRegister) {
  Register r = parse(std::filesystem::path(TERRAVID_TEST_DATA) / "regress/wersje-archiwalne.gml");
  std::vector<std::string> parcels;
  for (const Parcel& p : r.dzialki) parcels.push_back(*p.nr + " " + std::to_string(static_cast<long>(*p.pole_m2)));
  EXPECT_EQ(parcels, (std::vector<std::string>{"152/7 1200", "153 1000", "201 2400"}));
  const RegistrationUnit& u = only_unit(r);
  EXPECT_EQ(u.nr, "146501_1.0003.G12");
  // The unit's total is 1200 + 1000 = 2200. Parcel 201 with its 2400 m² is in the model but
  // belongs to a unit without a current version, so it is not added here.
  EXPECT_EQ(u.n_all, 2);
  EXPECT_EQ(u.pole_all_m2, 2200.0);
  ASSERT_EQ(u.wlasc.size(), 1u);
  EXPECT_EQ(u.wlasc[0].udzial, "1/1");
  // The share names the person's archived version: the link reaches the current one.
  EXPECT_EQ(holders(u.wlasc[0]), "Kowalski Jan");
  EXPECT_EQ(u.wlasc[0].osoby[0]->adres, "ul. Lipowa 12, 05-220 Zielonka");
  EXPECT_EQ(r.meta.n_podm, 1);
  // 152/7 names its unit by the gml:id of an archived version; 201 names a unit that has no current version.
  EXPECT_EQ(r.dzialki[0].jrg_g, "D0000000-0000-4000-8000-000000000001");
  EXPECT_EQ(r.dzialki[0].adres, "ul. Polna 7, Zielonka");
  EXPECT_EQ(r.dzialki[2].jrg_g, "D0000000-0000-4000-8000-000000000002");
  EXPECT_EQ(*r.meta.obreb_name.find("0003"), "Łąkowa Wola");
  ASSERT_EQ(r.meta.budynki.size(), 1u);
  EXPECT_EQ(r.meta.budynki[0].size(), 5u);
  EXPECT_EQ(r.meta.warnings,
            (std::vector<std::string>{"Pominięto archiwalne wersje obiektów (z datą koniecWersjaObiekt): 13.",
                                      "1 działek nie ma ważnej referencji do jednostki rejestrowej (201)."}));
  EXPECT_TRUE(r.meta.audyt.empty());  // koniecWersjaObiekt is no unread field
}

// Bytes FF FE C3 28 in a field, an attribute, a parcel number and a field name: recovery keeps the
// data, and every text of the model is valid UTF-8 with one U+FFFD for each bad sequence.
TEST(Parse, BytesThatAreNotUtf8BecomeReplacementCharactersInEveryText) {
  Register r = parse(std::filesystem::path(TERRAVID_TEST_DATA) / "regress/bajty-spoza-utf8.gml");
  ASSERT_EQ(r.dzialki.size(), 2u);
  // FF and FE can never occur in UTF-8, and C3 opens a two-byte sequence that 28 does not
  // continue. Each of the three becomes one U+FFFD, while 28 is a plain "(" and stays.
  EXPECT_EQ(r.dzialki[0].kw, "WA1W/\uFFFD\uFFFD\uFFFD(0001/6");
  EXPECT_EQ(r.dzialki[0].pole_m2, 1200.0);  // the unit "ha" followed by bad bytes is still hectares
  EXPECT_EQ(r.dzialki[1].nr, "20\uFFFD\uFFFD\uFFFD(1");
  EXPECT_EQ(r.dzialki[1].id, "146501_1.0003.20\uFFFD\uFFFD\uFFFD(1");
  EXPECT_EQ(holders(only_unit(r).wlasc.at(0)), "Kowalski Jan");
  EXPECT_EQ(r.meta.audyt, (std::vector<AuditRecord>{{"uwagi\uFFFD\uFFFD\uFFFD", "EGB_DzialkaEwidencyjna", 1}}));
  ASSERT_EQ(r.meta.warnings.size(), 3u);
  // The warning about the damage comes first, with the line and the bytes; the warnings about the
  // content follow.
  EXPECT_EQ(r.meta.warnings[0],
            "Plik GML jest uszkodzony (linia 45): Dane nie są poprawnym tekstem UTF-8, a deklaracja XML nie podaje "
            "innego kodowania; bajty: 0xFF 0xFE 0xC3 0x28 — część danych mogła zostać pominięta.");
  EXPECT_EQ(r.meta.warnings[1],
            "1 działek nie ma ważnej referencji do jednostki rejestrowej (20\uFFFD\uFFFD\uFFFD(1).");
  EXPECT_EQ(r.meta.warnings[2].rfind("Pole „uwagi\uFFFD\uFFFD\uFFFD” (EGB_DzialkaEwidencyjna) ma wypełnioną treść", 0),
            0u);
}

TEST(Parse, VoivodeshipComesFromTheFirstParcelWithAKnownCode) {
  // The identifier "9" is too short to hold a code and 99 is not in the table, so both are passed
  // over. 24 gives śląskie, and the later 14 is no longer considered.
  Register r = parse_memory(
      gml(parcel("9", 1) + parcel("991201_1.0001.1", 1) + parcel("241201_1.0001.2", 1) + parcel("141201_1.0001.3", 1)));
  EXPECT_EQ(r.meta.woj, "śląskie");
}

TEST(Parse, ACoordinateThatIsNotANumberStopsTheReadingWithItsLine) {
  std::string bad_building = object("EGB_Budynek", 0, "\n<gml:posList>1 2 x 4 5 6</gml:posList>");
  std::string bad_parcel = object("EGB_DzialkaEwidencyjna", 0, "\n\n<gml:pos>1,5 2</gml:pos>");
  struct Case {
    std::string body;
    std::string message;
  };
  // The parcel's coordinate wins over the building's, wherever each stands.
  const Case cases[] = {
      {bad_building, "Nieprawidłowa współrzędna w linii 4: „x\""},
      {bad_building + bad_parcel, "Nieprawidłowa współrzędna w linii 7: „1,5\""},
      {bad_parcel + bad_building, "Nieprawidłowa współrzędna w linii 5: „1,5\""},
      // Bytes that are not UTF-8 are quoted as replacement characters.
      {object("EGB_Budynek", 0, "\n<gml:posList>1 2 3\xff\xfe\xc3( 4</gml:posList>"),
       "Nieprawidłowa współrzędna w linii 4: „3\uFFFD\uFFFD\uFFFD(\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    try {
      parse_memory(gml(c.body));
      // ADD_FAILURE records the failure and lets the loop go on to the next case, where FAIL would
      // leave the test.
      ADD_FAILURE() << "no error";
    } catch (const CoordinateError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(Parse, TheLineOfABadCoordinateIsRightBeyondLine65535) {
  std::string filler;
  for (int i = 0; i < 70000; ++i) filler += "<gml:featureMember/>\n";
  // The posList starts on line 70004 and its text runs on to the next lines.
  std::string doc = gml("\n" + filler +
                        "<gml:featureMember><egb:EGB_DzialkaEwidencyjna>\n<gml:posList>\n1 2\n3 zz"
                        "</gml:posList></egb:EGB_DzialkaEwidencyjna></gml:featureMember>");
  try {
    parse_memory(doc);
    FAIL() << "no error";
  } catch (const CoordinateError& e) {
    EXPECT_STREQ(e.what(), "Nieprawidłowa współrzędna w linii 70004: „zz\"");
  }
}

// The model that the tree of load_root would give: that tree written out again is well formed, so the
// streaming reader reads it without any recovery.
Register whole_tree_reference(const std::string& damaged) {
  // load_root_memory repairs the damaged text into a tree, and that tree serves as the standard
  // for what recovery keeps.
  XmlDoc doc = load_root_memory(damaged);
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpMemory(doc.get(), &text, &size);
  // The text is copied before it is freed. The buffer belongs to libxml2's allocator and has to go
  // back through xmlFree.
  std::string again(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
  xmlFree(text);
  return parse_memory(again);
}

// `doc` cut off right after the first occurrence of `mark`.
std::string truncated(const std::string& doc, std::string_view mark) {
  // The mark stays in the result, so the cut falls inside the element that holds it. The mark has
  // to occur in the document.
  return doc.substr(0, doc.find(mark) + mark.size());
}

TEST(Parse, ADamagedFileSaysSoAndKeepsWhatRecoveryKeeps) {
  // The head holds one whole parcel that every case must keep; its area of 10 is checked after
  // each parse.
  const std::string head = person(1, field("pierwszeImie", "Jan")) + unit(2) + ownership(1, 2) +
                           parcel("141201_1.0001.1", 2, field("poleEwidencyjne", "10"));
  const std::string tail = parcel("141201_1.0001.3", 2) + person(4, field("pierwszeImie", "Ewa"));
  struct Case {
    std::string name;
    std::string doc;
    std::size_t parcels;
  };
  // The expected counts include broken parcels: the first case has the head's, the mismatched one
  // and the tail's. The second keeps the parcel in which the text breaks off. The third is cut in
  // the last person, so only the two whole parcels are there.
  const Case cases[] = {
      {"mismatched tag",
       gml(head + "\n<gml:featureMember><egb:EGB_DzialkaEwidencyjna>" + field("idDzialki", "1.1.2") +
           "<egb:numerKW>KW</egb:zle></egb:EGB_DzialkaEwidencyjna></gml:featureMember>" + tail),
       3},
      {"truncated in a parcel", truncated(gml(head + tail + parcel("141201_1.0001.9", 2)), "0001.9"), 3},
      {"truncated in a person", truncated(gml(head + tail), "Ewa"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Register r = parse_memory(c.doc);
    ASSERT_FALSE(r.meta.warnings.empty());
    const std::string& w = r.meta.warnings[0];
    EXPECT_EQ(w.rfind("Plik GML jest uszkodzony (linia ", 0), 0u) << w;
    EXPECT_NE(w.find("): "), std::string::npos) << w;
    // The ending is taken by its length in bytes and compared, which leaves the line and the
    // parser's message between start and end free to vary.
    EXPECT_EQ(w.substr(w.size() - std::string(" — część danych mogła zostać pominięta.").size()),
              " — część danych mogła zostać pominięta.");
    EXPECT_GE(r.dzialki.size(), c.parcels);
    EXPECT_EQ(r.dzialki.at(0).pole_m2, 10.0);
    Register ref = whole_tree_reference(c.doc);
    // Only the damage warning at position 0 is extra. The reference comes from a well-formed text
    // and lacks it, so the remaining lists must match one for one.
    EXPECT_EQ(std::vector<std::string>(r.meta.warnings.begin() + 1, r.meta.warnings.end()), ref.meta.warnings);
    EXPECT_EQ(testing::dump_without_warnings(r), testing::dump_without_warnings(ref));
  }
}

TEST(Parse, TheCorruptionWarningNamesTheLineAndTheParserMessage) {
  Register r = parse_memory("<r>\n<a>\n</b>\n</r>");
  ASSERT_FALSE(r.meta.warnings.empty());
  EXPECT_EQ(
      r.meta.warnings[0],
      "Plik GML jest uszkodzony (linia 3): Znacznik końcowy „b\" nie pasuje do znacznika początkowego „a\" z linii "
      "2 — część danych mogła zostać pominięta.");
}

TEST(Parse, FailsWhenTheFileCannotBeRead) {
  // A missing file, a folder and a document without a root element all end in an exception and not
  // in an empty model.
  EXPECT_THROW(parse("/nonexistent/plik.gml"), Error);
  EXPECT_THROW(parse(TERRAVID_TEST_DATA), Error);
  EXPECT_THROW(parse_memory("<!-- nic -->"), Error);
}

// `doc` with `n` more attributes in the start tag of the first `element`.
std::string with_attributes(std::string doc, const std::string& element, int n) {
  std::string extra;
  // The names are numbered because XML forbids repeating an attribute in one tag, and a repeat
  // would be an error of its own.
  for (int i = 0; i < n; ++i) extra += " a" + std::to_string(i) + "=\"x\"";
  // The text goes in right after the element's name, ahead of the attributes already there. The 1
  // accounts for the "<" at the place that find returns.
  doc.insert(doc.find("<" + element) + element.size() + 1, extra);
  return doc;
}

TEST(Parse, AStartTagWithTooManyAttributesStopsTheReadingBeforeTheParserReachesIt) {
  const std::string doc = slurp(std::filesystem::path(TERRAVID_TEST_DATA) / "regress/atrybuty-poza-obiektem.gml");
  const Register plain = parse_memory(doc);
  // The undamaged file is checked first, so that the comparison of dumps below is not one between
  // two empty models.
  ASSERT_EQ(plain.dzialki.size(), 1u);
  EXPECT_EQ(only_unit(plain).wlasc.size(), 1u);
  EXPECT_TRUE(plain.meta.warnings.empty());
  // Up to the bound the attributes change nothing, outside an object or on one (which has gml:id).
  const Register bounded =
      parse_memory(with_attributes(with_attributes(doc, "gml:boundedBy", 256), "egb:EGB_DzialkaEwidencyjna", 255));
  EXPECT_EQ(testing::dump(bounded), testing::dump(plain));
  struct Case {
    std::string element;
    long line;
  };
  // The limit holds for an element outside the objects and for a parcel alike. Each error must
  // name the line of its own start tag, 4 and 31 in this file.
  for (const Case& c : {Case{"gml:boundedBy", 4}, Case{"egb:EGB_DzialkaEwidencyjna", 31}}) {
    SCOPED_TRACE(c.element);
    try {
      parse_memory(with_attributes(doc, c.element, 100000));
      ADD_FAILURE() << "read";
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), "Element w linii " + std::to_string(c.line) +
                              " ma więcej niż 256 atrybutów; takich plików program nie wczytuje.");
    }
  }
}

TEST(Parse, TheSampleExportReadsWithoutWarnings) {
  Register r = parse(std::filesystem::path(TERRAVID_TEST_DATA) / "sample/przyklad.gml");
  EXPECT_EQ(r.dzialki.size(), 3u);
  // The text after the check is evaluated only when it fails, so at(0) is not called on an empty
  // list.
  EXPECT_TRUE(r.meta.warnings.empty()) << r.meta.warnings.at(0);
  EXPECT_EQ(r.meta.budynki.size(), 1u);
  EXPECT_EQ(r.meta.woj, "mazowieckie");
}

// The tests rely on the seed: the same number of parcels and the same seed must describe one
// register in either dialect.
std::string generated(egib_gen::Dialect dialect, long parcels, std::uint64_t seed) {
  std::ostringstream out;
  egib_gen::write_egib(out, {parcels, dialect, seed});
  return out.str();
}

TEST(Parse, BothSchemasOfOneGeneratedRegisterGiveTheSameModel) {
  for (std::uint64_t seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    std::string v19 = generated(egib_gen::Dialect::v1_9, 1000, seed);
    std::string v111 = generated(egib_gen::Dialect::v1_11, 1000, seed);
    // The two texts must differ, or the equality of the models below would prove nothing about the
    // schemas.
    ASSERT_NE(v19, v111);
    Register a = parse_memory(v19);
    Register b = parse_memory(v111);
    EXPECT_EQ(testing::dump(a), testing::dump(b));
    // The scenario holds what the comparison is about: shares of every kind, linked subjects and addresses.
    std::string d = testing::dump(a);
    for (const char* part :
         {"wspólność ustawowa", "współwłasność", "dzierżawa", "trwały zarząd", "siedziba", "05-", "\"ul. ", "AR_"})
      EXPECT_NE(d.find(part), std::string::npos) << part;
    EXPECT_EQ(a.dzialki.size(), 1000u);
    EXPECT_FALSE(a.meta.budynki.empty());
  }
}

std::filesystem::path realdata() { return std::filesystem::path(TERRAVID_SHARED_DIR) / "realdata"; }

TEST(Parse, RealExportsReadWithoutError) {
  // The real exports are optional. Without their folder the test is reported as skipped, not
  // failed.
  if (!std::filesystem::is_directory(realdata())) GTEST_SKIP() << "brak folderu " << realdata();
  Register cgeo = parse(realdata() / "cgeo-szkoleniowy-2021.gml");
  EXPECT_EQ(cgeo.dzialki.size(), 29u);
  EXPECT_EQ(cgeo.meta.budynki.size(), 51u);
  EXPECT_TRUE(cgeo.meta.jrg.empty());
  EXPECT_EQ(cgeo.meta.woj, "lubelskie");
  // Its objects with an end date are utility-network ones, which the reader does not read.
  for (const std::string& w : cgeo.meta.warnings) EXPECT_EQ(w.find("archiwalne"), std::string::npos) << w;
  // The older schema: no area under its other name, but the parcel, its unit link and outline are read.
  Register old = parse(realdata() / "ewid-2015-221101_1.0001.161_4.gml");
  ASSERT_EQ(old.dzialki.size(), 1u);
  EXPECT_EQ(old.dzialki[0].nr, "161/4");
  // The area is missing here, not zero, so a reader of the model can tell an unknown area from an
  // empty one.
  EXPECT_EQ(old.dzialki[0].pole_m2, std::nullopt);
  EXPECT_EQ(old.dzialki[0].jrg_g, "E54E0BE9-9287-4480-A206-E4B805E01636");
  EXPECT_EQ(old.dzialki[0].geom.size(), 12u);
  EXPECT_EQ(old.meta.woj, "pomorskie");
}

// --- the parallel reader --------------------------------------------------------------------------

// TERRAVID_THREADS for one scope.
class Threads {
 public:
  // The final 1 replaces a value that is already set. The variable belongs to the whole process,
  // so the object has to exist before the parse that it should affect.
  explicit Threads(const char* n) { setenv("TERRAVID_THREADS", n, 1); }
  // The variable is removed, and an earlier value is not put back, so two of these objects must
  // not be nested.
  ~Threads() { unsetenv("TERRAVID_THREADS"); }
};

// The model dump of the file, or the message of the error that stops its reading.
std::string outcome(const std::filesystem::path& file) {
  // A model and an error both become text, so the caller can compare outcomes of either sort with
  // one check. The prefix keeps an error apart from a dump.
  try {
    return testing::dump(parse(file));
  } catch (const std::exception& e) {
    return std::string("błąd: ") + e.what();
  }
}

// True when the file is read in ranges with TERRAVID_THREADS=4.
bool read_in_ranges(const std::filesystem::path& file) {
  // The sinks do nothing, since only the return value of stream_objects_parallel matters here:
  // true when it took the file in ranges, false when the one-thread reader has to do the work.
  struct Count : RangeSinks {
    struct None : ObjectSink {
      int kind(std::string_view) const override { return 0; }
      void object(Node, int) override {}
    };
    std::unique_ptr<ObjectSink> make() override { return std::make_unique<None>(); }
    void take(std::unique_ptr<ObjectSink>) override {}
  } sinks;
  return stream_objects_parallel(file, sinks);
}

TEST(ParallelReading, GivesTheModelWarningsAndErrorsOfTheOneThreadReader) {
  namespace fs = std::filesystem;
  const fs::path data = TERRAVID_TEST_DATA;
  // The process id keeps runs at the same time from writing into one folder.
  const fs::path tmp = fs::temp_directory_path() / ("parallel_reading_" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  struct Case {
    std::string name;
    fs::path file;
    bool ranges;  // read in ranges (else left to the one-thread reader)
  };
  // The flag follows the state of the XML and not of the values in it: the NaN coordinate is an
  // error for the reader, but its file is well formed and is read in ranges. The truncated export
  // and the one with bad bytes are not.
  std::vector<Case> cases = {
      {"sample", data / "sample/przyklad.gml", true},
      {"archived versions", data / "regress/wersje-archiwalne.gml", true},
      {"long land-book number", data / "regress/dlugi-numer-kw.gml", true},
      {"truncated export", data / "regress/uciety-eksport.gml", false},
      {"bytes that are not UTF-8", data / "regress/bajty-spoza-utf8.gml", false},
      {"unparsed entity", data / "regress/encja-nieparsowana.gml", false},
      {"NaN coordinate", data / "regress/wspolrzedna-nan.gml", true},
  };
  // Writes the text to the temporary folder and adds the matching case, so the file exists by the
  // time the loop below reads it. Binary mode keeps the line ends of the CR LF variant.
  auto write = [&](const std::string& name, const std::string& text, bool ranges) {
    std::ofstream(tmp / name, std::ios::binary) << text;
    cases.push_back({name, tmp / name, ranges});
  };
  const std::string v19 = generated(egib_gen::Dialect::v1_9, 2000, 7);
  write("generated 1.9", v19, true);
  write("generated 1.11", generated(egib_gen::Dialect::v1_11, 2000, 7), true);
  std::string crlf;
  for (char c : v19) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  write("generated 1.9, CR LF", crlf, true);
  write("generated 1.9, truncated", v19.substr(0, v19.size() * 2 / 3), false);
  // A building's bad coordinate waits for the end of the file; its line is the file's.
  std::string bad = v19;
  // Starting from the middle of the text, this finds the next building, then its posList, then the
  // ">" that ends the start tag. The inserted "x " becomes the first coordinate, in a place far
  // from the start of the file.
  const std::size_t at = bad.find('>', bad.find("<gml:posList", bad.find("EGB_Budynek", bad.size() / 2)));
  bad.insert(at + 1, "x ");
  write("generated 1.9, bad building coordinate", bad, true);
  // A tag left open in the middle: the ranges give way to the one-thread reader and its Polish warning.
  std::string mismatched = v19;
  const std::size_t nr = mismatched.rfind("</egb:numerKW>");
  mismatched.replace(nr, std::string_view("</egb:numerKW>").size(), "</egb:numerKWX>");
  write("generated 1.9, mismatched tag", mismatched, false);
  const fs::path real = fs::path(TERRAVID_SHARED_DIR) / "realdata";
  if (fs::is_directory(real)) {
    // Each real export is also expected to be read in ranges, so adding a file to that folder adds
    // a case with this condition.
    for (const fs::directory_entry& e : fs::directory_iterator(real))
      if (e.path().extension() == ".gml") cases.push_back({e.path().filename().string(), e.path(), true});
  } else {
    // Without the folder the test goes on with the samples and the generated files.
    std::cout << "brak folderu " << real << ": prawdziwe eksporty pominięte\n";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string one, many;
    {
      // The inner blocks end the life of one setting before the next is made. The result with one
      // thread is the standard for the other.
      Threads t("1");
      one = outcome(c.file);
    }
    {
      Threads t("4");
      // This call must stand inside the scope with four threads, as it is under that setting that
      // the file should or should not be split.
      EXPECT_EQ(read_in_ranges(c.file), c.ranges);
      many = outcome(c.file);
    }
    // Equality here covers the order of records, the warnings and, for files that stop the
    // reading, the message with its line number.
    EXPECT_EQ(many, one);
    if (c.name.find("mismatched") != std::string::npos) {
      EXPECT_NE(one.find("Plik GML jest uszkodzony (linia "), std::string::npos) << one.substr(0, 200);
      EXPECT_NE(one.find("Znacznik końcowy „numerKWX\" nie pasuje do znacznika początkowego „numerKW\" z linii "),
                std::string::npos);
    }
    if (c.name.find("bad building") != std::string::npos) {
      // Without this check, the comparison above would also pass if both readers overlooked the
      // bad coordinate and returned the same model.
      EXPECT_EQ(one.rfind("błąd: Nieprawidłowa współrzędna w linii ", 0), 0u) << one.substr(0, 200);
    }
  }
  fs::remove_all(tmp);
}

}  // namespace
}  // namespace terravid
