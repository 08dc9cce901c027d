#include "terravid/register/reader.hpp"

#include <deque>
#include <exception>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "terravid/base/error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/model/code_tables.hpp"
#include "terravid/model/values.hpp"
#include "terravid/register/audit.hpp"
#include "terravid/register/field_values.hpp"
#include "terravid/register/sanity.hpp"
#include "terravid/xml/object_stream.hpp"
#include "terravid/xml/xml.hpp"

namespace terravid {

namespace {

enum Kind : int {
  kOsoba = 1,
  kInstytucja,
  kAdresPodmiotu,
  kMalzenstwo,
  kGrupowy,
  kAdresNieruchomosci,
  kJrg,
  kJrInne,
  kUdzialWlasnosci,
  kUdzialWladaniu,
  kObreb,
  kJednostkaEwid,
  kDzialka,
  kBudynek,
};

struct KindName {
  std::string_view name;
  Kind kind;
};

constexpr KindName kKinds[] = {
    {"egb_osobafizyczna", kOsoba},
    {"egb_instytucja", kInstytucja},
    {"egb_adrespodmiotu", kAdresPodmiotu},
    {"egb_adreszameldowania", kAdresPodmiotu},
    {"egb_adresstalegopobytu", kAdresPodmiotu},
    {"egb_malzenstwo", kMalzenstwo},
    {"egb_podmiotgrupowy", kGrupowy},
    {"egb_adresnieruchomosci", kAdresNieruchomosci},
    {"egb_jednostkarejestrowagruntow", kJrg},
    {"egb_jednostkarejestrowabudynkow", kJrInne},
    {"egb_jednostkarejestrowalokali", kJrInne},
    {"egb_udzialwewlasnosci", kUdzialWlasnosci},
    {"egb_udzialwewladaniu", kUdzialWladaniu},
    {"egb_obrebewidencyjny", kObreb},
    {"egb_jednostkaewidencyjna", kJednostkaEwid},
    {"egb_dzialkaewidencyjna", kDzialka},
    {"egb_budynek", kBudynek},
};

constexpr std::string_view kPlaceholderPerson = "Osoba fizyczna";
constexpr std::string_view kUnknownSubject = "(podmiot nieznany)";

// A share as the file writes it; linked to units and subjects once every object is known.
struct RawShare {
  bool wlasnosc = false;
  Text licz;
  Text mian;
  Text kod;
  Text podmiot;
  Text przedmiot;
};

struct RawGroup {
  std::vector<Text> members;
  std::string nazwa;
};

template <class T>
void release(T& collection) {
  collection = T();
}

std::string key_of(const Text& lokalny_id) { return lokalny_id ? to_upper(*lokalny_id) : std::string(); }

// "street number/flat" with the number and flat joined when both are given.
std::string street_part(const Text& ul, Text nr, const Text& lok) {
  if (nr && lok) nr = *nr + "/" + *lok;
  if (ul) return nr ? *ul + " " + *nr : *ul;
  return nr ? *nr : std::string();
}

SubjectRef placeholder(std::string_view nazwa) {
  return std::make_shared<const Subject>(Subject{std::string(nazwa), "", std::nullopt, std::nullopt});
}

// Member links of a marriage or group subject: direct children naming a person.
std::vector<Text> member_links(Node el) {
  std::vector<Text> out;
  for (Node c = first_child(el); c; c = next_sibling(c)) {
    if (!is_element(c)) continue;
    if (LowerName(c).view().find("osobafizyczna") != std::string_view::npos && has_href(c)) out.push_back(href_guid(c));
  }
  return out;
}

// Area of the first element of one of the names whose text is not empty (blanks count, and give no value).
struct FirstArea {
  bool done = false;
  Area value;
  void take(Node n, std::string& buf) {
    if (done) return;
    auto t = text_view(n, buf);
    if (!t || t->empty()) return;
    done = true;
    value = to_m2(strip(*t), attr(n, "uom"));
  }
};

// A version no longer in force names the date its life ended; the text decides, not the date.
bool archived(Node el) {
  std::string buf;
  for (Node c = first_child(el); c; c = next_sibling(c)) {
    std::string_view local = raw_local_name(c);
    if (local.size() != 18 || !iequals(local, "koniecWersjaObiekt")) continue;
    if (auto t = text_view(c, buf); t && !strip(*t).empty()) return true;
  }
  return false;
}

LandUse read_land_use(Node el) {
  Text ofu, ozu, ozk;
  FirstArea area;
  std::string buf;
  find_in_subtree(el, [&](Node n) {
    if (!is_element(n)) return false;
    LowerName name(n);
    std::string_view ln = name.view();
    if (ln == "ofu" || ln == "oznaczenieuzytku") {
      if (!ofu) ofu = stripped_text(n);
    } else if (ln == "ozu") {
      if (!ozu) ozu = stripped_text(n);
    } else if (ln == "ozk" || ln == "oznaczenieklasy" || ln == "klasa") {
      if (!ozk) ozk = stripped_text(n);
    } else if (ln == "powierzchnia" || ln == "poleobiektu" || ln == "pole") {
      area.take(n, buf);
    }
    return false;
  });
  auto [sym, base] = uzytek_symbol(ofu, ozu, ozk);
  return LandUse{std::move(sym), std::move(base), area.value};
}

class Reader final : public ObjectSink {
 public:
  int kind(std::string_view local) const override {
    if (local.size() < 11 || local.size() > 31 || !iequals(local.substr(0, 4), "egb_")) return 0;
    for (const KindName& k : kKinds)
      if (iequals(local, k.name)) return k.kind;
    return 0;
  }

