/*
 * Checks the scan that turns an XML document into statistics, the checklist derived from them, and
 * the anomalies found per parcel. Small helpers compose XML fragments, wrap them in a root element
 * with the needed namespaces and pass them through a temporary file, so the real parser takes
 * part. Lookups of fields and links return a recognisable dummy record when nothing was found,
 * which lets a test state absence as a value. The tables then vary one detail per row and compare
 * the complete result.
 */
#include "gml_inspector/scan.hpp"

#include <gtest/gtest.h>

#include "gml_inspector/checklist.hpp"
#include "terravid/base/error.hpp"
#include "tests/test_files.hpp"

namespace gml_inspector {
namespace {

// The root declares the prefixes used in the fragments. The prefix "o" belongs to an unrelated
// namespace and lets tests show that elements and attributes are recognised by local name,
// whatever their namespace.
std::string doc(std::string_view body) {
  return R"(<r xmlns:egb="urn:e" xmlns:o="urn:o" xmlns:xlink="http://www.w3.org/1999/xlink" )"
         R"(xmlns:gml="http://www.opengis.net/gml/3.2">)" +
         std::string(body) + "</r>";
}

// The statistics of the document `xml`, read from a file as the tool reads it.
Statistics scan_text(std::string_view xml, const ScanOptions& options = {}) {
  return scan_file(terravid::write_temp("scan.gml", std::string(xml)), options);
}

Statistics scan(std::string_view body, const ScanOptions& options = {}) { return scan_text(doc(body), options); }

// A missing field yields a record with the count -1, which is different from 0: the field was
// seen, but its first occurrence was empty in each object. The result otherwise refers into the
// statistics, so these must outlive it. The dummy is static for the same reason.
const FieldRecord& field(const Statistics& st, const std::string& type, const std::string& name) {
  static const FieldRecord kNone{-1, {"<brak pola>"}, {}};
  const FieldMap* m = st.field_stats.find(type);
  const FieldRecord* r = m ? m->find(name) : nullptr;
  return r ? *r : kNone;
}

// Same convention as for fields: -1 means that no link of this name was recorded for the type.
const LinkRecord& link(const Statistics& st, const std::string& type, const std::string& name) {
  static const LinkRecord kNone{-1, {}};
  const LinkMap* m = st.rel_stats.find(type);
  const LinkRecord* r = m ? m->find(name) : nullptr;
  return r ? *r : kNone;
}

// Builds the identifier block by which an object becomes a link target. It contains an element
// whose name starts with "EGB_", so each use also adds one to the count of that type.
std::string id(std::string_view guid) {
  return "<egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>" + std::string(guid) +
         "</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>";
}

constexpr std::string_view kG1 = "11111111-aaaa-4000-8000-000000000001";
constexpr std::string_view kG2 = "22222222-aaaa-4000-8000-000000000002";
constexpr std::string_view kG3 = "33333333-aaaa-4000-8000-000000000003";

TEST(Scan, CountsEveryEgbElementAndKeepsKeyTypesInFirstSeenOrder) {
  Statistics st = scan(R"(<egb:EGB_Budynek/><o:egb_budynek/><EGB_BUDYNEK/>
      <egb:EGB_Inne><egb:EGB_DzialkaEwidencyjna><egb:EGB_Klasouzytek/></egb:EGB_DzialkaEwidencyjna></egb:EGB_Inne>)" +
                       id(kG1));
  // Three spellings in two namespaces and in none fall together under one lower-case name, which
  // gives 3 buildings. Nested objects and the identifier block are counted as well.
  EXPECT_EQ(st.type_counts, (Counter{{"egb_budynek", 3},
                                     {"egb_inne", 1},
                                     {"egb_dzialkaewidencyjna", 1},
                                     {"egb_klasouzytek", 1},
                                     {"egb_identyfikatoriip", 1}}));
  // The key types are a subset of the counted ones: egb_inne and egb_identyfikatoriip have counts
  // above but do not appear here.
  EXPECT_EQ(st.key_types, (std::vector<std::string>{"egb_budynek", "egb_dzialkaewidencyjna", "egb_klasouzytek"}));
  EXPECT_EQ(*st.obj_total.find("egb_budynek"), 3);
  // Sorting by count has to be stable: b and d both have 2 and keep their order, as do a and c
  // with 1.
  EXPECT_EQ(most_common({{"a", 1}, {"b", 2}, {"c", 1}, {"d", 2}}), (Counter{{"b", 2}, {"d", 2}, {"a", 1}, {"c", 1}}));
}

TEST(Scan, LinkTargetsComeFromTheObjectsThatCarryTheGuid) {
  const std::string body = "<egb:EGB_Budynek>" + id(kG1) + "</egb:EGB_Budynek>" +
                           // The later object with the same GUID wins.
                           "<egb:EGB_LokalSamodzielny>" + id(kG1) + "</egb:EGB_LokalSamodzielny>" +
                           // An object whose subtree names a nested object's GUID first gets no entry of its own.
                           "<egb:EGB_JednostkaRejestrowaGruntow><egb:EGB_Inne>" + id(kG2) + "</egb:EGB_Inne>" +
                           id(kG3) + "</egb:EGB_JednostkaRejestrowaGruntow>" +
                           R"(<egb:EGB_DzialkaEwidencyjna>
        <egb:a xlink:href="urn:)" +
                           std::string(kG1) + R"("/>
        <egb:a xlink:href="urn:)" +
                           std::string(kG2) + R"("/>
        <egb:a xlink:href="urn:)" +
                           std::string(kG3) + R"("/>
        <egb:b xlink:href="bez-guid"/>
        <egb:b xlink:href="urn:99999999-aaaa-4000-8000-000000000009"/>
        <egb:c o:HREF="x&amp;)" +
                           std::string(kG1) + R"(">tekst linku</egb:c>
        <egb:d xlink:href="">wartość</egb:d>
        <egb:d><egb:e/></egb:d>
      </egb:EGB_DzialkaEwidencyjna>)";
  // The targets must be resolved across the whole document. kG1 is carried by two objects and kG2
  // lies in an object nested in another, so each link below tests one rule of the lookup.
  Statistics st = scan(body);
  const std::string dz = "egb_dzialkaewidencyjna";
  EXPECT_EQ(link(st, dz, "a").n, 1);  // three links of one name in one object
  // kG1 leads to the later of its two carriers and kG2 to the nested object. kG3 stays unknown,
  // because the register unit around it has kG2 as the first GUID in its subtree and is not
  // entered under kG3.
  EXPECT_EQ(link(st, dz, "a").targets, (Counter{{"egb_lokalsamodzielny", 1}, {"egb_inne", 1}, {"???", 1}}));
  EXPECT_EQ(link(st, dz, "b").targets, (Counter{{"???", 2}}));
  // The attribute is found as "HREF" in a foreign namespace, and the GUID is picked out of a
  // longer value, here behind "x&".
  EXPECT_EQ(link(st, dz, "c").targets, (Counter{{"egb_lokalsamodzielny", 1}}));
  EXPECT_EQ(field(st, dz, "c").n, -1);  // a link is never a value field
  // An empty xlink:href is no link; the leaf is then a value field.
  EXPECT_EQ(link(st, dz, "d").n, -1);
  // One element has text and an empty link, the other has a child element and is therefore no
  // leaf. The first alone makes the field, so the count is 1.
  EXPECT_EQ(field(st, dz, "d").n, 1);
  EXPECT_EQ(field(st, dz, "d").samples, (std::vector<std::string>{"wartość"}));
}

