/*
 * Writes a synthetic EGiB register as one GML FeatureCollection, in the 1.9 or 1.11 dialect and in
 * one of three parcel layouts. plan() first fills vectors of precincts, parcels, units, shares and
 * people, then the write methods walk these vectors and print the objects. The plans refer to one
 * another by vector index, and an object's identifier is a hash of the seed, its kind and its
 * index, so a link can be printed before or after its target. Both phases draw from one random
 * generator, so adding, dropping or moving a draw changes everything after it.
 */
#include "tools/egib_generator.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "terravid/base/text.hpp"

namespace egib_gen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The namespace goes into gml:id values, into urn links and into przestrzenNazw, which have to
// agree for links to resolve.
constexpr std::string_view kSpace = "PL.PZGiK.1412.EGiB";
constexpr std::string_view kSrs = "urn:ogc:def:crs:EPSG::2178";

// Scrambles 64 bits reversibly: each shift-and-xor and each multiplication by an odd number can be
// undone, so different inputs give different outputs. It serves both as the output step of Rng and
// as a hash without state for identifiers and timestamps.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// splitmix64: the same sequence on every platform and compiler, unlike the standard distributions.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() { return mix(s_ += 0x9E3779B97F4A7C15ull); }
  // Returns 0 to n - 1, so below(3) gives 0, 1 or 2. n must be positive, as 0 would divide by
  // zero.
  long below(long n) { return static_cast<long>(next() % static_cast<std::uint64_t>(n)); }
  // Keeps the top 53 bits, the precision of a double, and scales them by 2 to the power of -53.
  // The result lies in [0, 1) and never reaches 1.
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uses up one draw whatever the answer, so the sequence moves on even when the result is false.
  bool chance(double p) { return unit() < p; }
  // Takes one entry of an array with equal odds. Tables in this code repeat an entry to make it
  // more frequent.
  template <class T, std::size_t N>
  const T& pick(const T (&a)[N]) {
    return a[below(static_cast<long>(N))];
  }

 private:
  std::uint64_t s_;
};

const char* const kSurnamesM[] = {
    "Nowak",      "Kowalski",  "Wiśniewski", "Wójcik",      "Kowalczyk",  "Kamiński", "Lewandowski", "Zieliński",
    "Szymański",  "Woźniak",   "Dąbrowski",  "Kozłowski",   "Jankowski",  "Mazur",    "Kwiatkowski", "Krawczyk",
    "Piotrowski", "Grabowski", "Nowakowski", "Pawłowski",   "Michalski",  "Król",     "Wieczorek",   "Jabłoński",
    "Wróbel",     "Majewski",  "Olszewski",  "Stępień",     "Malinowski", "Jaworski", "Adamczyk",    "Dudek",
    "Nowicki",    "Pawlak",    "Górski",     "Witkowski",   "Walczak",    "Sikora",   "Baran",       "Rutkowski",
    "Michalak",   "Szewczyk",  "Ostrowski",  "Tomaszewski", "Pietrzak",   "Zalewski", "Wróblewski"};
// Runs parallel to kSurnamesM: the same index gives the feminine form of the same surname.
// new_person draws the index from the length of the masculine table alone, so the two must keep
// equal length and order.
const char* const kSurnamesF[] = {
    "Nowak",      "Kowalska",  "Wiśniewska", "Wójcik",      "Kowalczyk",  "Kamińska", "Lewandowska", "Zielińska",
    "Szymańska",  "Woźniak",   "Dąbrowska",  "Kozłowska",   "Jankowska",  "Mazur",    "Kwiatkowska", "Krawczyk",
    "Piotrowska", "Grabowska", "Nowakowska", "Pawłowska",   "Michalska",  "Król",     "Wieczorek",   "Jabłońska",
    "Wróbel",     "Majewska",  "Olszewska",  "Stępień",     "Malinowska", "Jaworska", "Adamczyk",    "Dudek",
    "Nowicka",    "Pawlak",    "Górska",     "Witkowska",   "Walczak",    "Sikora",   "Baran",       "Rutkowska",
    "Michalak",   "Szewczyk",  "Ostrowska",  "Tomaszewska", "Pietrzak",   "Zalewska", "Wróblewska"};
// new_person draws indices into this table and kNamesF with a literal 30, so neither may become
// shorter, and names added beyond 30 would not be picked.
const char* const kNamesM[] = {"Jan",     "Piotr",   "Andrzej", "Krzysztof", "Stanisław", "Tomasz",
                               "Paweł",   "Józef",   "Marcin",  "Marek",     "Michał",    "Grzegorz",
                               "Jerzy",   "Tadeusz", "Adam",    "Łukasz",    "Zbigniew",  "Ryszard",
                               "Dariusz", "Henryk",  "Mariusz", "Kazimierz", "Wojciech",  "Robert",
                               "Mateusz", "Marian",  "Rafał",   "Jacek",     "Janusz",    "Mirosław"};
const char* const kNamesF[] = {"Anna",    "Maria",      "Katarzyna", "Małgorzata", "Agnieszka", "Barbara",
                               "Ewa",     "Krystyna",   "Elżbieta",  "Magdalena",  "Joanna",    "Zofia",
                               "Teresa",  "Danuta",     "Irena",     "Monika",     "Jadwiga",   "Halina",
                               "Beata",   "Aleksandra", "Grażyna",   "Helena",     "Dorota",    "Janina",
                               "Jolanta", "Iwona",      "Marta",     "Bożena",     "Urszula",   "Karolina"};
const char* const kTowns[] = {"Zielonka", "Kobyłka",   "Marki",      "Ząbki", "Radzymin", "Wołomin", "Tłuszcz",
                              "Klembów",  "Poświętne", "Strachówka", "Jadów", "Dąbrówka", "Łochów",  "Wyszków"};
const char* const kStreets[] = {"ul. Lipowa",       "ul. Polna",   "ul. Leśna",    "ul. Słoneczna",
                                "ul. Krótka",       "ul. Szkolna", "ul. Ogrodowa", "ul. Kościuszki",
                                "ul. Mickiewicza",  "ul. Łąkowa",  "ul. Kwiatowa", "ul. Brzozowa",
                                "ul. Sienkiewicza", "ul. Wiejska", "ul. Długa",    "al. Jana Pawła II"};
const char* const kPrecincts[] = {"Nadma",    "Ciemne",      "Słupno", "Arciechów", "Cegielnia",
                                  "Dybów",    "Łosie",       "Mokre",  "Ruda",      "Sieraków",
                                  "Wiktorów", "Zwierzyniec", "Borki",  "Emilianów", "Janków"};
// The order matters. plan_shares takes owners from the first five entries and holders of
// possession from the seven after them, and write_institution picks the status by the same border.
// The "&" in one name makes the output depend on escaping.
const char* const kInstitutions[] = {"Skarb Państwa",
                                     "Gmina Radzymin",
                                     "Gmina Wołomin",
                                     "Powiat Wołomiński",
                                     "Województwo Mazowieckie",
                                     "Państwowe Gospodarstwo Leśne Lasy Państwowe Nadleśnictwo Drewnica",
                                     "Spółdzielnia Mieszkaniowa „Nasz Dom”",
                                     "Parafia Rzymskokatolicka pw. św. Jana Chrzciciela w Radzyminie",
                                     "Generalna Dyrekcja Dróg Krajowych i Autostrad",
                                     "Ziemia & Dom sp. z o.o.",
                                     "Polskie Koleje Państwowe S.A.",
                                     "Gminna Spółdzielnia „Samopomoc Chłopska”"};