  void object(Node el, int kind) override {
    // The audit describes every object of the file; the model holds the current versions only.
    if (archived(el)) {
      audit_.visit(el);
      ++n_archived_;
      return;
    }
    switch (static_cast<Kind>(kind)) {
      case kOsoba:
        read_person(el);
        break;
      case kInstytucja:
        read_institution(el);
        break;
      case kAdresPodmiotu:
        audit_.visit(el);
        read_subject_address(el);
        break;
      case kMalzenstwo:
        read_marriage(el);
        break;
      case kGrupowy:
        read_group(el);
        break;
      case kAdresNieruchomosci:
        audit_.visit(el);
        read_property_address(el);
        break;
      case kJrg:
        read_unit(el);
        break;
      case kJrInne:
        read_other_unit(el);
        break;
      case kUdzialWlasnosci:
        read_share(el, true);
        break;
      case kUdzialWladaniu:
        read_share(el, false);
        break;
      case kObreb:
        read_precinct(el);
        break;
      case kJednostkaEwid:
        read_area(el);
        break;
      case kDzialka:
        audit_.visit(el);
        read_parcel(el);
        break;
      case kBudynek:
        read_building(el);
        break;
    }
  }

  // Adds what a reader of the part of the file that follows found.
  void absorb(Reader&& later);

  Register finish(const std::optional<XmlProblem>& damage);

 private:
  void read_person(Node el) {
    Text f[7];
    ctexts(el,
           {{"lokalnyid"},
            {"pierwszeimie"},
            {"drugieimie"},
            {"pierwszyczlonnazwiska"},
            {"drugiczlonnazwiska"},
            {"imieojca"},
            {"imiematki"}},
           f);
    std::string key = key_of(f[0]);
    if (key.empty()) return;
    std::string im = join_nonempty({f[1], f[2]}, " ");
    std::string nz = join_nonempty({f[3], f[4]}, " ");
    std::string rodzice = join_nonempty({f[5], f[6]}, ", ");
    std::string nazwa = std::string(strip(nz + " " + im));
    if (!rodzice.empty()) nazwa += " (" + rodzice + ")";
    if (nazwa.empty()) nazwa = kPlaceholderPerson;
    Text href =
        _href_child(el, {"adreszameldowania", "adresosobyfizycznej", "adresstalegopobytu", "adreskorespondencyjnyof"});
    osoby_.insert_or_assign(key, Subject{std::move(nazwa), "", std::move(href), "adres"});
  }

