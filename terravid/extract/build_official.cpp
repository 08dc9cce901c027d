#include <glib.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "pdf_layout/flowables.hpp"
#include "render_official/render_official.hpp"
#include "terravid/base/error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/extract/extract.hpp"

namespace terravid {

namespace {

// `n` with its digits in groups of three: 2 000 000.
std::string grouped(std::size_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

// A value as a message names it: its first 40 characters, valid UTF-8.
std::string shown(std::string_view s) {
  constexpr std::size_t kShown = 40;
  // 41 characters take at most this many bytes: a longer value is cut in any case.
  const std::size_t head = std::min<std::size_t>(s.size(), 4 * (kShown + 1));
  gchar* valid = g_utf8_make_valid(s.data(), static_cast<gssize>(head));
  std::string out(valid);
  g_free(valid);
  if (g_utf8_strlen(out.c_str(), -1) > static_cast<glong>(kShown)) {
    out.resize(static_cast<std::size_t>(g_utf8_offset_to_pointer(out.c_str(), kShown) - out.c_str()));
    out += "…";
  }
  return out;
}

// Refuses a value longer than one cell of the extract holds; `owner` names whose field it is.
void check_cell(std::string_view value, std::string_view field, const std::string& owner) {
  if (value.size() <= pdf_layout::kMaxParagraphChars) return;  // bytes bound the characters
  const std::size_t n = cp_len(value);
  if (n <= pdf_layout::kMaxParagraphChars) return;
  throw Error("Tekst pola „" + std::string(field) + "” " + owner + " ma " + std::to_string(n) +
              " znaków, a komórka wyciągu PDF mieści najwyżej " + grouped(pdf_layout::kMaxParagraphChars) + ".");
}

// Every value of `groups` that the layout puts into a cell of its own, checked before anything is laid out.
void check_cells(const std::vector<JrgGroup>& groups) {
  for (const JrgGroup& g : groups) {
    const std::string precinct = "obrębu „" + shown(g.obreb) + "”";
    check_cell(g.obreb, "Obręb", precinct);
    check_cell(g.obreb_nazwa, "Nazwa obrębu", precinct);
    check_cell(g.je, "Jednostka ewidencyjna", precinct);
    check_cell(g.je_nazwa, "Nazwa jednostki ewidencyjnej", precinct);
    for (const JrgEntry& e : g.jrg) {
      std::string unit = "jednostki rejestrowej „" + shown(e.nr) + "”";
      if (!e.dzialki.empty()) {
        const ExtractRow& first = e.dzialki.front();
        unit += " (działka „" + shown(first.id.empty() ? first.nr : first.id) + "”)";
      }
      check_cell(e.nr, "JRG", unit);
      for (const Share& s : e.wlasc) {
        check_cell(s.udzial, "Udział", unit);
        check_cell(s.forma, "Forma władania", unit);
        check_cell(s.prefix, "Wspólność", unit);
        for (const SubjectRef& o : s.osoby) {
          check_cell(o->nazwa, "Podmiot", unit);
          check_cell(o->adres, "Adres podmiotu", unit);
        }
      }
      for (const ExtractRow& r : e.dzialki) {
        const std::string parcel = "działki „" + shown(r.id.empty() ? r.nr : r.id) + "”";
        check_cell(r.nr, "Nr działki", parcel);
        check_cell(r.id, "Identyfikator", parcel);
        if (r.arkusz) check_cell(*r.arkusz, "Arkusz", parcel);
        check_cell(r.adres, "Adres", parcel);
        check_cell(r.kw, "KW / dokument", parcel);
        for (const ExtractLandUse& u : r.uzytki) check_cell(u.sym, "Użytek", parcel);
      }
    }
  }
}

}  // namespace

void build_official(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                    const std::filesystem::path& out, const RenderContext& ctx, const ProblemSet& problem) {
  // The records are complete (all words made) and every value is known to fit its cell before the
  // layout runs, so a refused area or value writes no file.
  const std::vector<JrgGroup> groups = assemble_official(dzialki, meta, ctx, problem);
  check_cells(groups);
  render_official(groups, ctx, out);
}

}  // namespace terravid
