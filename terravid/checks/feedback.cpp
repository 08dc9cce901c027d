/*
 * Builds the Polish text report on unhandled fields from the audit records in the register's
 * metadata, collecting it as separate lines and joining them at the end.
 */
#include "terravid/checks/feedback.hpp"

#include <vector>

namespace terravid {

std::string build_feedback_report(const RegisterMeta& meta, std::string_view app_ver, std::string_view schema,
                                  std::string_view generated_at) {
  auto or_unknown = [](std::string_view v) { return std::string(v.empty() ? "?" : v); };
  std::vector<std::string> lines{
      "=== ZGŁOSZENIE: nieobsłużone pola EGiB ===",
      "Wersja aplikacji: " + or_unknown(app_ver),
      "Wersja schematu:  " + or_unknown(schema),
  };
  // Unlike the two versions above, which fall back to "?", a missing time drops its whole line.
  if (!generated_at.empty()) lines.push_back("Wygenerowano:     " + std::string(generated_at));
  lines.insert(lines.end(), {
                                "",
                                "Ten raport NIE zawiera żadnych danych osobowych ani wartości z pliku GML —",
                                "tylko nazwy pól, typy obiektów i liczniki. Możesz go bezpiecznie wysłać.",
                                "",
                            });
  const auto& audyt = meta.audyt;
  if (audyt.empty()) {
    lines.push_back("Nie wykryto nieobsłużonych pól — wszystkie dane z pliku trafiają do wykazu.");
  } else {
    lines.push_back("Wykryto " + std::to_string(audyt.size()) +
                    " pól(a), których aplikacja nie pokazuje w wykazie/eksporcie:");
    lines.push_back("");
    // Only these three members of a record may be printed: the text above promises the user that
    // no value from the file is included.
    for (const AuditRecord& r : audyt)
      lines.push_back("  • " + r.nazwa + "  (" + r.typ + ")  — wypełnione w " + std::to_string(r.ile) + " obiektach");
    lines.push_back("");
    lines.push_back("Prośba: wskaż, gdzie te pola powinny trafić (kolumna PDF / XLSX), a dodamy obsługę.");
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The separator goes before each line but the first, so three lines get two line feeds.
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace terravid