  void read_institution(Node el) {
    Text f[2];
    ctexts(el, {{"lokalnyid"}, {"nazwapelna", "nazwa"}}, f);
    std::string key = key_of(f[0]);
    if (key.empty()) return;
    Text href = _href_child(el, {"adressiedziby", "adresinstytucji"});
    inst_.insert_or_assign(key, Subject{f[1] ? *f[1] : "Instytucja", "", std::move(href), "siedziba"});
  }

  void read_subject_address(Node el) {
    Text f[6];
    ctexts(el, {{"lokalnyid"}, {"ulica"}, {"numerporzadkowy"}, {"numerlokalu"}, {"kodpocztowy"}, {"miejscowosc"}}, f);
    std::string key = key_of(f[0]);
    if (key.empty()) return;
    std::string street = street_part(f[1], f[2], f[3]);
    std::string town = join_nonempty({f[4], f[5]}, " ");
    adres_pod_.insert_or_assign(key, join_nonempty({street, town}, ", "));
  }

  void read_marriage(Node el) {
    std::string key = key_of(ctext(el, {"lokalnyId"}));
    if (!key.empty()) malz_.insert_or_assign(key, member_links(el));
  }

  void read_group(Node el) {
    Text f[2];
    ctexts(el, {{"lokalnyid"}, {"nazwapelna", "nazwa"}}, f);
    std::string key = key_of(f[0]);
    if (!key.empty()) grupowy_.insert_or_assign(key, RawGroup{member_links(el), f[1].value_or("")});
  }

  void read_property_address(Node el) {
    Text f[5];
    ctexts(el, {{"lokalnyid"}, {"nazwaulicy"}, {"numerporzadkowy"}, {"nazwamiejscowosci"}, {"numerlokalu"}}, f);
    std::string key = key_of(f[0]);
    if (key.empty()) return;
    adres_.insert_or_assign(key, join_nonempty({street_part(f[1], f[2], f[4]), f[3]}, ", "));
  }

  void read_unit(Node el) {
    Text f[3];
    ctexts(el, {{"lokalnyid"}, {"idjednostkirejestrowej"}, {"gruparejestrowa"}}, f);
    std::string key = key_of(f[0]);
    if (!key.empty()) jrg_.insert_or_assign(key, RegistrationUnit{std::move(f[1]), std::move(f[2]), {}, 0, 0.0});
  }

  void read_other_unit(Node el) {
    std::string key = key_of(ctext(el, {"lokalnyId"}));
    if (!key.empty()) jr_inne_.insert(std::move(key));
  }

  void read_share(Node el, bool wlasnosc) {
    RawShare s;
    s.wlasnosc = wlasnosc;
    Text f[3];
    ctexts(el,
           {{"licznikulamkaokreslajacegowartoscudzialu"},
            {"mianownikulamkaokreslajacegowartoscudzialu"},
            {wlasnosc ? "rodzajprawa" : "rodzajwladania"}},
           f);
    s.licz = std::move(f[0]);
    s.mian = std::move(f[1]);
    s.kod = std::move(f[2]);
    // A later link child of the same kind overrides an earlier one, also with no value. deep_href reads
    // the 1.11 link on the child and the 1.9 one wrapped in EGB_Podmiot / EGB_JednostkaRejestrowa alike.
    for (Node c = first_child(el); c; c = next_sibling(c)) {
      if (!is_element(c)) continue;
      LowerName name(c);
      if (name.view().starts_with("podmiotudzialu")) {
        s.podmiot = deep_href(c);
      } else if (name.view().starts_with("przedmiotudzialu")) {
        s.przedmiot = deep_href(c);
      }
    }
    shares_.push_back(std::move(s));
  }

  void read_precinct(Node el) {
    Text f[2];
    ctexts(el, {{"idobrebu"}, {"nazwawlasna"}}, f);
    if (!f[0] || !f[1]) return;
    obreb_name_.insert_or_assign(*f[0], *f[1]);
    obreb_name_.insert_or_assign(f[0]->substr(f[0]->rfind('.') + 1), *f[1]);
  }

  void read_area(Node el) {
    Text f[2];
    ctexts(el, {{"idjednostkiewid"}, {"nazwawlasna"}}, f);
    if (f[0] && f[1]) je_name_.insert_or_assign(*f[0], *f[1]);
  }

