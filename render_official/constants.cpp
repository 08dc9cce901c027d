/*
 * Supplies fixed text for rendered documents and replaces an optional value that has nothing
 * visible in it with one shared, styled placeholder.
 */
#include "render_official/constants.hpp"

#include <glib.h>

#include "terravid/base/text.hpp"

namespace terravid {

const std::string_view EIDAS =
    "Dokument został uwierzytelniony kwalifikowanym podpisem elektronicznym, o którym mowa w art. 3 pkt. 12 "
    "i art. 25 Rozporządzenia Parlamentu Europejskiego i Rady (UE) nr 910/2014 z dnia 23 lipca 2014 r. w "
    "sprawie identyfikacji elektronicznej i usług zaufania w odniesieniu do transakcji elektronicznych na "
    "rynku wewnętrznym oraz uchylającego dyrektywę 1999/93/WE (Dz. Urz. UE L 257 z 28.08.2014, str. 73). "
    "Kwalifikowany podpis elektroniczny ma taki sam skutek prawny jak podpis własnoręczny. Weryfikacji "
    "podpisu można dokonać za pomocą oprogramowania do weryfikacji podpisu.";

const pdf_layout::RichText BRAK_HTML = pdf_layout::colored(pdf_layout::italic(BRAK_DANYCH), BRAK_COLOR);

namespace {

// True when `s` holds a character that is not Unicode white space (an invalid byte counts as one).
bool has_content(std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    // GLib returns -1 for an invalid sequence and -2 for one cut off by the end. Stopping here
    // also keeps g_utf8_next_char, which trusts the lead byte, from stepping past `end`.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return true;
    if (!is_space(c)) return true;
    p = g_utf8_next_char(p);
  }
  return false;
}

}  // namespace

pdf_layout::RichText _lub_brak(std::optional<std::string_view> val) {
  // The value is passed on untrimmed: " a " keeps its blanks, while an absent value, "" and "  "
  // all give the placeholder.
  if (val && has_content(*val)) return pdf_layout::RichText(*val);
  return BRAK_HTML;
}

}  // namespace terravid