const char* const kDocuments[] = {"Akt notarialny Rep. A nr 1234/1998", "Postanowienie Sądu Rejonowego I Ns 455/02",
                                  "Decyzja Wojewody Mazowieckiego GN.III.7723/12/04", "Akt własności ziemi nr 117/75"};

// One kind of land use as written into a parcel. The class table is a bare pointer, so n_classes
// has to repeat its exact length for the random pick to stay inside.
struct LandUseKind {
  const char* ofu;
  const char* ozu;             // nullptr: none
  const char* const* classes;  // nullptr: no soil class
  int n_classes;
};
const char* const kArableClasses[] = {"II", "IIIa", "IIIb", "IVa", "IVb", "V", "VI"};
const char* const kGrassClasses[] = {"III", "IV", "V", "VI"};
// The row for "R" stands three times among twelve, so a quarter of the picks are arable land.
const LandUseKind kLandUses[] = {
    {"R", "R", kArableClasses, 7}, {"R", "R", kArableClasses, 7},  {"R", "R", kArableClasses, 7},
    {"Ł", "Ł", kGrassClasses, 4},  {"Ps", "Ps", kGrassClasses, 4}, {"Ls", "Ls", kGrassClasses, 4},
    {"B", nullptr, nullptr, 0},    {"Bi", nullptr, nullptr, 0},    {"dr", nullptr, nullptr, 0},
    {"W", nullptr, nullptr, 0},    {"Br", "R", kArableClasses, 7}, {"N", nullptr, nullptr, 0},
};

// The numeric values are hashed into every identifier and timestamp, so inserting a kind in the
// middle changes those of all kinds after it. No feature is written for kPoint or kDangling: links
// to them lead outside the file.
enum Obj : std::uint64_t {
  kJe = 1,
  kObreb,
  kParcel,
  kBuilding,
  kJrg,
  kJrb,
  kShare,
  kPerson,
  kInst,
  kMarriage,
  kGroup,
  kAddrMain,
  kAddrCorr,
  kAddrInst,
  kAddrProp,
  kPoint,
  kDangling,
};

// Tells which table SharePlan::subject indexes: persons_, marriages_, kInstitutions or groups_.
enum class Holder { person, marriage, institution, group };

struct Precinct {
  std::string id;
  std::string name;
  // When set, each parcel of the precinct gets a sheet number, which shows up as an "AR_" part of
  // its identifier.
  bool sheets = false;
};

struct ParcelPlan {
  int precinct = 0;
  std::string nr;
  int sheet = 0;  // 0: none
  // Index into units_, the register unit that the parcel belongs to.
  long unit = -1;
  bool address = false;
  // The parcel is written without a link to its unit, as an empty element with a nilReason.
  bool unlinked = false;
  long building = -1;
};

// Where a parcel's building and address point stand: the building's centre, the largest extents
// (northing, easting) a building may take there, the address point 5 m north-east of the centre.
struct Site {
  double n = 0.0;
  double e = 0.0;
  // Infinity means no limit: std::min in write_building then keeps the drawn size. Sites of the
  // grid layout use this default.
  double max_dn = std::numeric_limits<double>::infinity();
  double max_de = std::numeric_limits<double>::infinity();
};

// The outline of a parcel of a layout other than the grid, and its site.
struct Shape {
  std::vector<std::pair<double, double>> ring;  // closed, (northing, easting), counter-clockwise
  double m2 = 0.0;                              // exact, from the centimetres it was planned in
  Site site;
};

struct UnitPlan {
  int precinct = 0;
  // Counts from 1 again in each precinct, so it is unique only together with the precinct's
  // identifier.
  int number = 0;
  int grupa = 1;
};

// One share in a unit: ownership when own is true, possession otherwise. licz over mian is the
// fraction, subject an index into the table that holder selects.
struct SharePlan {
  bool own = true;
  int code = 1;
  int licz = 1, mian = 1;
  Holder holder = Holder::person;
  long subject = 0;
  long unit = 0;
  // Decides what unit indexes: jrb_ when true, units_ when false.
  bool building_unit = false;
};

// A person as drawn, with names, town and street kept as indices into the tables. A value of -1 in
// name2, street or flat means that there is none.
struct PersonPlan {
  bool female = false;
  int surname = 0, name1 = 0, name2 = -1, father = 0, mother = 0;
  // dangling makes the person link to an address that is not written. It is drawn only for people
  // who have an address, and so is corr.
  bool address = true, corr = false, dangling = false;
  int town = 0, street = -1, number = 1, flat = -1;
};

struct MarriagePlan {
  long first_spouse = 0, second_spouse = 0;  // indices of the two persons
};

struct GroupPlan {
  int town = 0;
  // Indices into persons_ of the people created for this group.
  std::vector<long> members;
};

class Generator {
 public:
  Generator(std::ostream& os, const Options& opt) : os_(os), opt_(opt), rng_(opt.seed) {}

  // Planning must come first, because the writers only read the vectors. The writers of parcels,
  // buildings and property addresses still draw random numbers, so changing the order of those
  // loops changes the content as well as the sequence of objects.
  void run() {
    plan();
    header();
    for (std::size_t i = 0; i < je_.size(); ++i) write_je(static_cast<long>(i));
    for (std::size_t i = 0; i < precincts_.size(); ++i) write_precinct(static_cast<long>(i));
    for (std::size_t i = 0; i < parcels_.size(); ++i) write_parcel(static_cast<long>(i));
    for (std::size_t i = 0; i < buildings_.size(); ++i) write_building(static_cast<long>(i));
    for (std::size_t i = 0; i < parcels_.size(); ++i)
      if (parcels_[i].address) write_property_address(static_cast<long>(i));
    for (std::size_t i = 0; i < units_.size(); ++i) write_unit(static_cast<long>(i));
    for (std::size_t i = 0; i < jrb_.size(); ++i) write_building_unit(static_cast<long>(i));
    for (std::size_t i = 0; i < persons_.size(); ++i) write_person(static_cast<long>(i));
    for (std::size_t i = 0; i < marriages_.size(); ++i) write_marriage(static_cast<long>(i));
    // All institutions are written, whether or not a share refers to them, so links to them
    // resolve.
    for (long i = 0; i < static_cast<long>(std::size(kInstitutions)); ++i) write_institution(i);
    for (std::size_t i = 0; i < groups_.size(); ++i) write_group(static_cast<long>(i));
    for (std::size_t i = 0; i < persons_.size(); ++i) write_person_addresses(static_cast<long>(i));
    for (long i = 0; i < static_cast<long>(std::size(kInstitutions)); ++i) write_institution_address(i);
    for (std::size_t i = 0; i < shares_.size(); ++i) write_share(static_cast<long>(i));
    put("</gml:FeatureCollection>\n");
    // put() writes out only a buffer that has grown past its limit, so the remainder has to be
    // flushed here.
    flush();
  }

 private:
  bool v19() const { return opt_.dialect == Dialect::v1_9; }

  // --- plan ------------------------------------------------------------------------------------

  long new_person() {
    // Appends a person and returns its index. The dialect is not consulted: even the
    // correspondence address, printed in 1.9 alone, is drawn for both, so one seed plans the same
    // people in either.
    PersonPlan p;
    p.female = rng_.chance(0.5);
    p.surname = static_cast<int>(rng_.below(static_cast<long>(std::size(kSurnamesM))));
    p.name1 = static_cast<int>(rng_.below(30));
    if (rng_.chance(0.3)) p.name2 = static_cast<int>(rng_.below(30));
    p.father = static_cast<int>(rng_.below(30));
    p.mother = static_cast<int>(rng_.below(30));
    p.address = rng_.chance(0.95);
    // The && skips the draw when there is no address, so the number of draws per person varies.
    p.dangling = p.address && rng_.chance(0.003);
    p.corr = p.address && rng_.chance(0.2);
    p.town = static_cast<int>(rng_.below(static_cast<long>(std::size(kTowns))));
    if (rng_.chance(0.7)) p.street = static_cast<int>(rng_.below(static_cast<long>(std::size(kStreets))));
    p.number = 1 + static_cast<int>(rng_.below(120));
    if (rng_.chance(0.1)) p.flat = 1 + static_cast<int>(rng_.below(40));
    persons_.push_back(p);
    return static_cast<long>(persons_.size()) - 1;
  }

