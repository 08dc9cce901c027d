#pragma once
// The header and options of one extract or export run, shared by the extract, its layout and the exports.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terravid/base/text.hpp"

namespace terravid {

inline constexpr std::string_view DEFAULT_TYTUL = "WYKAZ Z REJESTRU GRUNTÓW";
inline constexpr std::string_view DEFAULT_ZRODLO = "[organ udostępniający dane — PODGiK / Starosta]";
// Footer text when the context has no `stopka`.
inline constexpr std::string_view ROBOCZY = "Dane EGiB na licencji (nr licencji w nagłówku).";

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
  // dropped and the others kept untrimmed. The authority line stays even when empty.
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

}  // namespace terravid