TEST(Scan, FieldsCountTheFirstOccurrenceInEachObject) {
  // The first parcel opens with a blank OFU to separate coverage from sampling, and has a nested
  // land-use class to show that its values count for both objects. The limit of 5 is higher than
  // the number of different values, so nothing is cut off.
  Statistics st = scan(R"(
    <egb:EGB_DzialkaEwidencyjna>
      <egb:OFU> </egb:OFU><egb:OFU>R</egb:OFU>
      <egb:pusty/>
      <egb:pole uom="ha"/><egb:pole uom="m2">5</egb:pole><egb:pole uom="">6</egb:pole>
      <egb:uwagi>a<!--komentarz-->b</egb:uwagi>
      <egb:lokalnyId>x</egb:lokalnyId><egb:wersjaId>1</egb:wersjaId>
      <egb:EGB_Klasouzytek><egb:OFU>Ł</egb:OFU></egb:EGB_Klasouzytek>
    </egb:EGB_DzialkaEwidencyjna>
    <egb:EGB_DzialkaEwidencyjna><egb:OFU>R</egb:OFU><egb:OFU>B</egb:OFU><egb:pusty/></egb:EGB_DzialkaEwidencyjna>)",
                       {.samples = 5});
  const std::string dz = "egb_dzialkaewidencyjna";
  // The first OFU of the first parcel is empty: that parcel does not count, its second value still samples.
  EXPECT_EQ(field(st, dz, "ofu").n, 1);
  // The second "R", from the other parcel, is not repeated. "Ł" comes from the nested class and
  // stands between "R" and "B" because samples keep document order.
  EXPECT_EQ(field(st, dz, "ofu").samples, (std::vector<std::string>{"R", "Ł", "B"}));
  // Seen in both parcels but without a value, so the field is listed with coverage 0 instead of
  // being absent.
  EXPECT_EQ(field(st, dz, "pusty").n, 0);
  EXPECT_TRUE(field(st, dz, "pusty").samples.empty());
  // Units are collected from each occurrence, also from those without text; the empty uom adds no
  // entry.
  EXPECT_EQ(field(st, dz, "pole").attrs, (std::set<std::string>{"uom=ha", "uom=m2"}));
  EXPECT_EQ(field(st, dz, "uwagi").n, -1);      // a comment child makes it no leaf
  EXPECT_EQ(field(st, dz, "lokalnyid").n, -1);  // technical fields are left out
  EXPECT_EQ(field(st, dz, "wersjaid").n, -1);
  // The nested land-use class is walked as part of the parcel and as an object of its own.
  EXPECT_EQ(field(st, "egb_klasouzytek", "ofu").n, 1);
  EXPECT_EQ(field(st, "egb_klasouzytek", "ofu").samples, (std::vector<std::string>{"Ł"}));
  std::vector<std::string> order;
  // Fields are listed as they first appeared. An empty first occurrence is enough to fix the
  // place, which is why "ofu" leads.
  for (const auto& [name, rec] : *st.field_stats.find(dz)) order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"ofu", "pusty", "pole"}));
}