  // A person holding a share: mostly new, sometimes one who already holds a share elsewhere.
  long holder_person() {
    if (!persons_.empty() && rng_.chance(0.2)) return rng_.below(static_cast<long>(persons_.size()));
    return new_person();
  }

  // Records one share without checking the sum of a unit's fractions. Callers see to that.
  void add_share(long unit, bool own, int code, int licz, int mian, Holder h, long subject, bool building = false) {
    shares_.push_back(SharePlan{own, code, licz, mian, h, subject, unit, building});
  }

  long new_marriage() {
    // Both spouses are always new people, never existing holders. Separate declarators fix the
    // order in which they are created.
    long a = new_person(), b = new_person();
    marriages_.push_back({a, b});
    return static_cast<long>(marriages_.size()) - 1;
  }

  // One draw selects the kind of ownership: 50% a single person, 15% a married couple, 15%
  // co-owners, 8% an institution, 4% a group, 7% an owner with separate possession and 1% nothing.
  // For example, 0.83 lies between 0.80 and 0.88 and gives an institution.
  void plan_shares(long unit) {
    double r = rng_.unit();
    if (r < 0.50) {
      add_share(unit, true, 1, 1, 1, Holder::person, holder_person());
    } else if (r < 0.65) {
      add_share(unit, true, 1, 1, 1, Holder::marriage, new_marriage());
    } else if (r < 0.80) {
      if (rng_.chance(0.5)) {
        // The two shares always add up to a whole: 1/4 with 3/4, or 1/2 with 1/2. The second part
        // may belong to a couple.
        bool quarter = rng_.chance(0.3);
        add_share(unit, true, 1, 1, quarter ? 4 : 2, Holder::person, holder_person());
        if (rng_.chance(0.3)) {
          add_share(unit, true, 1, quarter ? 3 : 1, quarter ? 4 : 2, Holder::marriage, new_marriage());
        } else {
          add_share(unit, true, 1, quarter ? 3 : 1, quarter ? 4 : 2, Holder::person, holder_person());
        }
      } else {
        // Three equal thirds. holder_person may return someone who already has a share in this
        // same unit.
        for (int k = 0; k < 3; ++k) add_share(unit, true, 1, 1, 3, Holder::person, holder_person());
      }
    } else if (r < 0.88) {
      add_share(unit, true, 1, 1, 1, Holder::institution, rng_.below(5));
      // Half of the institutional owners get a second institution with possession, from indices 5
      // to 11, so it is never the owner itself.
      if (rng_.chance(0.5)) {
        static const int kCodes[] = {5, 6, 7};
        add_share(unit, false, rng_.pick(kCodes), 1, 1, Holder::institution, 5 + rng_.below(7));
      }
    } else if (r < 0.92) {
      GroupPlan g;
      g.town = static_cast<int>(rng_.below(static_cast<long>(std::size(kTowns))));
      // Gives two to four members. The count is drawn once, when the loop starts.
      for (long k = 2 + rng_.below(3); k > 0; --k) g.members.push_back(new_person());
      groups_.push_back(std::move(g));
      add_share(unit, true, 1, 1, 1, Holder::group, static_cast<long>(groups_.size()) - 1);
    } else if (r < 0.99) {
      add_share(unit, true, 1, 1, 1, Holder::person, holder_person());
      // A second draw picks the form of possession: 40% code 8, 30% two people with half each
      // under code 1, 20% code 2 and 10% code 9.
      double q = rng_.unit();
      if (q < 0.4) {
        add_share(unit, false, 8, 1, 1, Holder::person, new_person());
      } else if (q < 0.7) {
        add_share(unit, false, 1, 1, 2, Holder::person, new_person());
        add_share(unit, false, 1, 1, 2, Holder::person, new_person());
      } else if (q < 0.9) {
        add_share(unit, false, 2, 1, 1, Holder::person, new_person());
      } else {
        add_share(unit, false, 9, 1, 1, Holder::person, new_person());
      }
    }
    // else: a unit without shares, as exports sometimes have
  }

  void plan() {
    const long n = opt_.parcels;
    const long per_precinct = 400;
    // Rounds up, so 401 parcels need (401 + 399) / 400 = 2 precincts. The minimum of 1 keeps a
    // precinct even when no parcels are asked for.
    const long n_precincts = std::max(1L, (n + per_precinct - 1) / per_precinct);
    // Each of these units holds up to 60 precincts, again rounded up: 61 precincts need two.
    const long n_je = std::max(1L, (n_precincts + 59) / 60);
    for (long j = 0; j < n_je; ++j) {
      char id[32];
      // The last digit cycles through 1, 4 and 5, so the first identifiers are 141201_1, 141202_4
      // and 141203_5.
      std::snprintf(id, sizeof id, "1412%02ld_%d", 1 + j, j % 3 == 0 ? 1 : (j % 3 == 1 ? 4 : 5));
      je_.push_back(id);
    }
    for (long k = 0; k < n_precincts; ++k) {
      Precinct p;
      char id[48];
      // Numbers start again at 1 after every 60 precincts. Precinct 61, counted from zero, belongs
      // to the second unit and gets 141202_4.0002.
      std::snprintf(id, sizeof id, "%s.%04ld", je_[k / 60].c_str(), 1 + k % 60);
      p.id = id;
      p.name = std::string(kPrecincts[k % std::size(kPrecincts)]);
      // Once the table of 15 names is used up, a counter keeps them apart: precinct 15, counted
      // from zero, becomes "Nadma 2".
      if (k >= static_cast<long>(std::size(kPrecincts))) p.name += " " + std::to_string(1 + k / std::size(kPrecincts));
      p.sheets = k % 4 == 1;  // some precincts are mapped on sheets
      precincts_.push_back(std::move(p));
    }
    // Counts over all precincts, since it is also the parcel's index in parcels_ and the value
    // stored in buildings_.
    long parcel = 0;
    for (long k = 0; k < n_precincts && parcel < n; ++k) {
      long end = std::min(n, parcel + per_precinct);
      int base = 1, unit_number = 1;
      int part = 0, parts_left = 0;
      // Layouts other than the grid number from a base between 1000 and 1999, as old parcels
      // divided many times.
      if (opt_.layout != Layout::grid) base = 1000 + static_cast<int>(rng_.below(1000));
      while (parcel < end) {
        static const int kSizes[] = {1, 1, 1, 2, 2, 3, 3, 4, 5, 6};
        // Cuts the unit at the precinct's end, so that no unit holds parcels of two precincts.
        long size = std::min<long>(rng_.pick(kSizes), end - parcel);
        // The index is taken before the push, so it names the unit about to be added.
        long unit = static_cast<long>(units_.size());
        static const int kGroups[] = {1, 2, 4, 5, 7, 7, 7, 7, 8, 10};
        units_.push_back(UnitPlan{static_cast<int>(k), unit_number++, rng_.pick(kGroups)});
        for (long i = 0; i < size; ++i, ++parcel) {
          ParcelPlan p;
          p.precinct = static_cast<int>(k);
          if (opt_.layout == Layout::grid) {
            p.nr = std::to_string(base);
            if (rng_.chance(0.4)) p.nr += "/" + std::to_string(1 + rng_.below(12));
            // The base rises with every parcel, so numbers stay unique in the precinct whether or
            // not a part follows the slash.
            base += 1 + static_cast<int>(rng_.below(3));
          } else {
            p.nr = divided_number(base, part, parts_left);
          }
          if (precincts_[k].sheets) p.sheet = 1 + static_cast<int>(rng_.below(5));
          p.unit = unit;
          p.address = rng_.chance(0.5);
          p.unlinked = rng_.chance(0.001);
          if (rng_.chance(0.25)) {
            p.building = static_cast<long>(buildings_.size());
            // Stores the parcel under the building's index, which is how the writers get from a
            // building to its place.
            buildings_.push_back(parcel);
          }
          parcels_.push_back(std::move(p));
        }
        plan_shares(unit);
      }
    }
    // Filled with -1 for buildings without a unit of their own. The loop below keeps this table
    // and jrb_ as inverses of each other.
    jrb_of_building_.assign(buildings_.size(), -1);
    for (std::size_t b = 0; b < buildings_.size(); ++b) {
      if (!rng_.chance(0.3)) continue;
      jrb_.push_back(static_cast<long>(b));
      jrb_of_building_[b] = static_cast<long>(jrb_.size()) - 1;
      // The final true says that the first argument is an index into jrb_ and not into units_.
      add_share(static_cast<long>(jrb_.size()) - 1, true, 1, 1, 1, Holder::person, holder_person(), true);
    }
    // The layouts run last because they need the final number of parcels. Up to this point village
    // and lshape make the same draws, so one seed gives both the same parcels and people.
    if (opt_.layout == Layout::village) plan_village();
    if (opt_.layout == Layout::lshape) plan_lshapes();
  }