  // One walk over the parcel's subtree gives every field: each takes the first element, in document
  // order, that its rule accepts.
  void read_parcel(Node el) {
    Parcel p;
    Text id, kw, dokument, dodatkowe, adres_ref;
    FirstArea pole;
    bool jrg_done = false, adres_done = false;
    std::string buf;
    find_in_subtree(el, [&](Node n) {
      if (!is_element(n)) return false;
      LowerName name(n);
      std::string_view ln = name.view();
      if (ln == "pos" || ln == "poslist") {
        add_points(n, p.geom);
      } else if (ln == "iddzialki") {
        if (!id) id = stripped_text(n);
      } else if (ln == "poleewidencyjne") {
        pole.take(n, buf);
      } else if (ln == "egb_klasouzytek") {
        p.uzytki.push_back(read_land_use(n));
      } else if (ln == "adresdzialki") {
        if (!adres_done && has_href(n)) {
          adres_done = true;
          adres_ref = href_guid(n);
        }
      } else if (ln == "numerkw" || ln == "numerksiegiwieczystej") {
        if (!kw) kw = stripped_text(n);
      } else if (ln == "dokumentwlasnosci") {
        if (!dokument) dokument = stripped_text(n);
      } else if (ln == "dodatkoweinformacje") {
        if (!dodatkowe) dodatkowe = stripped_text(n);
      }
      // JRG2 in both schemas, but any name holding "jrg" counts.
      if (!jrg_done && ln.find("jrg") != std::string_view::npos && has_href(n)) {
        jrg_done = true;
        p.jrg_g = href_guid(n);
      }
      return false;
    });
    p.id = std::move(id);
    ParcelIdParts parts = split_iddzialki(p.id);
    p.je = std::move(parts.je);
    p.obreb = std::move(parts.obreb);
    p.arkusz = std::move(parts.arkusz);
    p.nr = std::move(parts.nr);
    p.pole_m2 = pole.value;
    p.kw = kw ? *kw : dokument.value_or("");
    p.dodatkowe = dodatkowe.value_or("");
    dzialki_.push_back(std::move(p));
    adres_refs_.push_back(std::move(adres_ref));
  }

  void read_building(Node el) {
    // A bad coordinate of a parcel wins over one of a building wherever they stand, so a building's
    // failure waits for the end of the file.
    try {
      Outline o = poslist(el);
      if (o.size() >= 3) budynki_.push_back(std::move(o));
    } catch (const CoordinateError&) {
      if (!building_error_) building_error_ = std::current_exception();
    }
  }

  std::pair<std::vector<SubjectRef>, bool> podmiot_osoby(const Text& g, const SubjectMap& osoby,
                                                         const SubjectMap& inst) const;

