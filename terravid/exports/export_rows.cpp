/*
 * Builds the values of the export tables from the chosen parcels and from the unit records that
 * their `jrg_g` keys lead to. Row values are positional: they stand in the order of the column
 * list stored beside them. A parcel without a unit record still gets its rows in the parcel table
 * and the cross join, with the unit cells empty, but none in the owners table. Missing texts
 * become empty strings and missing areas 0.0, so a row keeps its full width. The unit summary
 * groups the parcels first and then makes one row per group.
 */
#include "terravid/exports/export_rows.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <unordered_set>

#include "terravid/base/number_words.hpp"
#include "terravid/base/numbers.hpp"
#include "terravid/base/text.hpp"
#include "terravid/model/values.hpp"

namespace terravid {

namespace {

const std::string kWarn = "⚠";

std::string text_or_empty(const Text& t) { return t ? *t : std::string(); }

// Null has two causes that callers treat alike: the parcel has no link, or the map does not hold
// its key.
const RegistrationUnit* unit_of(const Parcel& d, const RegisterMeta& meta) {
  return d.jrg_g ? meta.jrg.find(*d.jrg_g) : nullptr;
}

std::string warn_mark(const Parcel& d, const ProblemSet& problem) {
  return problem.contains(d) ? kWarn : std::string();
}

// A share and one of its subjects, either of which may be missing.
struct Pair {
  const Share* share = nullptr;
  const Subject* subject = nullptr;
};

// The (share, subject) pairs of a unit: each subject of each share, a share without subjects once, and a
// single empty pair for a unit without shares (or no unit at all).
std::vector<Pair> pairs_of(const RegistrationUnit* info) {
  std::vector<Pair> pairs;
  if (info) {
    for (const Share& s : info->wlasc) {
      // Without this pair a share that names nobody would vanish from the tables. Shares with two
      // and zero subjects give three pairs. The pairs borrow from the unit record and must not
      // outlive it.
      if (s.osoby.empty()) pairs.push_back({&s, nullptr});
      for (const SubjectRef& o : s.osoby) pairs.push_back({&s, o.get()});
    }
  }
  // The result is never empty, so the cross join can loop over it and still give a row for a
  // parcel without owners.
  if (pairs.empty()) pairs.push_back({});
  return pairs;
}

}  // namespace

bool is_num_column(std::string_view title) {
  return std::find(COLS_NUM.begin(), COLS_NUM.end(), title) != COLS_NUM.end();
}

const Value& Row::operator[](std::string_view title) const {
  auto it = std::find(columns.begin(), columns.end(), title);
  if (it == columns.end()) throw std::out_of_range("no column " + std::string(title));
  return values.at(static_cast<std::size_t>(it - columns.begin()));
}

// The view points into this row's own text, so it holds only while the row lives unchanged.
std::string_view Row::parcel_id() const {
  auto it = std::find(columns.begin(), columns.end(), "Identyfikator");
  if (it == columns.end()) return {};
  const auto* id = std::get_if<std::string>(&values.at(static_cast<std::size_t>(it - columns.begin())));
  if (!id || invalid_utf8_at(*id) != std::string::npos) return {};
  return *id;
}

double _ha(Area m2) {
  // Negative zero also compares equal here and comes out as plain 0.0.
  if (!m2 || *m2 == 0.0) return 0.0;
  // Printing with four decimals and reading back gives the double nearest to the correctly rounded value.
  std::string text = format_fixed(*m2 / 10000.0, 4);
  double v = 0.0;
  // from_chars ignores the locale, so the text is read the same everywhere. For 12345.6 m² the
  // text is "1.2346" and so is the number.
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

std::string _obreb_nazwa(const RegisterMeta& meta, const Parcel& d) {
  if (d.je && d.obreb) {
    // The full key is tried first, which keeps equal numbers under different `je` apart. An empty
    // name counts as none and falls through to the bare number.
    const std::string* full = meta.obreb_name.find(*d.je + "." + *d.obreb);
    if (full && !full->empty()) return *full;
  }
  const std::string* bare = meta.obreb_name.find(text_or_empty(d.obreb));
  return bare ? *bare : std::string();
}

// The number in brackets counts shares, not people: three shares give "name (+2)", while further
// subjects of the first share are left out. A missing or nameless first subject shows as
// "(podmiot)".
std::string _wladajacy_skrot(const RegistrationUnit* info) {
  if (!info || info->wlasc.empty()) return {};
  const Share& first = info->wlasc.front();
  std::string name;
  if (!first.osoby.empty() && first.osoby.front()) name = first.osoby.front()->nazwa;
  if (name.empty()) name = "(podmiot)";
  std::size_t more = info->wlasc.size() - 1;
  if (more == 0) return name;
  return name + " (+" + std::to_string(more) + ")";
}

std::vector<Row> _rows_dzialki(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                               const ProblemSet& problem) {
  std::vector<Row> rows;
  rows.reserve(dzialki.size());
  long long lp = 0;
  for (const Parcel& d : dzialki) {
    const RegistrationUnit* info = unit_of(d, meta);
    // Nothing here checks the values against the titles, so a column added or moved in
    // COLS_DZIALKI needs the same change in this list.
    rows.push_back({COLS_DZIALKI,
                    {++lp, text_or_empty(d.nr), text_or_empty(d.arkusz), text_or_empty(d.id), text_or_empty(d.obreb),
                     _obreb_nazwa(meta, d), info ? text_or_empty(info->nr) : std::string(),
                     info ? text_or_empty(info->grupa) : std::string(), d.adres, _ha(d.pole_m2), d.kw, d.dodatkowe,
                     _wladajacy_skrot(info), warn_mark(d, problem)}});
  }
  return rows;
}

std::vector<Row> _rows_uzytki(const std::vector<Parcel>& dzialki) {
  std::vector<Row> rows;
  for (const Parcel& d : dzialki) {
    // A parcel without land uses gives no row here, unlike in the cross join.
    for (const LandUse& u : d.uzytki) {
      rows.push_back(
          {COLS_UZYTKI, {text_or_empty(d.id), text_or_empty(d.nr), u.sym, _ha(u.pole_m2), uzytek_opis(u.base)}});
    }
  }
  return rows;
}

std::vector<Row> _rows_wladajacy(const std::vector<Parcel>& dzialki, const RegisterMeta& meta) {
  std::vector<Row> rows;
  // Parcels without a link have no unit record, hence no owners: only GUIDs need remembering.
  std::unordered_set<std::string> seen;
  for (const Parcel& d : dzialki) {
    // The insert both tests and records the key, so a unit shared by several parcels is listed at
    // the first of them.
    if (!d.jrg_g || !seen.insert(*d.jrg_g).second) continue;
    const RegistrationUnit* info = meta.jrg.find(*d.jrg_g);
    if (!info) continue;
    for (const Pair& p : pairs_of(info)) {
      // Drops the empty pair that pairs_of gives for a unit without shares; otherwise a row with
      // nothing but the unit's number would appear.
      if (!p.share) continue;
      rows.push_back({COLS_WLADAJACY,
                      {text_or_empty(info->nr), p.share->udzial, p.share->forma, p.share->prefix,
                       p.subject ? p.subject->nazwa : std::string(), p.subject ? p.subject->adres : std::string()}});
    }
  }
  return rows;
}

UnitGroups group_by_unit(const std::vector<Parcel>& dzialki) {
  UnitGroups groups;
  for (const Parcel& d : dzialki) {
    // Parcels without a link share the group of the absent key. The list is looked up anew for
    // each parcel, so no pointer is held across an insertion. The groups point into `dzialki`,
    // which must outlive them.
    std::vector<const Parcel*>* list = groups.find(d.jrg_g);
    if (!list) list = &groups.insert_or_assign(d.jrg_g, {});
    list->push_back(&d);
  }
  return groups;
}

Row jrg_row(const Text& key, const std::vector<const Parcel*>& parcels, const RegisterMeta& meta) {
  const RegistrationUnit* info = key ? meta.jrg.find(*key) : nullptr;
  // Areas are summed in m² and rounded once at the end. Three parcels of 0.4 m² give 1.2 m², so
  // 0.0001 ha, where adding rounded hectares would give 0.
  NeumaierSum sum;
  for (const Parcel* p : parcels) sum.add(p->pole_m2.value_or(0.0));
  double suma = sum.value();
  auto count = static_cast<long long>(parcels.size());
  // A unit the map does not hold counts as one made of its chosen parcels alone.
  long long n_all = info ? info->n_all : count;
  double pole_all = info ? info->pole_all_m2 : suma;
  return {COLS_JRG,
          {info ? text_or_empty(info->nr) : std::string(),
           parcels.empty() ? std::string() : text_or_empty(parcels.front()->obreb), count, _ha(suma), m2_slownie(suma),
           n_all, _ha(pole_all)}};
}

std::vector<Row> _rows_jrg(const std::vector<Parcel>& dzialki, const RegisterMeta& meta) {
  std::vector<Row> rows;
  for (const auto& [key, parcels] : group_by_unit(dzialki)) rows.push_back(jrg_row(key, parcels, meta));
  return rows;
}

std::vector<MetaPair> _rows_metadane(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                     const RenderContext& ctx) {
  std::string organ;
  if (ctx.organ_lines) {
    // The first line that is not empty wins; with none the value stays empty.
    for (const std::string& line : *ctx.organ_lines) {
      if (!line.empty()) {
        organ = line;
        break;
      }
    }
  }
  // The absent key counts as one unit too, so the count equals the number of unit-summary rows:
  // keys A, A and none give 2.
  std::unordered_set<Text> keys;
  for (const Parcel& d : dzialki) keys.insert(d.jrg_g);

  // The pairs' names and order, which users' spreadsheets rely on in the metadata file and sheet: a
  // change is a change of the format.
  return {
      {"Organ", organ},
      {"Województwo", ctx.woj.empty() ? meta.woj : ctx.woj},
      {"Powiat", ctx.powiat},
      {"Źródło danych", ctx.zrodlo},
      {"Licencja nr", ctx.licencja},
      {"Data licencji", ctx.licencja_data},
      {"Znak sprawy", ctx.znak},
      {"Tytuł dokumentu", ctx.title_text()},
      {"Liczba działek", static_cast<long long>(dzialki.size())},
      {"Liczba JRG", static_cast<long long>(keys.size())},
  };
}

// Must follow the loops of append_crossjoin_rows and pairs_of, since export_xlsx refuses too large
// a sheet by this count before writing. Two land uses and shares with three and zero subjects give
// 2 × (3 + 1) = 8; a parcel with neither gives 1.
std::size_t crossjoin_row_count(const Parcel& d, const RegisterMeta& meta) {
  std::size_t pairs = 0;
  if (const RegistrationUnit* info = unit_of(d, meta)) {
    for (const Share& s : info->wlasc) pairs += std::max<std::size_t>(1, s.osoby.size());
  }
  return std::max<std::size_t>(1, d.uzytki.size()) * std::max<std::size_t>(1, pairs);
}

void append_crossjoin_rows(const Parcel& d, long long lp, const RegisterMeta& meta, const ProblemSet& problem,
                           std::vector<Row>& out) {
  const RegistrationUnit* info = unit_of(d, meta);
  const std::vector<Pair> pairs = pairs_of(info);
  // Static because the span below only borrows its element. One default land use makes the outer
  // loop run once for a parcel that has none.
  static const LandUse kNoLandUse{};
  std::span<const LandUse> uzytki(d.uzytki);
  if (uzytki.empty()) uzytki = std::span<const LandUse>(&kNoLandUse, 1);

  const std::string nr = text_or_empty(d.nr), arkusz = text_or_empty(d.arkusz), id = text_or_empty(d.id),
                    obreb = text_or_empty(d.obreb), obreb_nazwa = _obreb_nazwa(meta, d),
                    jrg = info ? text_or_empty(info->nr) : std::string(),
                    grupa = info ? text_or_empty(info->grupa) : std::string(), warn = warn_mark(d, problem);
  const double pole = _ha(d.pole_m2);

  // The markers let a spreadsheet count a repeated area once. With two land uses and two pairs,
  // `first_parcel` runs 1, 0, 0, 0 and `first_use` 1, 0, 1, 0.
  long long first_parcel = 1;
  for (const LandUse& u : uzytki) {
    long long first_use = 1;
    const std::string opis = uzytek_opis(u.base);
    const double pole_u = _ha(u.pole_m2);
    for (const Pair& p : pairs) {
      out.push_back({COLS_CROSS,
                     {lp,
                      nr,
                      arkusz,
                      id,
                      obreb,
                      obreb_nazwa,
                      jrg,
                      grupa,
                      d.adres,
                      pole,
                      d.kw,
                      d.dodatkowe,
                      u.sym,
                      pole_u,
                      opis,
                      p.share ? p.share->udzial : std::string(),
                      p.share ? p.share->forma : std::string(),
                      p.share ? p.share->prefix : std::string(),
                      p.subject ? p.subject->nazwa : std::string(),
                      p.subject ? p.subject->adres : std::string(),
                      warn,
                      first_parcel,
                      first_use}});
      first_parcel = 0;
      first_use = 0;
    }
  }
}

std::vector<Row> _rows_crossjoin(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                 const ProblemSet& problem) {
  std::vector<Row> rows;
  long long lp = 0;
  // The position grows per parcel, not per row, so all rows of one parcel carry the same number.
  for (const Parcel& d : dzialki) append_crossjoin_rows(d, ++lp, meta, problem, rows);
  return rows;
}

}  // namespace terravid