  // The next number of a precinct whose parcels all come from divisions: one to four consecutive parts
  // of each base number ("1234/5", "1234/6"), the bases rising by one to three.
  std::string divided_number(int& base, int& part, int& parts_left) {
    if (parts_left == 0) {
      // part is 0 only before the first number of a precinct, where the drawn base is used as it
      // is. Parts start at 1, so later groups always move to a new base and no number repeats.
      if (part != 0) base += 1 + static_cast<int>(rng_.below(3));
      part = 1 + static_cast<int>(rng_.below(8));
      parts_left = 1 + static_cast<int>(rng_.below(4));
    } else {
      ++part;
    }
    --parts_left;
    return std::to_string(base) + "/" + std::to_string(part);
  }

  // --- layouts ----------------------------------------------------------------------------------
  // Planned in whole centimetres from the layout's origin, so that neighbours share their edges exactly.

  static std::pair<double, double> at_cm(long n_cm, long e_cm) {
    // The origin is 5 800 000 m north and 7 500 000 m east, the same as in centre(). Dividing
    // whole centimetres once gives two parcels the very same double for a corner they share.
    return {static_cast<double>(580000000L + n_cm) / 100.0, static_cast<double>(750000000L + e_cm) / 100.0};
  }

  // A closed counter-clockwise ring through points given in centimetres.
  static std::vector<std::pair<double, double>> ring_cm(std::initializer_list<std::pair<long, long>> pts) {
    std::vector<std::pair<double, double>> ring;
    for (auto [n, e] : pts) ring.push_back(at_cm(n, e));
    // GML rings repeat their first point at the end, and area() also counts on it.
    ring.push_back(ring.front());
    return ring;
  }

  // Lays the parcels side by side in rows of 100 along a road, and the rows into columns so that
  // the whole is roughly square. For 100 000 parcels there are 1000 rows, the root of 9 000 000 /
  // 402 000 is about 4.7, so 5 columns of 200 rows result, about 18 km by 20 km.
  void plan_village() {
    constexpr long kRow = 100;                         // parcels of a row
    constexpr long kRoad = 1000;                       // the road in front of a row
    constexpr long kRowPitch = 8000 + kRoad;           // the deepest parcel and its road
    constexpr long kColumnPitch = kRow * 4000 + 2000;  // the longest row and a road between columns
    const long n = static_cast<long>(parcels_.size());
    const long rows = (n + kRow - 1) / kRow;
    const long columns =
        std::max(1L, std::lround(std::sqrt(static_cast<double>(rows * kRowPitch) / static_cast<double>(kColumnPitch))));
    const long rows_per_column = (rows + columns - 1) / columns;
    long e0 = 0;
    for (long i = 0; i < n; ++i) {
      const long row = i / kRow;
      const long n0 = (row % rows_per_column) * kRowPitch + kRoad;
      // A new row starts at its column's west edge. Within the row e0 moves on by each parcel's
      // width, so neighbours touch without a gap.
      if (i % kRow == 0) e0 = (row / rows_per_column) * kColumnPitch;
      // Widths run from 20 to 40 m and depths from 40 to 80 m, both ends included. The pitches
      // above are built on the upper limits, so rows and columns cannot overlap.
      const long w = 2000 + rng_.below(2001);
      const long d = 4000 + rng_.below(4001);
      Shape s;
      s.ring = ring_cm({{n0, e0}, {n0 + d, e0}, {n0 + d, e0 + w}, {n0, e0 + w}});
      // Square centimetres to square metres: 2000 by 4000 gives 800.
      s.m2 = static_cast<double>(w * d) / 10000.0;
      // The house near the road, in the middle of the frontage.
      std::tie(s.site.n, s.site.e) = at_cm(n0 + 1500, e0 + w / 2);
      s.site.max_dn = static_cast<double>(d) / 100.0 - 4.0;
      s.site.max_de = static_cast<double>(w) / 100.0 - 4.0;
      shapes_.push_back(std::move(s));
      e0 += w;
    }
  }

  // L number j of a block is the square of side a_j at the block's origin less the square of side
  // a_{j-1} in the same corner; a_0, the innermost square, is left empty. The L's plain mean of points
  // stands at (a_{j-1} + a_j) / 3 on both axes, or ((3 a_{j-1} + 2 a_j) / 7, (2 a_{j-1} + 2 a_j) / 7) with
  // its first point counted again as the closing one: inside the cut square, so outside the L, while
  // a_j < 2 a_{j-1}. The sides grow by 14–22 m from 30–40 m, and the last L of a block is widened to the
  // block's side (at most 1.7 times the side inside it), so that the blocks touch.
  void plan_lshapes() {
    constexpr int kNested = 8;
    // 4000 + 8 × 2200 = 21 600 cm, the side of a block even if every draw were the largest, so no
    // L can outgrow it.
    constexpr long kBlock = 4000 + kNested * 2200;  // the largest nesting
    const long n = static_cast<long>(parcels_.size());
    const long blocks = (n + kNested - 1) / kNested;
    const long columns = std::max(1L, std::lround(std::ceil(std::sqrt(static_cast<double>(blocks)))));
    // The side carries over from one parcel to the next, since each L wraps around the previous
    // one.
    long a = 0;
    for (long i = 0; i < n; ++i) {
      const long block = i / kNested;
      const int j = static_cast<int>(i % kNested) + 1;
      const long on = (block / columns) * kBlock;
      const long oe = (block % columns) * kBlock;
      // Every block begins with a fresh empty square of 30 to 40 m.
      if (j == 1) a = 3000 + rng_.below(1001);
      const long inner = a;
      a = j == kNested ? kBlock : a + 1400 + rng_.below(801);
      Shape s;
      s.ring = ring_cm(
          {{on + inner, oe}, {on + a, oe}, {on + a, oe + a}, {on, oe + a}, {on, oe + inner}, {on + inner, oe + inner}});
      s.m2 = static_cast<double>(a * a - inner * inner) / 10000.0;
      // The corner where the arms meet.
      std::tie(s.site.n, s.site.e) = at_cm(on + (inner + a) / 2, oe + (inner + a) / 2);
      // The arms can be as narrow as 14 m, which leaves 12 m for a building, so here the limit
      // does cut some of the drawn sizes of up to 14 m.
      s.site.max_dn = s.site.max_de = static_cast<double>(a - inner) / 100.0 - 2.0;
      shapes_.push_back(std::move(s));
    }
  }