  OrderedMap<std::string, Subject> osoby_;
  OrderedMap<std::string, Subject> inst_;
  OrderedMap<std::string, std::string> adres_pod_;
  OrderedMap<std::string, std::vector<Text>> malz_;
  OrderedMap<std::string, RawGroup> grupowy_;
  OrderedMap<std::string, std::string> adres_;
  UnitMap jrg_;
  std::unordered_set<std::string> jr_inne_;
  std::deque<RawShare> shares_;  // a deque grows without copying what it holds
  OrderedMap<std::string, std::string> obreb_name_;
  OrderedMap<std::string, std::string> je_name_;
  std::vector<Parcel> dzialki_;
  std::vector<std::vector<Parcel>> later_dzialki_;  // of the parts absorbed, joined by finish
  std::deque<Text> adres_refs_;                     // per parcel: its property-address link
  std::vector<Outline> budynki_;
  FieldAudit audit_;
  long n_archived_ = 0;
  std::exception_ptr building_error_;
  bool absorbed_ = false;  // a part has been absorbed
};

template <class K, class V, class H>
void absorb_map(OrderedMap<K, V, H>& into, OrderedMap<K, V, H>&& later) {
  for (auto& [key, value] : later) into.insert_or_assign(std::move(key), std::move(value));
  later = {};
}

template <class C>
void append(C& into, C&& later) {
  into.insert(into.end(), std::make_move_iterator(later.begin()), std::make_move_iterator(later.end()));
  later = C();
}

// Storing each object of the later part in document order gives what one reader of both parts stores:
// a key seen again keeps its first place and takes the later value.
void Reader::absorb(Reader&& later) {
  if (!absorbed_) {
    *this = std::move(later);
    absorbed_ = true;
    return;
  }
  absorb_map(osoby_, std::move(later.osoby_));
  absorb_map(inst_, std::move(later.inst_));
  absorb_map(adres_pod_, std::move(later.adres_pod_));
  absorb_map(malz_, std::move(later.malz_));
  absorb_map(grupowy_, std::move(later.grupowy_));
  absorb_map(adres_, std::move(later.adres_));
  absorb_map(jrg_, std::move(later.jrg_));
  jr_inne_.merge(later.jr_inne_);
  append(shares_, std::move(later.shares_));
  absorb_map(obreb_name_, std::move(later.obreb_name_));
  absorb_map(je_name_, std::move(later.je_name_));
  // The parcels are moved once, into a list of the final size: moving them part by part into one growing
  // list would take most of the merging time.
  later_dzialki_.push_back(std::move(later.dzialki_));
  append(adres_refs_, std::move(later.adres_refs_));
  append(budynki_, std::move(later.budynki_));
  audit_.merge(std::move(later.audit_));
  n_archived_ += later.n_archived_;
  if (!building_error_) building_error_ = later.building_error_;
}

std::pair<std::vector<SubjectRef>, bool> Reader::podmiot_osoby(const Text& g, const SubjectMap& osoby,
                                                               const SubjectMap& inst) const {
  if (g) {
    if (const auto* members = malz_.find(*g)) {
      std::vector<SubjectRef> out;
      for (const Text& m : *members) {
        const SubjectRef* s = m ? osoby.find(*m) : nullptr;
        out.push_back(s ? *s : placeholder(kPlaceholderPerson));
      }
      return {std::move(out), true};
    }
    if (const RawGroup* group = grupowy_.find(*g)) {
      std::vector<SubjectRef> out;
      for (const Text& m : group->members)
        if (const SubjectRef* s = m ? osoby.find(*m) : nullptr) out.push_back(*s);
      if (out.empty()) out.push_back(placeholder(group->nazwa.empty() ? kUnknownSubject : group->nazwa));
      return {std::move(out), false};
    }
    if (const SubjectRef* s = osoby.find(*g)) return {{*s}, false};
    if (const SubjectRef* s = inst.find(*g)) return {{*s}, false};
  }
  return {{placeholder(kUnknownSubject)}, false};
}

std::string possession_form(const Text& kod, bool full) {
  const std::string* label = kod ? RODZAJ_WLAD.find(*kod) : nullptr;
  std::string forma = label ? *label : "władanie";
  if (!full && forma == "władanie") forma = "współwładanie";
  return forma;
}

Register Reader::finish(const std::optional<XmlProblem>& damage) {
  if (building_error_) std::rethrow_exception(building_error_);
  if (!later_dzialki_.empty()) {
    std::size_t n = dzialki_.size();
    for (const auto& part : later_dzialki_) n += part.size();
    dzialki_.reserve(n);
    for (auto& part : later_dzialki_) append(dzialki_, std::move(part));
    release(later_dzialki_);
  }

  // Subject addresses, persons first, then institutions; the records are shared from here on.
  auto share_out = [&](OrderedMap<std::string, Subject>& raw) {
    SubjectMap out;
    for (auto& [key, s] : raw) {
      if (s.adres_href) {
        const std::string* a = adres_pod_.find(*s.adres_href);
        s.adres = a ? *a : "";
      }
      out.insert_or_assign(std::move(key), std::make_shared<const Subject>(std::move(s)));
    }
    return out;
  };
  SubjectMap osoby = share_out(osoby_);
  SubjectMap inst = share_out(inst_);
  // Each raw collection is released once read for the last time, so that the model can reuse its memory.
  release(osoby_);
  release(inst_);
  release(adres_pod_);

  long n_ud = 0, n_ud_link = 0, n_ud_inne = 0;
  for (const RawShare& s : shares_) {
    ++n_ud;
    if (s.przedmiot && jr_inne_.count(*s.przedmiot)) {
      ++n_ud_inne;
      continue;
    }
    RegistrationUnit* unit = s.przedmiot ? jrg_.find(*s.przedmiot) : nullptr;
    if (!unit) continue;
    ++n_ud_link;
    auto [holders, marriage] = podmiot_osoby(s.podmiot, osoby, inst);
    // Texts are compared, so 2/2 is full and 1/01 is not; two missing parts count as the same.
    bool full = s.licz == s.mian;
    Share share;
    share.udzial = s.licz && s.mian ? *s.licz + "/" + *s.mian : "1/1";
    share.forma = s.wlasnosc ? (full ? "własność" : "współwłasność") : possession_form(s.kod, full);
    share.prefix = marriage ? "wspólność ustawowa" : "";
    share.osoby = std::move(holders);
    unit->wlasc.push_back(std::move(share));
  }
  release(shares_);
  release(malz_);
  release(grupowy_);
  release(jr_inne_);

  for (std::size_t i = 0; i < dzialki_.size(); ++i) {
    Parcel& p = dzialki_[i];
    const std::string* a = adres_refs_[i] ? adres_.find(*adres_refs_[i]) : nullptr;
    p.adres = a ? *a : "";
    if (RegistrationUnit* unit = p.jrg_g ? jrg_.find(*p.jrg_g) : nullptr) {
      ++unit->n_all;
      unit->pole_all_m2 += p.pole_m2.value_or(0.0);
    }
  }
  release(adres_);
  release(adres_refs_);

  Register out;
  // Both TERYT digits are ASCII, so two bytes are two characters whenever the table knows them.
  for (const Parcel& p : dzialki_) {
    if (!p.je || p.je->size() < 2) continue;
    if (const std::string* woj = WOJ_TERYT.find(p.je->substr(0, 2))) {
      out.meta.woj = *woj;
      break;
    }
  }

  out.meta.audyt = audit_.records();
  if (damage) {
    // The parser's sentence goes on after a dash, without its full stop.
    std::string_view why = damage->message;
    if (why.ends_with('.')) why.remove_suffix(1);
    out.meta.warnings.push_back("Plik GML jest uszkodzony (linia " + std::to_string(damage->line) +
                                "): " + std::string(why) + " — część danych mogła zostać pominięta.");
  }
  if (n_archived_ > 0)
    out.meta.warnings.push_back(
        "Pominięto archiwalne wersje obiektów (z datą koniecWersjaObiekt): " + std::to_string(n_archived_) + ".");
  for (std::string& w : _sanity_check(dzialki_, jrg_, osoby, inst, n_ud, n_ud_link, n_ud_inne))
    out.meta.warnings.push_back(std::move(w));
  for (std::string& w : _audyt_pokrycia(out.meta.audyt)) out.meta.warnings.push_back(std::move(w));

  out.meta.n_podm = static_cast<long>(osoby.size() + inst.size());
  out.meta.jrg = std::move(jrg_);
  out.meta.obreb_name = std::move(obreb_name_);
  out.meta.je_name = std::move(je_name_);
  out.meta.budynki = std::move(budynki_);
  out.dzialki = std::move(dzialki_);
  return out;
}

}  // namespace

namespace {

// One reader per range of the file, absorbed in document order by the reader of the whole.
class RangeReaders final : public RangeSinks {
 public:
  explicit RangeReaders(Reader& whole) : whole_(whole) {}
  std::unique_ptr<ObjectSink> make() override { return std::make_unique<Reader>(); }
  void take(std::unique_ptr<ObjectSink> range) override { whole_.absorb(std::move(static_cast<Reader&>(*range))); }

 private:
  Reader& whole_;
};

}  // namespace

Register parse(const std::filesystem::path& path) {
  {
    Reader whole;
    RangeReaders ranges(whole);
    if (stream_objects_parallel(path, ranges)) return whole.finish(std::nullopt);
  }
  Reader reader;
  auto damage = stream_objects(path, reader);
  return reader.finish(damage);
}

Register parse_memory(std::string_view data) {
  Reader reader;
  auto damage = stream_objects_memory(data, reader);
  return reader.finish(damage);
}

}  // namespace terravid
