/*
 * Turns a flat list of parcels into the nested records that the layout prints, in two passes. The
 * first files a pointer to each parcel under its section and, inside it, under its unit; the
 * second walks that nested map and builds one group per section, one entry per unit and one row
 * per parcel. The pointers refer to the caller's `dzialki`, so that vector must stay unchanged
 * until the groups are returned. Names and unit data come from `meta` by key, and a key it lacks
 * gives a dash or an empty text instead of an error.
 */
#include "terravid/extract/extract.hpp"

#include <map>
#include <string_view>
#include <utility>

#include "terravid/base/number_words.hpp"
#include "terravid/base/numbers.hpp"
#include "terravid/base/ordered_map.hpp"
#include "terravid/model/values.hpp"

namespace terravid {

namespace {

const std::string kDash = "—";

// Gives back a reference to one of its arguments, so a temporary `fallback` must not outlive the
// expression it is passed in.
const std::string& text_or(const Text& t, const std::string& fallback) { return t && !t->empty() ? *t : fallback; }

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// True when `s` is one optional ASCII letter followed by one or more ASCII digits.
bool is_short_number(std::string_view s) {
  // "G850" is tested as "850". A lone "G" leaves nothing and is refused, and "GA1" fails because
  // only one letter is dropped.
  if (!s.empty() && is_ascii_letter(s.front())) s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

// The unit number as the extract prints it: the last "."-segment when it is a plain number such as
// G850 or 850, else the whole number.
std::string short_nr(const std::string& full_nr) {
  std::size_t dot = full_nr.rfind('.');
  std::string_view seg =
      dot == std::string::npos ? std::string_view(full_nr) : std::string_view(full_nr).substr(dot + 1);
  // "0001.G850" gives "G850", while "0001.85/2" and a number ending in "." stay whole.
  return is_short_number(seg) ? std::string(seg) : full_nr;
}

std::string obreb_nazwa(const RegisterMeta& meta, const std::string& je, const std::string& obreb) {
  // The same precinct number can occur in several areas, so the key with the area goes first; an
  // empty name there counts as missing.
  const std::string* full = meta.obreb_name.find(je + "." + obreb);
  if (full && !full->empty()) return *full;
  const std::string* bare = meta.obreb_name.find(obreb);
  return bare ? *bare : std::string();
}

ExtractRow make_row(const Parcel& p, const ProblemSet& problem) {
  ExtractRow row;
  row.nr = text_or(p.nr, text_or(p.id, kDash));
  row.id = p.id.value_or("");
  row.arkusz = p.arkusz;
  row.adres = p.adres;
  row.pole = ha(p.pole_m2);
  row.pole_m2 = p.pole_m2;
  row.kw = p.kw;
  row.flag = problem.contains(p);
  for (const LandUse& u : p.uzytki) row.uzytki.push_back({u.sym, ha(u.pole_m2), uzytek_opis(u.base)});
  // A parcel without land uses still gets one line, which carries the area of the whole parcel.
  if (p.uzytki.empty()) row.uzytki.push_back({kDash, ha(p.pole_m2), uzytek_opis(std::string_view())});
  return row;
}

JrgEntry make_entry(const Text& unit_key, const std::vector<const Parcel*>& parcels, const RegisterMeta& meta,
                    const ProblemSet& problem) {
  // Null both for parcels without a unit key and for a key that `meta` lacks; the entry then shows
  // a dash and no holders.
  const RegistrationUnit* info = unit_key ? meta.jrg.find(*unit_key) : nullptr;

  // Compensated summation keeps rounding errors from piling up over many parcels; a missing area
  // counts as 0.
  NeumaierSum sum;
  for (const Parcel* p : parcels) sum.add(p->pole_m2.value_or(0.0));

  JrgEntry entry;
  entry.nr = short_nr(info ? text_or(info->nr, kDash) : kDash);
  if (info) entry.wlasc = info->wlasc;
  entry.suma = sum.value();
  entry.slownie = m2_slownie(entry.suma);

  long count = static_cast<long>(parcels.size());
  long n_all = info ? info->n_all : count;
  // Whole-unit totals are filled in only when the unit has parcels outside the selection: 3 chosen
  // of 5 sets them, 5 of 5 does not.
  if (n_all > count) {
    double pole_all_m2 = info ? info->pole_all_m2 : entry.suma;
    entry.n_all = n_all;
    entry.pole_all = ha(pole_all_m2);
    entry.pole_all_slownie = m2_slownie(pole_all_m2);
  }

  entry.dzialki.reserve(parcels.size());
  for (const Parcel* p : parcels) entry.dzialki.push_back(make_row(*p, problem));
  return entry;
}

}  // namespace

std::vector<JrgGroup> assemble_official(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                        const RenderContext& ctx, const ProblemSet& problem) {
  // Sections are keyed by (precinct, registration area): a county export holds precinct 0001 of several
  // areas, and each needs its own header. The map's order is the print order.
  using Units = OrderedMap<Text, std::vector<const Parcel*>>;
  std::map<std::pair<std::string, std::string>, Units> by_obreb;
  for (const Parcel& p : dzialki) {
    // A missing and an empty value both become the dash, so such parcels share a section, which
    // sorts after those with digits.
    Units& units = by_obreb[{text_or(p.obreb, kDash), text_or(p.je, kDash)}];
    std::vector<const Parcel*>* list = units.find(p.jrg_g);
    if (!list) list = &units.insert_or_assign(p.jrg_g, {});
    list->push_back(&p);
  }

  std::vector<JrgGroup> groups;
  groups.reserve(by_obreb.size());
  for (const auto& [key, units] : by_obreb) {
    JrgGroup g;
    g.woj = ctx.woj;
    g.powiat = ctx.powiat;
    g.obreb = key.first;
    g.je = key.second;
    const std::string* je_nazwa = meta.je_name.find(g.je);
    g.je_nazwa = je_nazwa ? *je_nazwa : std::string();
    g.obreb_nazwa = obreb_nazwa(meta, g.je, g.obreb);
    g.jrg.reserve(units.size());
    for (const auto& [unit_key, parcels] : units) g.jrg.push_back(make_entry(unit_key, parcels, meta, problem));
    groups.push_back(std::move(g));
  }
  return groups;
}

}  // namespace terravid