TEST(Scan, KeepsAtMostTheSampleLimitAndMasksOnlyPersonalSamples) {
  const std::string body = R"(
    <egb:EGB_OsobaFizyczna><egb:pierwszeImie>Jan</egb:pierwszeImie><egb:plec>M</egb:plec></egb:EGB_OsobaFizyczna>
    <egb:EGB_OsobaFizyczna><egb:pierwszeImie>Ewa</egb:pierwszeImie><egb:plec>K</egb:plec></egb:EGB_OsobaFizyczna>
    <egb:EGB_Budynek><egb:nazwaWlasna>Dwór</egb:nazwaWlasna><egb:kondygnacje uom="szt">2</egb:kondygnacje></egb:EGB_Budynek>
    <egb:EGB_Budynek><egb:nazwaWlasna>Młyn</egb:nazwaWlasna><egb:kondygnacje>3</egb:kondygnacje></egb:EGB_Budynek>)";
  struct Case {
    ScanOptions options;
    std::vector<std::string> imie, plec, nazwa, kondygnacje;
  };
  // One entry, although two values were read: after masking both are the same text, and equal
  // samples are stored once. The floor counts stay readable because neither their type nor their
  // field name is personal.
  const std::vector<std::string> kMask{"«[zredagowano]»"};
  // Limits of 0 and -1 both mean no samples at all, so a negative number needs no special handling
  // by the caller.
  const Case kCases[] = {
      {{.samples = 2}, {"Jan", "Ewa"}, {"M", "K"}, {"Dwór", "Młyn"}, {"2", "3"}},
      {{.samples = 1}, {"Jan"}, {"M"}, {"Dwór"}, {"2"}},
      {{.samples = 0}, {}, {}, {}, {}},
      {{.samples = -1}, {}, {}, {}, {}},
      {{.samples = 2, .redact = true}, kMask, kMask, kMask, {"2", "3"}},
  };
  // The same document is scanned under each set of options, so a difference in the results can
  // come from the options alone.
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.options.samples) + (c.options.redact ? " redact" : ""));
    Statistics st = scan(body, c.options);
    EXPECT_EQ(field(st, "egb_osobafizyczna", "pierwszeimie").samples, c.imie);
    EXPECT_EQ(field(st, "egb_osobafizyczna", "plec").samples, c.plec);
    EXPECT_EQ(field(st, "egb_budynek", "nazwawlasna").samples, c.nazwa);
    EXPECT_EQ(field(st, "egb_budynek", "kondygnacje").samples, c.kondygnacje);
    // Coverage and units do not depend on the samples.
    EXPECT_EQ(field(st, "egb_osobafizyczna", "pierwszeimie").n, 2);
    EXPECT_EQ(field(st, "egb_budynek", "kondygnacje").attrs, (std::set<std::string>{"uom=szt"}));
  }
}

