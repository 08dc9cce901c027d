/*
 * Turns the finished register maps and the share counters into Polish warning texts. The checks
 * run from shares to units, subjects, addresses and parcel links; each adds at most one text, and
 * none changes its input or stops the next. The share checks form one chain, so a single message
 * explains why the possession table is empty or short.
 */
#include "terravid/register/sanity.hpp"

namespace terravid {

namespace {

// The first five numbers joined with ", ", and ", …" when there are more.
std::string first_five(const std::vector<Text>& numbers) {
  // A missing number still takes its place, shown as a dash, so the listed items agree with the
  // count printed beside them.
  std::string out;
  for (std::size_t i = 0; i < numbers.size() && i < 5; ++i) {
    if (i > 0) out += ", ";
    out += numbers[i] ? *numbers[i] : "—";
  }
  if (numbers.size() > 5) out += ", …";
  return out;
}

// Counts a subject only when the file gave a non-empty address reference and no address came of
// it; a subject with no reference is not a warning.
long unresolved_addresses(const SubjectMap& subjects) {
  long k = 0;
  for (const auto& [key, s] : subjects)
    if (s->adres_href && !s->adres_href->empty() && s->adres.empty()) ++k;
  return k;
}

}  // namespace

std::vector<std::string> _sanity_check(const std::vector<Parcel>& dzialki, const UnitMap& jrg, const SubjectMap& osoby,
                                       const SubjectMap& inst, long n_ud, long n_ud_link, long n_ud_inne) {
  std::vector<std::string> out;
  // Building and premises shares are taken off before links are judged: with n_ud 10, n_ud_inne 4
  // and n_ud_link 5, the last branch reports 1 of 6.
  const long n_ud_grunt = n_ud - n_ud_inne;
  if (n_ud == 0) {
    out.push_back(
        "Plik nie zawiera danych podmiotowych (brak udziałów we własności/władaniu) — tabela władających będzie "
        "pusta. Sprawdź, czy eksport z PODGiK objął dane podmiotów.");
  } else if (n_ud_grunt == 0) {
    out.push_back("Wszystkie " + std::to_string(n_ud) +
                  " udziałów w pliku dotyczy budynków lub lokali — żaden nie dotyczy gruntów. Tabela władających "
                  "będzie pusta. Sprawdź, czy eksport z PODGiK objął jednostki rejestrowe gruntów.");
  } else if (n_ud_link == 0) {
    out.push_back("KRYTYCZNE: żaden z " + std::to_string(n_ud_grunt) +
                  " udziałów gruntowych w pliku nie został powiązany z jednostką rejestrową — tabela władających "
                  "będzie PUSTA mimo obecności danych. Prawdopodobnie nieobsługiwany wariant schematu EGiB.");
  } else if (n_ud_link < n_ud_grunt) {
    out.push_back(std::to_string(n_ud_grunt - n_ud_link) + " z " + std::to_string(n_ud_grunt) +
                  " udziałów gruntowych nie zostało powiązanych z jednostką rejestrową — część władających może "
                  "nie pojawić się w wykazie.");
  }

  // Without shares no unit can have holders, and the first message has already said so.
  if (n_ud != 0) {
    std::vector<Text> bare;
    for (const auto& [key, unit] : jrg)
      if (unit.wlasc.empty()) bare.push_back(unit.nr);
    if (!bare.empty())
      out.push_back(std::to_string(bare.size()) + " z " + std::to_string(jrg.size()) +
                    " jednostek rejestrowych nie ma władających (" + first_five(bare) + ")");
  }

  // Counts appearances, not persons: a subject named in three shares adds three.
  long unknown = 0;
  for (const auto& [key, unit] : jrg)
    for (const Share& share : unit.wlasc)
      for (const SubjectRef& s : share.osoby)
        if (s->nazwa.find("nieznany") != std::string::npos) ++unknown;
  if (unknown != 0)
    out.push_back(std::to_string(unknown) +
                  " władających nie udało się zidentyfikować (nieznany typ podmiotu) — w wykazie pojawi się "
                  "„(podmiot nieznany)”.");

  if (long k = unresolved_addresses(osoby) + unresolved_addresses(inst); k != 0)
    out.push_back(std::to_string(k) +
                  " podmiotów ma w pliku referencję adresową, której nie udało się rozwiązać (nieznany typ obiektu "
                  "adresowego?) — adresy będą puste.");

  // A key that is absent from jrg counts the same as no key; the null test must come first because
  // the key is dereferenced.
  std::vector<Text> unlinked;
  for (const Parcel& p : dzialki)
    if (!p.jrg_g || !jrg.contains(*p.jrg_g)) unlinked.push_back(p.nr);
  if (!unlinked.empty())
    out.push_back(std::to_string(unlinked.size()) + " działek nie ma ważnej referencji do jednostki rejestrowej (" +
                  first_five(unlinked) + ").");
  return out;
}

}  // namespace terravid
