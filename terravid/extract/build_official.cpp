#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "pdf_layout/flowables.hpp"
#include "render_official/render_official.hpp"
#include "terravid/base/error.hpp"
#include "terravid/base/numbers.hpp"
#include "terravid/base/text.hpp"
#include "terravid/extract/extract.hpp"

namespace terravid {

namespace {

// A value as a message names it: its first 40 characters, valid UTF-8.
std::string shown(std::string_view s) { return quoted_head(s, 40); }

// Throws when `value` is longer than one cell of the extract holds; `owner()` names whose field it is.
template <class Owner>
void check_cell(std::string_view value, std::string_view field, const Owner& owner) {
  if (value.size() <= pdf_layout::MAX_PARAGRAPH_CHARS) return;  // bytes bound the characters
  const std::size_t n = cp_len(value);
  if (n <= pdf_layout::MAX_PARAGRAPH_CHARS) return;
  throw Error("Tekst pola " + quoted(field) + " " + owner() + " ma " + std::to_string(n) +
              " znaków, a komórka wyciągu PDF mieści najwyżej " + group_thousands(pdf_layout::MAX_PARAGRAPH_CHARS) +
              ".");
}

template <class Owner>
void check_given(const Text& value, std::string_view field, const Owner& owner) {
  if (value) check_cell(*value, field, owner);
}

// Every value of the chosen parcels, their units and precincts that the extract prints in a cell,
// checked before anything is assembled or laid out.
void check_cells(const std::vector<Parcel>& dzialki, const RegisterMeta& meta) {
  std::unordered_set<std::string> units;
  for (const Parcel& p : dzialki) {
    const std::string_view name = p.id ? *p.id : p.nr ? *p.nr : std::string_view("—");
    const auto parcel = [&] { return "działki " + quoted(shown(name)); };
    check_given(p.nr, "Nr działki", parcel);
    check_given(p.id, "Identyfikator", parcel);
    check_given(p.arkusz, "Arkusz", parcel);
    check_cell(p.adres, "Adres", parcel);
    check_cell(p.kw, "KW / dokument", parcel);
    for (const LandUse& u : p.uzytki) check_cell(u.sym, "Użytek", parcel);

    const auto precinct = [&] { return "obrębu " + quoted(shown(p.obreb.value_or("—"))); };
    check_given(p.obreb, "Obręb", precinct);
    check_given(p.je, "Jednostka ewidencyjna", precinct);
    if (p.je && p.obreb) {
      if (const std::string* n = meta.obreb_name.find(*p.je + "." + *p.obreb)) check_cell(*n, "Nazwa obrębu", precinct);
    }
    if (p.obreb) {
      if (const std::string* n = meta.obreb_name.find(*p.obreb)) check_cell(*n, "Nazwa obrębu", precinct);
    }
    if (p.je) {
      if (const std::string* n = meta.je_name.find(*p.je)) check_cell(*n, "Nazwa jednostki ewidencyjnej", precinct);
    }

    if (!p.jrg_g || !units.insert(*p.jrg_g).second) continue;
    const RegistrationUnit* u = meta.jrg.find(*p.jrg_g);
    if (!u) continue;
    const auto unit = [&] {
      return "jednostki rejestrowej " + quoted(shown(u->nr.value_or("—"))) + " (działka " + quoted(shown(name)) + ")";
    };
    check_given(u->nr, "JRG", unit);
    for (const Share& s : u->wlasc) {
      check_cell(s.udzial, "Udział", unit);
      check_cell(s.forma, "Forma władania", unit);
      check_cell(s.prefix, "Wspólność", unit);
      for (const SubjectRef& o : s.osoby) {
        check_cell(o->nazwa, "Podmiot", unit);
        check_cell(o->adres, "Adres podmiotu", unit);
      }
    }
  }
}

}  // namespace

void build_official(const std::vector<Parcel>& dzialki, const RegisterMeta& meta, const std::filesystem::path& out,
                    const RenderContext& ctx, const ProblemSet& problem, std::unique_ptr<AtomicOutput>* hold) {
  // Every value is known to fit its cell and the records are complete (all words made) before the
  // layout runs, so a refused value or area writes no file.
  check_cells(dzialki, meta);
  render_official(assemble_official(dzialki, meta, ctx, problem), ctx, out, hold);
}

}  // namespace terravid
