#pragma once
// The records of the PDF extract: the render context of a run and the precinct sections that the
// assembly builds for the layout. Plain structs; the layout only reads them.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render_official/constants.hpp"
#include "terravid/model.hpp"
#include "terravid/text.hpp"

namespace terravid {

inline constexpr std::string_view DEFAULT_TYTUL = "WYKAZ Z REJESTRU GRUNTÓW";
inline constexpr std::string_view DEFAULT_ZRODLO = "[organ udostępniający dane — PODGiK / Starosta]";

// The header and options of one extract or export run. Every key may be left out: an empty text means
// "not given". Only `organ_lines` and `stopka` tell an absent key from an empty value.
struct RenderContext {
  std::optional<std::vector<std::string>> organ_lines;  // authority line, then its address lines
  std::string woj;
  std::string powiat;
  std::string znak;  // case mark
  std::string data;  // date of the extract, as given
  std::string sporzadzil;
  std::string stanowisko;
  bool eidas = false;
  std::string licencja;       // data-licence number
  std::string licencja_data;  // its date; printed only with the number
  std::string zrodlo;         // the authority that released the data, in the accusative
  std::string tytul;
  std::optional<std::string> stopka;  // absent: ROBOCZY; empty: no footer text

  // The authority line followed by the pieces of `adres` cut at "|" and line feeds, blank pieces
  // dropped and the others kept untrimmed. The authority line stays even when empty. (Uses the core's
  // strip: only its callers need the core linked.)
  static std::vector<std::string> organ_lines_from(std::string_view organ, std::string_view adres) {
    std::vector<std::string> lines{std::string(organ)};
    std::size_t start = 0;
    for (std::size_t i = 0; i <= adres.size(); ++i) {
      if (i < adres.size() && adres[i] != '|' && adres[i] != '\n') continue;
      std::string_view piece = adres.substr(start, i - start);
      if (!strip(piece).empty()) lines.emplace_back(piece);
      start = i + 1;
    }
    return lines;
  }

  // The authority lines to print: `organ_lines`, or the single line "—" when the key is absent.
  std::vector<std::string> authority_lines() const {
    return organ_lines ? *organ_lines : std::vector<std::string>{"—"};
  }

  // The title of every section.
  std::string title_text() const { return tytul.empty() ? std::string(DEFAULT_TYTUL) : tytul; }

  // The authority that released the data, for the provenance sentence.
  std::string source_text() const { return zrodlo.empty() ? std::string(DEFAULT_ZRODLO) : zrodlo; }

  // The footer text of every page; empty when no footer is to be printed.
  std::string footer_text() const { return stopka ? *stopka : std::string(ROBOCZY); }

  // The date of the extract: `data`, or `now` in local time as day-month-year hours:minutes:seconds.
  std::string date_text(std::time_t now = std::time(nullptr)) const {
    if (!data.empty()) return data;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char buf[32];
    std::size_t n = std::strftime(buf, sizeof buf, "%d-%m-%Y %H:%M:%S", &local);
    return std::string(buf, n);
  }
};

// One land use of a parcel row.
struct ExtractLandUse {
  std::string sym;   // symbol with soil class, or "—" for a parcel without land uses
  std::string pow;   // hectares with four decimals, or "—"
  std::string opis;  // description of the base land use, empty when it has none
  bool operator==(const ExtractLandUse&) const = default;
};

// One parcel row of a registration unit.
struct ExtractRow {
  std::string nr;  // parcel number, else its identifier, else "—"
  std::string id;  // identifier, empty when the parcel has none
  Text arkusz;     // map sheet; the row prints its last piece after "_"
  std::string adres;
  std::string pole;  // hectares with four decimals, or "—"
  Area pole_m2;      // the unit total counts a missing area as 0
  std::string kw;
  bool flag = false;  // the parcel has an issue: "⚠" follows the number
  std::vector<ExtractLandUse> uzytki;  // never empty
};

// One registration unit of a precinct section.
struct JrgEntry {
  std::string nr;            // unit number as printed, "—" when the register has none
  std::vector<Share> wlasc;  // the unit's shares in register order; the subjects are shared
  // The area of this entry's rows in square metres, a compensated sum with a missing area counting 0.
  // The printed total and `slownie` both come from it, so figure and words always agree.
  double suma = 0.0;
  std::string slownie;  // `suma` in words
  std::vector<ExtractRow> dzialki;
  // Set together, only when the extract holds part of the unit: the count, hectares and words of the
  // whole unit.
  std::optional<long> n_all;
  std::optional<std::string> pole_all;
  std::optional<std::string> pole_all_slownie;
};

// One precinct section of the extract.
struct JrgGroup {
  std::string woj;
  std::string powiat;
  std::string je;        // registration area, "—" when the parcels name none
  std::string je_nazwa;  // empty when the register names none
  std::string obreb;     // precinct, "—" for parcels without one
  std::string obreb_nazwa;
  std::vector<JrgEntry> jrg;
};

}  // namespace terravid