TEST(Scan, ReadsTruncatedDocumentsAndRefusesNonXml) {
  // The building and the root are never closed. What was read up to the break still counts, as the
  // coverage of 1 shows.
  Statistics st = scan_text(R"(<r xmlns:egb="urn:e"><egb:EGB_Budynek><egb:nazwa>Dom</egb:nazwa>)");
  EXPECT_EQ(field(st, "egb_budynek", "nazwa").n, 1);
  EXPECT_THROW(scan_text("to nie jest XML"), terravid::Error);
  // The document is well formed, yet it is refused because it declares an entity.
  EXPECT_THROW(scan_text(R"(<!DOCTYPE r [<!ENTITY a "b">]><r>&a;</r>)"), terravid::Error);
}

// --- checklist ---------------------------------------------------------------------------------

TextMap checklist_of(std::string_view body) {
  // The checklist is computed from the statistics stored in the same object, so the scan has to be
  // assigned before build_checklist runs.
  Inspection in;
  in.stats = scan(body);
  build_checklist(in);
  return in.checklist;
}

TEST(Checklist, FileWithoutEgbElementsGivesTheDefaults) {
  TextMap c = checklist_of("<x/>");
  // Copied into a vector to check the order of the rows too. A document without matching elements
  // still gets the full set, with a definite text in each row rather than gaps.
  std::vector<std::pair<std::string, std::string>> rows(c.begin(), c.end());
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                      {"Działki ewidencyjne", "0"},
                      {"Jednostki rejestrowe gruntów (JRG)", "0"},
                      {"Klasoużytki zagnieżdżone w działce", "NIE"},
                      {"Właściciele/władający (udziały)", "NIE"},
                      {"Dane osobowe zanonimizowane", "NIE / częściowo"},
                      {"Numer KW w pliku", "NIE"},
                      {"Adres działki/nieruchomości (niepusty)", "NIE / pusty"},
                      {"Arkusz mapy w identyfikatorze", "NIE"},
                      {"Jednostka powierzchni (poleEwidencyjne)", "?"},
                      {"Budynki / lokale", "0 / 0"},
                  }));
}