  // --- text --------------------------------------------------------------------------------------

  void put(std::string_view s) {
    buf_.append(s);
    // Collects text up to about one mebibyte before writing, which saves a stream call for each of
    // the many small pieces.
    if (buf_.size() > (1u << 20)) flush();
  }
  void flush() {
    os_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }
  // Text values are escaped here. Tags, link targets and identifiers are written as they are by
  // put() and href(), so they must not contain markup characters.
  void leaf(std::string_view tag, std::string_view text) {
    put("<egb:");
    put(tag);
    put(">");
    put(terravid::xml_escaped(text, terravid::XmlUse::attribute));
    put("</egb:");
    put(tag);
    put(">");
  }
  void leaf_area(std::string_view tag, double ha) {
    put("<egb:");
    put(tag);
    put(" uom=\"ha\">");
    // Four decimals of a hectare are one square metre, the precision to which write_parcel rounds.
    put(fixed(ha, 4));
    put("</egb:");
    put(tag);
    put(">");
  }

  static std::string fixed(double v, int decimals) {
    char b[64];
    // std::to_chars ignores the locale, so the decimal sign is always a dot. A coordinate of 5.8
    // million gets two plain decimals and no exponent.
    auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, decimals);
    return std::string(b, r.ptr);
  }

  // Depends on nothing but the seed, the kind and the index, and takes no random draw, so a writer
  // can name an object that another writes later. The fixed 4 and the bits 0x8000 give the text
  // the form of a version 4 UUID.
  std::string guid(Obj kind, long i) const {
    std::uint64_t h1 =
        mix(opt_.seed * 0x100000001B3ull ^ (static_cast<std::uint64_t>(kind) << 48) ^ static_cast<std::uint64_t>(i));
    std::uint64_t h2 = mix(h1 ^ 0x5851F42D4C957F2Dull);
    char b[40];
    std::snprintf(b, sizeof b, "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(h1 >> 32),
                  static_cast<unsigned>((h1 >> 16) & 0xFFFF), static_cast<unsigned>(h1 & 0xFFF),
                  static_cast<unsigned>(0x8000 | ((h2 >> 48) & 0x3FFF)),
                  static_cast<unsigned long long>(h2 & 0xFFFFFFFFFFFFull));
    return b;
  }

  // A timestamp of the object, the same in both schemas.
  std::string stamp(Obj kind, long i, char time_sep) const {
    // Each part comes from other bits of the hash and stays in a valid range: years 2015 to 2023,
    // days up to 28 so that every month has them, hours 7 to 16.
    std::uint64_t h = mix(opt_.seed ^ (static_cast<std::uint64_t>(kind) << 40) ^ static_cast<std::uint64_t>(i) ^ 77);
    char b[32];
    std::snprintf(b, sizeof b, "20%02u-%02u-%02uT%02u%c%02u%c%02u", static_cast<unsigned>(15 + h % 9),
                  static_cast<unsigned>(1 + (h >> 8) % 12), static_cast<unsigned>(1 + (h >> 16) % 28),
                  static_cast<unsigned>(7 + (h >> 24) % 10), time_sep, static_cast<unsigned>((h >> 32) % 60), time_sep,
                  static_cast<unsigned>((h >> 40) % 60));
    return b;
  }

  // The two link forms of county exports: the object identifier and the IIP urn.
  std::string link_id(Obj kind, long i) const {
    // The same text that open_feature writes as gml:id. The time uses hyphens because a colon is
    // not allowed in an XML ID.
    return std::string(kSpace) + "_" + guid(kind, i) + "_" + stamp(kind, i, '-');
  }
  // Names its target by namespace and GUID only, the przestrzenNazw and lokalnyId of the feature,
  // without the timestamp.
  std::string link_urn(Obj kind, long i) const { return "urn:pzgik:id:" + std::string(kSpace) + ":" + guid(kind, i); }

  // Writes an empty element whose whole content is the link. The target is not escaped.
  void href(std::string_view tag, const std::string& target) {
    put("<egb:");
    put(tag);
    put(" xlink:href=\"");
    put(target);
    put("\"/>");
  }

  void header() {
    put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--Utworzono w: gen-egib (dane fikcyjne)\nCzas eksportu: "
        "2024-03-01T10:00:00\nKod licencji: GEN-");
    put(std::to_string(opt_.seed));
    put("-");
    put(std::to_string(opt_.parcels));
    put("\n-->\n<gml:FeatureCollection gml:id=\"FC\" xmlns:gml=\"http://www.opengis.net/gml/3.2\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:egb=\"ewidencjaGruntowIBudynkow:1.0\" xsi:schemaLocation=\"ewidencjaGruntowIBudynkow:1.0 ");
    // The dialect changes the schema name here, while the namespace is the same in both.
    put(v19() ? "EGIB_1.9.XSD" : "EGIB_1.11.XSD");
    put("\">\n");
  }

  // Starts a feature and writes the identifier block and dates that all kinds share. The element
  // stays open, so each call needs a close_feature with the same type.
  void open_feature(std::string_view type, Obj kind, long i, bool upper_id = false) {
    put("  <gml:featureMember>\n    <egb:");
    put(type);
    put(" gml:id=\"");
    put(link_id(kind, i));
    put("\">\n      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>");
    std::string g = guid(kind, i);
    // Turns only lokalnyId to upper case. The gml:id and the links keep lower case, so a reader
    // has to compare GUIDs without regard to case to resolve them.
    if (upper_id)
      for (char& c : g) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 32 : c);
    put(g);
    put("</egb:lokalnyId><egb:przestrzenNazw>");
    put(kSpace);
    put("</egb:przestrzenNazw><egb:wersjaId>");
    put(stamp(kind, i, ':'));
    put("</egb:wersjaId></egb:EGB_IdentyfikatorIIP></egb:idIIP>\n      ");
    leaf("startObiekt", stamp(kind, i, ':'));
    leaf("startWersjaObiekt", stamp(kind, i, ':'));
    put("\n      ");
  }
  void close_feature(std::string_view type) {
    put("\n    </egb:");
    put(type);
    put(">\n  </gml:featureMember>\n");
  }
  void nl() { put("\n      "); }

  // --- geometry ---------------------------------------------------------------------------------

  // A closed ring of `k` points around (cx, cy): counter-clockwise for an outline, clockwise for a hole.
  std::vector<std::pair<double, double>> ring(double cx, double cy, double radius, int k, bool hole) {
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < k; ++i) {
      // The shift is at most 0.4 of a step, so the angles keep rising and the ring does not cross
      // itself. With 20 points a step is 18 degrees and the shift less than 7.2.
      double a = 2 * kPi * (i + 0.4 * rng_.unit()) / k;
      if (hole) a = -a;
      double r = radius * (0.8 + 0.2 * rng_.unit());
      // Rounds to the centimetre before the area is computed, so the area belongs to the
      // coordinates that are printed.
      pts.emplace_back(std::round((cx + r * std::cos(a)) * 100) / 100, std::round((cy + r * std::sin(a)) * 100) / 100);
    }
    pts.push_back(pts.front());
    return pts;
  }
  // The shoelace formula over a closed ring. The absolute value makes it work for outlines and
  // holes alike, although they run in opposite directions.
  static double area(const std::vector<std::pair<double, double>>& pts) {
    double s = 0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
      s += pts[i].first * pts[i + 1].second - pts[i + 1].first * pts[i].second;
    return std::fabs(s) / 2;
  }
  void pos_list(const std::vector<std::pair<double, double>>& pts) {
    put("<gml:posList srsDimension=\"2\">");
    for (std::size_t i = 0; i < pts.size(); ++i) {
      if (i) put(" ");
      put(fixed(pts[i].first, 2));
      put(" ");
      put(fixed(pts[i].second, 2));
    }
    put("</gml:posList>");
  }
  void linear_ring(std::string_view side, const std::vector<std::pair<double, double>>& pts) {
    put("<gml:");
    put(side);
    put("><gml:LinearRing>");
    pos_list(pts);
    put("</gml:LinearRing></gml:");
    put(side);
    put(">");
  }
  // One counter serves all geometries, so the ids G1, G2 and so on are unique in the file whatever
  // kind of object carries them.
  std::string next_gml_id() { return "G" + std::to_string(++gml_ids_); }

  // Places 300 parcels in a row at 70 m spacing. Parcel 301 lands in row 1, column 1, at 5800070,
  // 7500070. Outlines reach at most 28 m from the centre, so neighbours never touch.
  std::pair<double, double> centre(long parcel) const {
    const long row = parcel / 300;
    return {5800000.0 + 70.0 * static_cast<double>(row), 7500000.0 + 70.0 * static_cast<double>(parcel % 300)};
  }

  Site site(long parcel) const {
    if (opt_.layout != Layout::grid) return shapes_[parcel].site;
    Site s;
    std::tie(s.n, s.e) = centre(parcel);
    return s;
  }

  // --- objects ----------------------------------------------------------------------------------

  void boundary_points(std::string_view tag, long n) {
    for (long k = 0; k < n; ++k) {
      // Every link takes a new point number, so no two objects share a boundary point, and the
      // points themselves are not written.
      href(tag, link_id(kPoint, points_++));
      nl();
    }
  }

  void write_je(long j) {
    open_feature("EGB_JednostkaEwidencyjna", kJe, j);
    leaf("idJednostkiEwid", je_[j]);
    nl();
    // The ending "-miasto" goes with the same units whose identifier ends in 1, as plan() uses the
    // same remainder.
    leaf("nazwaWlasna", std::string(kTowns[j % std::size(kTowns)]) + (j % 3 == 0 ? "-miasto" : ""));
    nl();
    boundary_points("punktGranicyJednEwid", 3);
    close_feature("EGB_JednostkaEwidencyjna");
  }

  void write_precinct(long k) {
    open_feature("EGB_ObrebEwidencyjny", kObreb, k);
    leaf("idObrebu", precincts_[k].id);
    nl();
    leaf("nazwaWlasna", precincts_[k].name);
    nl();
    boundary_points("punktGranicyObrebu", 3);
    // Repeats the grouping by 60 from plan(), and the two must change together.
    href("lokalizacjaObrebu", link_id(kJe, k / 60));
    close_feature("EGB_ObrebEwidencyjny");
  }

  void write_parcel(long i) {
    const ParcelPlan& p = parcels_[i];
    const Precinct& pr = precincts_[p.precinct];
    std::vector<std::pair<double, double>> outer;
    std::vector<std::vector<std::pair<double, double>>> holes;
    double m2 = 0.0;
    // The grid draws its outlines here, at write time, while the other layouts have theirs ready
    // in shapes_.
    if (opt_.layout == Layout::grid) {
      auto [cx, cy] = centre(i);
      int k = 15 + static_cast<int>(rng_.below(26));
      outer = ring(cx, cy, 28, k, false);
      m2 = area(outer);
      // One parcel in ten has a hole, whose area is taken off the total.
      if (rng_.chance(0.1)) {
        holes.push_back(ring(cx + 2, cy - 3, 4, 5 + static_cast<int>(rng_.below(4)), true));
        m2 -= area(holes.back());
      }
    } else {
      outer = shapes_[i].ring;
      m2 = shapes_[i].m2;
    }
    // Rounds to whole square metres and converts to hectares: 1823.4 m² becomes 0.1823.
    double ha = std::round(m2) / 10000.0;

    open_feature("EGB_DzialkaEwidencyjna", kParcel, i);
    // Joins precinct, optional sheet and number, as in 141201_1.0002.AR_3.15/2.
    std::string id = pr.id + ".";
    if (p.sheet) id += "AR_" + std::to_string(p.sheet) + ".";
    leaf("idDzialki", id + p.nr);
    nl();
    put("<egb:geometria><gml:Polygon gml:id=\"");
    put(next_gml_id());
    put("\" srsName=\"");
    put(kSrs);
    put("\">");
    linear_ring("exterior", outer);
    for (const auto& h : holes) linear_ring("interior", h);
    put("</gml:Polygon></egb:geometria>");
    nl();
    // 75% of the parcels name a land register, 15% a document and the remaining 10% neither.
    double r = rng_.unit();
    if (r < 0.75) {
      char kw[32];
      // The product is reduced before the addition: parcel 3 gives 10000 + 21 and the text
      // WA1W/00010021/3.
      std::snprintf(kw, sizeof kw, "WA1W/%08ld/%ld", 10000 + i * 7 % 99999, i % 10);
      leaf("numerKW", kw);
      nl();
    } else if (r < 0.9) {
      leaf("dokumentWlasnosci", rng_.pick(kDocuments));
      nl();
    }
    leaf_area("poleEwidencyjne", ha);
    nl();
    leaf("dokladnoscReprezentacjiPola", "1");
    nl();
    int uses = 1 + static_cast<int>(rng_.below(3));
    double left = ha;
    for (int u = 0; u < uses; ++u) {
      const LandUseKind& lu = rng_.pick(kLandUses);
      // Each use but the last takes 30 to 70% of what is left, and the last takes the rest, so the
      // parts add up to the parcel's area. Of 0.2000 ha a share of 0.4 gives 0.0800 and leaves
      // 0.1200.
      double part = u + 1 == uses ? left : std::round(left * (0.3 + 0.4 * rng_.unit()) * 10000) / 10000;
      // Rounding again removes the tiny binary error of the subtraction before the next step uses
      // the value.
      left = std::round((left - part) * 10000) / 10000;
      put("<egb:klasouzytek><egb:EGB_Klasouzytek>");
      leaf("OFU", lu.ofu);
      if (lu.ozu) leaf("OZU", lu.ozu);
      if (lu.classes) leaf("OZK", lu.classes[rng_.below(lu.n_classes)]);
      leaf_area("powierzchnia", part);
      put("</egb:EGB_Klasouzytek></egb:klasouzytek>");
      nl();
    }
    if (rng_.chance(0.05)) {
      leaf("dodatkoweInformacje", "Działka objęta ochroną konserwatorską");
      nl();
    }
    if (p.unlinked) {
      put("<egb:JRG2 nilReason=\"unknown\"/>");
    } else {
      href("JRG2", link_id(kJrg, p.unit));
    }
    nl();
    if (p.address) {
      // The address has the parcel's own index, and run() writes one under the same condition, so
      // this link always finds its target.
      href("adresDzialki", link_id(kAddrProp, i));
      nl();
    }
    // Links to the surveyed break points only; the outline carries many more vertices.
    boundary_points("punktGranicyDzialki", 3 + rng_.below(4));
    href("lokalizacjaDzialki", link_id(kObreb, p.precinct));
    close_feature("EGB_DzialkaEwidencyjna");
  }

  void write_building(long b) {
    long parcel = buildings_[b];
    const ParcelPlan& p = parcels_[parcel];
    const Site at = site(parcel);
    const double cx = at.n, cy = at.e;
    // The drawn sizes, 8 to 14 m and 9 to 14 m, are capped by what the site allows.
    double w = std::min(8 + 6 * rng_.unit(), at.max_dn), h = std::min(9 + 5 * rng_.unit(), at.max_de);
    std::vector<std::pair<double, double>> pts = {
        {cx - w / 2, cy - h / 2}, {cx + w / 2, cy - h / 2}, {cx + w / 2, cy + h / 2}, {cx - w / 2, cy + h / 2}};
    for (auto& [x, y] : pts) x = std::round(x * 100) / 100, y = std::round(y * 100) / 100;
    pts.push_back(pts.front());
    open_feature("EGB_Budynek", kBuilding, b);
    leaf("idBudynku", precincts_[p.precinct].id + "." + p.nr + "_BUD." + std::to_string(1 + b % 3));
    nl();
    put("<egb:geometria><gml:MultiSurface gml:id=\"");
    put(next_gml_id());
    put("\" srsName=\"");
    put(kSrs);
    // The inner polygon gets an id of its own but no srsName. That stands on the enclosing
    // MultiSurface.
    put("\"><gml:surfaceMember><gml:Polygon gml:id=\"");
    put(next_gml_id());
    put("\">");
    linear_ring("exterior", pts);
    put("</gml:Polygon></gml:surfaceMember></gml:MultiSurface></egb:geometria>");
    nl();
    static const char* const kKst[] = {"m", "m", "m", "g", "i", "b"};
    leaf("rodzajWgKST", rng_.pick(kKst));
    nl();
    leaf("liczbaKondygnacjiNadziemnych", std::to_string(1 + rng_.below(3)));
    nl();
    leaf("liczbaKondygnacjiPodziemnych", std::to_string(rng_.below(2)));
    nl();
    put("<egb:powZabudowy uom=\"m2\">");
    // The cast cuts off the fraction, and the sides are the unrounded ones: 13.0 by 10.5 m gives
    // 136.
    put(std::to_string(static_cast<long>(w * h)));
    put("</egb:powZabudowy>");
    nl();
    href("dzialkaZabudowana", link_id(kParcel, parcel));
    // Only buildings with a register unit of their own carry this link.
    if (jrb_of_building_[b] >= 0) {
      nl();
      href("JRBdlaBudynku", link_id(kJrb, jrb_of_building_[b]));
    }
    close_feature("EGB_Budynek");
  }

  void write_property_address(long i) {
    open_feature("EGB_AdresNieruchomosci", kAddrProp, i);
    int town = static_cast<int>(rng_.below(static_cast<long>(std::size(kTowns))));
    leaf("nazwaMiejscowosci", kTowns[town]);
    nl();
    // Derived from the town's index, so a town has the same number in each address. The street
    // number below works the same way.
    leaf("idMiejscowosci", std::to_string(600000 + town * 137));
    nl();
    if (rng_.chance(0.7)) {
      int street = static_cast<int>(rng_.below(static_cast<long>(std::size(kStreets))));
      leaf("nazwaUlicy", kStreets[street]);
      nl();
      leaf("idNazwyUlicy", std::to_string(10000 + street * 31));
      nl();
    }
    leaf("numerPorzadkowy", std::to_string(1 + rng_.below(150)) + (rng_.chance(0.1) ? "A" : ""));
    nl();
    if (rng_.chance(0.05)) {
      leaf("numerLokalu", std::to_string(1 + rng_.below(20)));
      nl();
    }
    const Site at = site(i);
    put("<egb:geometria><gml:Point gml:id=\"");
    put(next_gml_id());
    put("\" srsName=\"");
    put(kSrs);
    put("\"><gml:pos>");
    put(fixed(at.n + 5, 2));
    put(" ");
    put(fixed(at.e + 5, 2));
    put("</gml:pos></gml:Point></egb:geometria>");
    close_feature("EGB_AdresNieruchomosci");
  }

  void write_unit(long u) {
    const UnitPlan& unit = units_[u];
    open_feature("EGB_JednostkaRejestrowaGruntow", kJrg, u);
    // The unit's number is counted per precinct, so the precinct in front is what makes this
    // identifier unique.
    leaf("idJednostkiRejestrowej", precincts_[unit.precinct].id + ".G" + std::to_string(unit.number));
    nl();
    leaf("grupaRejestrowa", std::to_string(unit.grupa));
    nl();
    href("lokalizacjaJRG", link_id(kObreb, unit.precinct));
    close_feature("EGB_JednostkaRejestrowaGruntow");
  }

  void write_building_unit(long j) {
    long parcel = buildings_[jrb_[j]];
    const ParcelPlan& p = parcels_[parcel];
    open_feature("EGB_JednostkaRejestrowaBudynkow", kJrb, j);
    // Unlike land units, building units are numbered through the whole file.
    leaf("idJednostkiRejestrowej", precincts_[p.precinct].id + ".B" + std::to_string(1 + j));
    nl();
    leaf("grupaRejestrowa", "7");
    nl();
    href("JRGZwiazanaZJRB", link_id(kJrg, p.unit));
    nl();
    href("lokalizacjaJRB", link_id(kObreb, p.precinct));
    close_feature("EGB_JednostkaRejestrowaBudynkow");
  }

  void write_person(long i) {
    const PersonPlan& p = persons_[i];
    open_feature("EGB_OsobaFizyczna", kPerson, i);
    // The sex selects the table and the index was drawn without regard to it, which works because
    // both tables have the same length.
    leaf("pierwszeImie", p.female ? kNamesF[p.name1] : kNamesM[p.name1]);
    nl();
    leaf("pierwszyCzlonNazwiska", p.female ? kSurnamesF[p.surname] : kSurnamesM[p.surname]);
    nl();
    // A second name equal to the first is left out, so fewer people have one than were drawn with
    // it.
    if (p.name2 >= 0 && p.name2 != p.name1) {
      leaf("drugieImie", p.female ? kNamesF[p.name2] : kNamesM[p.name2]);
      nl();
    }
    leaf("imieOjca", kNamesM[p.father]);
    nl();
    leaf("imieMatki", kNamesF[p.mother]);
    nl();
    char pesel[16];
    // A hash of the seed and the index, cut to eleven digits and padded with zeros. It has no
    // relation to the sex or names written beside it.
    std::snprintf(pesel, sizeof pesel, "%011llu",
                  static_cast<unsigned long long>(mix(opt_.seed ^ i) % 100000000000ull));
    leaf("pesel", pesel);
    nl();
    leaf("plec", p.female ? "2" : "1");
    nl();
    leaf("status", "1");
    if (p.address) {
      nl();
      // For a dangling person the link is built from a kind that no feature uses, so it leads
      // nowhere, and write_person_addresses writes no address either.
      href(v19() ? "adresOsobyFizycznej" : "adresZameldowania", link_urn(p.dangling ? kDangling : kAddrMain, i));
      if (v19() && p.corr) {
        nl();
        href("adresKorespondencyjnyOF", link_urn(kAddrCorr, i));
      }
    }
    close_feature("EGB_OsobaFizyczna");
  }

  void write_marriage(long m) {
    open_feature("EGB_Malzenstwo", kMarriage, m);
    href("osobaFizyczna2", link_urn(kPerson, marriages_[m].first_spouse));
    nl();
    href("osobaFizyczna3", link_urn(kPerson, marriages_[m].second_spouse));
    nl();
    leaf("status", "1");
    close_feature("EGB_Malzenstwo");
  }

  void write_institution(long i) {
    // The last argument writes the institution's own GUID in upper case, while shares link to it
    // in lower case.
    open_feature("EGB_Instytucja", kInst, i, true);
    leaf("nazwaPelna", kInstitutions[i]);
    nl();
    leaf("regon", std::to_string(10000000 + i * 7919));
    nl();
    // The border at 5 is the one plan_shares uses between owners and holders of possession.
    leaf("status", i < 5 ? "5" : "23");
    nl();
    href(v19() ? "adresInstytucji" : "adresSiedziby", link_urn(kAddrInst, i));
    close_feature("EGB_Instytucja");
  }

  void write_group(long g) {
    open_feature("EGB_PodmiotGrupowy", kGroup, g);
    leaf("nazwaPelna", std::string("Wspólnota gruntowa wsi ") + kTowns[groups_[g].town]);
    nl();
    leaf("status", "30");
    for (long member : groups_[g].members) {
      nl();
      href("osobaFizyczna4", link_urn(kPerson, member));
    }
    close_feature("EGB_PodmiotGrupowy");
  }

  // Writes the address of a person or an institution. A negative street or flat leaves its element
  // out.
  void subject_address(std::string_view type, Obj kind, long i, int town, int street, int number, int flat) {
    open_feature(type, kind, i);
    leaf("kraj", "Polska");
    nl();
    leaf("miejscowosc", kTowns[town]);
    nl();
    char code[16];
    // The code follows from the town's index, 05-200 for the first and 05-210 for the next, so
    // town and code always match.
    std::snprintf(code, sizeof code, "05-%03d", 200 + town * 10);
    leaf("kodPocztowy", code);
    nl();
    if (street >= 0) {
      leaf("ulica", kStreets[street]);
      nl();
    }
    leaf("numerPorzadkowy", std::to_string(number));
    if (flat >= 0) {
      nl();
      leaf("numerLokalu", std::to_string(flat));
    }
    close_feature(type);
  }

  void write_person_addresses(long i) {
    const PersonPlan& p = persons_[i];
    // Mirrors the links of write_person: no address was linked, or the link is meant to lead
    // nowhere.
    if (!p.address || p.dangling) return;
    subject_address(v19() ? "EGB_AdresZameldowania" : "EGB_AdresPodmiotu", kAddrMain, i, p.town, p.street, p.number,
                    p.flat);
    // 1.9 keeps a correspondence address beside the main one; the register shows only the main one.
    if (v19() && p.corr)
      subject_address("EGB_AdresStalegoPobytu", kAddrCorr, i, (p.town + 3) % static_cast<int>(std::size(kTowns)), -1,
                      p.number + 7, -1);
  }

  void write_institution_address(long i) {
    // The kind keeps these apart from people's addresses, although both count their indices from
    // zero.
    subject_address(v19() ? "EGB_AdresZameldowania" : "EGB_AdresPodmiotu", kAddrInst, i,
                    static_cast<int>(i % std::size(kTowns)), static_cast<int>(i % std::size(kStreets)),
                    1 + static_cast<int>(i), -1);
  }

  void write_share(long s) {
    const SharePlan& sh = shares_[s];
    std::string_view type = sh.own ? "EGB_UdzialWeWlasnosci" : "EGB_UdzialWeWladaniu";
    open_feature(type, kShare, s);
    leaf(sh.own ? "rodzajPrawa" : "rodzajWladania", std::to_string(sh.code));
    nl();
    leaf("licznikUlamkaOkreslajacegoWartoscUdzialu", std::to_string(sh.licz));
    nl();
    leaf("mianownikUlamkaOkreslajacegoWartoscUdzialu", std::to_string(sh.mian));
    nl();
    // The defaults describe a person, so that case of the switch has nothing to set. wrap_tag is
    // used in the 1.9 form only.
    Obj subject_kind = kPerson;
    std::string_view wrap_tag = "osobaFizyczna";
    switch (sh.holder) {
      case Holder::person:
        break;
      case Holder::marriage:
        subject_kind = kMarriage, wrap_tag = "malzenstwo";
        break;
      case Holder::institution:
        subject_kind = kInst, wrap_tag = "instytucja1";
        break;
      case Holder::group:
        subject_kind = kGroup, wrap_tag = "podmiotGrupowy";
        break;
    }
    std::string subject = link_urn(subject_kind, sh.subject);
    // The flag picks the kind to match the vector that sh.unit indexes. A wrong kind would give a
    // well-formed link without a target.
    std::string object = link_urn(sh.building_unit ? kJrb : kJrg, sh.unit);
    std::string_view subject_tag = sh.own ? "podmiotUdzialuWlasnosci" : "podmiotUdzialuWeWladaniu";
    std::string_view object_tag = sh.own ? "przedmiotUdzialuWlasnosci" : "przedmiotUdzialuWladania";
    // Version 1.9 puts each link inside an inline object with an id of its own, P or J with the
    // share's index. Version 1.11 links directly from the share.
    if (v19()) {
      put("<egb:");
      put(subject_tag);
      put("><egb:EGB_Podmiot gml:id=\"P");
      put(std::to_string(s));
      put("\">");
      href(wrap_tag, subject);
      put("</egb:EGB_Podmiot></egb:");
      put(subject_tag);
      put(">");
      nl();
      put("<egb:");
      put(object_tag);
      put("><egb:EGB_JednostkaRejestrowa gml:id=\"J");
      put(std::to_string(s));
      put("\">");
      href(sh.building_unit ? "JRB" : "JRG", object);
      put("</egb:EGB_JednostkaRejestrowa></egb:");
      put(object_tag);
      put(">");
    } else {
      href(subject_tag, subject);
      nl();
      href(object_tag, object);
    }
    close_feature(type);
  }

  std::ostream& os_;
  Options opt_;
  // The single source of random draws for planning and writing. The order of calls on it is part
  // of what defines the output.
  Rng rng_;
  std::string buf_;
  long gml_ids_ = 0;
  // Number of boundary points linked so far, which is also the index of the next one.
  long points_ = 0;
  std::vector<std::string> je_;
  std::vector<Precinct> precincts_;
  std::vector<ParcelPlan> parcels_;
  std::vector<long> buildings_;  // parcel of each building
  std::vector<long> jrb_;        // building of each building unit
  // The inverse of jrb_: the building unit of each building, or -1.
  std::vector<long> jrb_of_building_;
  std::vector<UnitPlan> units_;
  std::vector<SharePlan> shares_;
  std::vector<PersonPlan> persons_;
  std::vector<MarriagePlan> marriages_;
  std::vector<GroupPlan> groups_;
  std::vector<Shape> shapes_;  // of each parcel, outside the grid layout
};

}  // namespace

// Builds a generator for one export and runs it to the end. The object keeps a reference to the
// stream but a copy of the options.
void write_egib(std::ostream& out, const Options& opt) { Generator(out, opt).run(); }

// Accepts the exact texts "1.9" and "1.11". For anything else it returns false and leaves out
// unchanged, so a default set by the caller survives.
bool parse_dialect(std::string_view text, Dialect& out) {
  if (text == "1.9") {
    out = Dialect::v1_9;
    return true;
  }
  if (text == "1.11") {
    out = Dialect::v1_11;
    return true;
  }
  return false;
}

// Compares whole names, including case. As in parse_dialect, out is written only on a match.
bool parse_layout(std::string_view text, Layout& out) {
  static constexpr std::pair<std::string_view, Layout> kNames[] = {
      {"grid", Layout::grid}, {"village", Layout::village}, {"lshape", Layout::lshape}};
  for (const auto& [name, layout] : kNames) {
    if (text == name) {
      out = layout;
      return true;
    }
  }
  return false;
}

}  // namespace egib_gen