TEST(Checklist, RowsFollowTheData) {
  struct Case {
    std::string body, row, want;
  };
  const std::string os = "<egb:EGB_OsobaFizyczna><egb:pierwszeImie>";
  const std::string so = "</egb:pierwszeImie></egb:EGB_OsobaFizyczna>";
  const std::string anon = "Dane osobowe zanonimizowane", kw = "Numer KW w pliku",
                    adres = "Adres działki/nieruchomości (niepusty)", ark = "Arkusz mapy w identyfikatorze",
                    uom = "Jednostka powierzchni (poleEwidencyjne)";
  // Names count as placeholders when at least two persons share a single value after trimming, or
  // have none: "Jan" and " Jan " give TAK, one "Jan" alone does not, nor do "Jan" and "Ewa". The
  // land register number is looked for in parcels and register units, so the one in a building
  // gives NIE. For the map sheet and the area unit the first parcel decides: "1.5" followed by
  // "1.AR_2.5" gives NIE, and a first parcel without an area gives "?".
  const Case kCases[] = {
      {os + "Jan" + so, anon, "NIE / częściowo"},
      {os + "Jan" + so + os + " Jan " + so, anon, "TAK (placeholdery)"},
      {"<egb:EGB_OsobaFizyczna/><egb:EGB_OsobaFizyczna/>", anon, "TAK (placeholdery)"},
      {os + "Jan" + so + os + "Ewa" + so, anon, "NIE / częściowo"},
      {"<egb:EGB_DzialkaEwidencyjna><egb:numerKW> - </egb:numerKW></egb:EGB_DzialkaEwidencyjna>", kw, "NIE"},
      {"<egb:EGB_DzialkaEwidencyjna><egb:NUMERKW>x</egb:NUMERKW></egb:EGB_DzialkaEwidencyjna>", kw, "TAK"},
      {"<egb:EGB_JednostkaRejestrowaGruntow><egb:a><egb:numerKsiegiWieczystej>Ł1</egb:numerKsiegiWieczystej>"
       "</egb:a></egb:EGB_JednostkaRejestrowaGruntow>",
       kw, "TAK"},
      {"<egb:EGB_Budynek><egb:numerKW>KW1</egb:numerKW></egb:EGB_Budynek>", kw, "NIE"},
      {"<egb:EGB_AdresNieruchomosci><egb:nazwaMiejscowosci>Zielonka</egb:nazwaMiejscowosci>"
       "</egb:EGB_AdresNieruchomosci>",
       adres, "TAK"},
      {"<egb:EGB_AdresNieruchomosci><egb:nazwaUlicy>„–”</egb:nazwaUlicy><egb:numerPorzadkowy/>"
       "</egb:EGB_AdresNieruchomosci>",
       adres, "NIE / pusty"},
      {"<egb:EGB_AdresNieruchomosci><egb:nazwaUlicy>Ż</egb:nazwaUlicy></egb:EGB_AdresNieruchomosci>", adres, "TAK"},
      {"<egb:EGB_DzialkaEwidencyjna><egb:idDzialki>1.AR-2.5</egb:idDzialki></egb:EGB_DzialkaEwidencyjna>", ark,
       "TAK (AR_n)"},
      {"<egb:EGB_DzialkaEwidencyjna><egb:idDzialki>1.ar_2.5</egb:idDzialki></egb:EGB_DzialkaEwidencyjna>", ark, "NIE"},
      {"<egb:EGB_DzialkaEwidencyjna><egb:idDzialki>1.5</egb:idDzialki></egb:EGB_DzialkaEwidencyjna>"
       "<egb:EGB_DzialkaEwidencyjna><egb:idDzialki>1.AR_2.5</egb:idDzialki></egb:EGB_DzialkaEwidencyjna>",
       ark, "NIE"},
      {"<egb:EGB_DzialkaEwidencyjna><egb:poleEwidencyjne uom=\"\">1</egb:poleEwidencyjne>"
       "</egb:EGB_DzialkaEwidencyjna>",
       uom, ""},
      {"<egb:EGB_DzialkaEwidencyjna/><egb:EGB_DzialkaEwidencyjna><egb:poleEwidencyjne uom=\"ha\"/>"
       "</egb:EGB_DzialkaEwidencyjna>",
       uom, "?"},
      {"<egb:EGB_DzialkaEwidencyjna><egb:poleEwidencyjne o:UOM=\"HA\"/><egb:poleEwidencyjne uom=\"m2\"/>"
       "</egb:EGB_DzialkaEwidencyjna>",
       uom, "HA"},
      {"<egb:EGB_Budynek/><egb:EGB_Budynek/><egb:EGB_LokalSamodzielny/>", "Budynki / lokale", "2 / 1"},
      {"<egb:EGB_UdzialWeWladaniu/>", "Właściciele/władający (udziały)", "TAK"},
      {"<egb:EGB_DzialkaEwidencyjna><egb:EGB_Klasouzytek/></egb:EGB_DzialkaEwidencyjna>",
       "Klasoużytki zagnieżdżone w działce", "TAK"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    TextMap m = checklist_of(c.body);
    // Asserted, not just expected, because the next line dereferences the result and a wrong row
    // name would otherwise crash the test.
    ASSERT_TRUE(m.find(c.row));
    EXPECT_EQ(*m.find(c.row), c.want);
  }
}

// --- anomalies ---------------------------------------------------------------------------------

std::string parcel(std::string_view inner) {
  return "<egb:EGB_DzialkaEwidencyjna>" + std::string(inner) + "</egb:EGB_DzialkaEwidencyjna>";
}

// Puts each area into a land-use class of its own, so the sum over several classes can be tested.
// Without a unit the attribute is left out completely, which is a different input from an empty
// one.
std::string uses(std::initializer_list<std::string_view> areas, std::string_view unit = "") {
  std::string out;
  for (auto a : areas) {
    out += "<egb:EGB_Klasouzytek><egb:powierzchnia";
    // The string_view is converted because it cannot be joined to a string with "+" directly.
    if (!unit.empty()) out += " uom=\"" + std::string(unit) + "\"";
    out += ">" + std::string(a) + "</egb:powierzchnia></egb:EGB_Klasouzytek>";
  }
  return out;
}

// Writes one gml:pos per point. The distance between neighbouring points is what the step check
// measures, so their order in the list matters.
std::string pos(std::initializer_list<std::string_view> points) {
  std::string out;
  for (auto p : points) out += "<gml:pos>" + std::string(p) + "</gml:pos>";
  return out;
}

TEST(Anomalies, LandUseSumsOffTheAreaAndStepsBeyond1000MetresAreListedPerParcel) {
  // The parcel is named by the text after the last dot, so the anomalies below are listed under
  // "123/4".
  const std::string id = "<egb:idDzialki>146501_2.0001.AR_1.123/4</egb:idDzialki>";
  struct Case {
    std::string name, body;
    std::vector<Anomaly> want;
  };
  // Areas without a unit are square metres and are printed in hectares: 100 becomes 0.0100. The
  // permitted difference is 0.5 % of the area but at least 1 m2. For 2000 that is 10, so a sum of
  // 2010 passes and 2010.5 is listed; for 150 the 1 m2 applies, so 151 passes and 151.1 is listed.
  // A step must exceed 1000 m: (0, 0) to (600, 800) is exactly 1000 and passes, while 1000.4 is
  // listed and printed as 1000. An unreadable coordinate is listed in place of a step for that
  // parcel.
  const Case kCases[] = {
      {"no identifier",
       parcel("<egb:poleEwidencyjne>100</egb:poleEwidencyjne>" + uses({"50"})),
       {{"?", "suma użytków 0.0050 ≠ pole 0.0100 ha"}}},
      {"number after the last dot, blanks kept",
       parcel("<egb:idDzialki></egb:idDzialki><egb:idDzialki>1.2.7 </egb:idDzialki>" + pos({"0 0", "0 2000"})),
       {{"7 ", "podejrzany punkt geometrii (skok 2000 m)"}}},
      {"zero area", parcel(id + "<egb:poleEwidencyjne>0</egb:poleEwidencyjne>" + uses({"50"})), {}},
      {"no area", parcel(id + "<egb:poleEwidencyjne></egb:poleEwidencyjne>" + uses({"50"})), {}},
      {"classes without area",
       parcel(id + "<egb:poleEwidencyjne>100</egb:poleEwidencyjne><egb:EGB_Klasouzytek/>" + uses({""})),
       {}},
      {"hectares with a comma",
       parcel(id + "<egb:poleEwidencyjne uom=\"HA\">0,2000</egb:poleEwidencyjne>" + uses({"2000"})),
       {}},
      {"m2 unit is square metres",
       parcel(id + "<egb:poleEwidencyjne uom=\"m2\">0,2000</egb:poleEwidencyjne>" + uses({"2000"})),
       {{"123/4", "suma użytków 0.2000 ≠ pole 0.0000 ha"}}},
      {"within 0.5 %", parcel(id + "<egb:poleEwidencyjne>2000</egb:poleEwidencyjne>" + uses({"2000", "10"})), {}},
      {"beyond 0.5 %",
       parcel(id + "<egb:poleEwidencyjne>2000</egb:poleEwidencyjne>" + uses({"2000", "10.5"})),
       {{"123/4", "suma użytków 0.2011 ≠ pole 0.2000 ha"}}},
      {"1 m2 below 200 m2", parcel(id + "<egb:poleEwidencyjne>150</egb:poleEwidencyjne>" + uses({"151"})), {}},
      {"beyond 1 m2",
       parcel(id + "<egb:poleEwidencyjne>150</egb:poleEwidencyjne>" + uses({"151.1"})),
       {{"123/4", "suma użytków 0.0151 ≠ pole 0.0150 ha"}}},
      {"every area of a class counts",
       parcel(id + "<egb:poleEwidencyjne uom=\"ha\">0.0100</egb:poleEwidencyjne>"
                   "<egb:EGB_Klasouzytek><egb:powierzchnia>60</egb:powierzchnia><egb:powierzchnia uom=\"ha\">0.0060"
                   "</egb:powierzchnia></egb:EGB_Klasouzytek>"),
       {{"123/4", "suma użytków 0.0120 ≠ pole 0.0100 ha"}}},
      {"step of exactly 1000", parcel(id + pos({"0 0", "600 800"})), {}},
      {"step rounds to whole metres",
       parcel(id + pos({"0 0", "1000.4 0", "1000.4 1"})),
       {{"123/4", "podejrzany punkt geometrii (skok 1000 m)"}}},
      {"half to even", parcel(id + pos({"0 0", "1001.5 0"})), {{"123/4", "podejrzany punkt geometrii (skok 1002 m)"}}},
      {"posList is not read", parcel(id + "<gml:posList>0 0 5000 5000</gml:posList>"), {}},
      {"one point", parcel(id + pos({"0 0"})), {}},
      {"third number ignored, one number no point", parcel(id + pos({"0 0 9999", "5000", "0 999"})), {}},
      {"both anomalies, area first",
       parcel(id + pos({"0 0", "0 1500"}) + "<egb:poleEwidencyjne>100</egb:poleEwidencyjne>" + uses({"10"})),
       {{"123/4", "suma użytków 0.0010 ≠ pole 0.0100 ha"}, {"123/4", "podejrzany punkt geometrii (skok 1500 m)"}}},
      {"outlines start afresh per parcel", parcel(pos({"0 0"})) + parcel(pos({"9000 9000"})), {}},
      {"area that is no number",
       parcel(id + "<egb:poleEwidencyjne>12,5,0</egb:poleEwidencyjne>" + uses({"10"}) + pos({"0 0", "0 2000"})),
       {{"123/4", "nieczytelna wartość pola: „12,5,0\""}, {"123/4", "podejrzany punkt geometrii (skok 2000 m)"}}},
      {"blank area",
       parcel(id + "<egb:poleEwidencyjne>100</egb:poleEwidencyjne>" + uses({" \n "})),
       {{"123/4", "nieczytelna wartość pola: „\""}}},
      {"coordinates with commas",
       parcel(id + pos({"0 0", "1,5 2,5", "0 5000"})),
       {{"123/4", "nieczytelna wartość współrzędnej: „1,5\""}}},
      {"NaN is no coordinate",
       parcel(id + pos({"0 0", "1 NaN", "0 5000"})),
       {{"123/4", "nieczytelna wartość współrzędnej: „NaN\""}}},
      {"an absurd area prints in short form",
       parcel(id + "<egb:poleEwidencyjne>1e300</egb:poleEwidencyjne>" + uses({"500"}) + pos({"0 0", "0 1e100"})),
       {{"123/4", "suma użytków 0.0500 ≠ pole 1e+296 ha"}, {"123/4", "podejrzany punkt geometrii (skok 1e+100 m)"}}},
      {"nested parcels in document order",
       parcel("<egb:idDzialki>x.1</egb:idDzialki>" +
              parcel("<egb:idDzialki>x.2</egb:idDzialki>" + pos({"0 0", "0 3000"})) + pos({"0 0", "0 4000"})),
       {{"1", "podejrzany punkt geometrii (skok 4000 m)"}, {"2", "podejrzany punkt geometrii (skok 3000 m)"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The whole list is compared, so additional anomalies fail a row just as missing ones do, and
    // the order within a parcel and between nested parcels is fixed as well.
    EXPECT_EQ(scan(c.body).anomalie, c.want);
  }
}

// After the first byte that is not UTF-8, libxml2 reads byte by byte and hands text over in pieces of 300
// bytes, which may end inside a character: texts are made valid once whole, so that only the bad bytes
// become U+FFFD.
TEST(Scan, EveryTextIsValidUtf8AndOnlyBadBytesAreReplaced) {
  std::string number;
  // Each round adds 13 bytes, two for the letter and 11 for the filler, which makes 390 in total
  // and more than fits into one piece of 300.
  for (int i = 0; i < 30; ++i) number += "\xc5\xbc" + std::string(11, 'x');  // a cut falls inside a "ż"
  // The bad bytes come first, in the value of numerKW, so the later texts are read in the bytewise
  // mode. An attribute value and an element name carry bad bytes too, because they reach the
  // statistics on other paths than element text.
  const Statistics st = scan(
      "<egb:EGB_DzialkaEwidencyjna><egb:numerKW>WA1W/\xff\xfe\xc3(1</egb:numerKW>"
      "<egb:poleEwidencyjne uom=\"ha\xff\xfe\xc3(\">x</egb:poleEwidencyjne>"
      "<egb:uwagi\xff\xfe>t</egb:uwagi\xff\xfe><egb:idDzialki>1.2." +
      number +
      "</egb:idDzialki>"
      "</egb:EGB_DzialkaEwidencyjna>");
  // Three bad bytes give three replacement characters. The third would start a two-byte character,
  // but "(" cannot continue it, so that byte alone is replaced and the bracket survives.
  EXPECT_EQ(field(st, "egb_dzialkaewidencyjna", "numerkw").samples,
            std::vector<std::string>{"WA1W/\uFFFD\uFFFD\uFFFD(1"});
  EXPECT_EQ(field(st, "egb_dzialkaewidencyjna", "poleewidencyjne").attrs,
            std::set<std::string>{"uom=ha\uFFFD\uFFFD\uFFFD("});
  EXPECT_EQ(field(st, "egb_dzialkaewidencyjna", "uwagi\uFFFD\uFFFD").n, 1);
  // The area "x" is there to force an anomaly, since its entry carries the long parcel number in
  // full. Samples are cut at 48 characters and could not show whether the text came through the
  // piece boundary unharmed.
  EXPECT_EQ(st.anomalie, (std::vector<Anomaly>{{number, "nieczytelna wartość pola: „x\""}}));
}

}  // namespace
}  // namespace gml_inspector
