/*
 * Builds the Polish texts that report a loaded register file or a failed load, with length limits
 * on the file name, the warnings and the trace.
 */
#include "app/logic/gml_texts.hpp"

#include "app/logic/texts.hpp"
#include "terravid/base/text.hpp"

namespace terravid::app {

std::string file_label_text(std::string_view file_name, std::size_t parcels, std::size_t units) {
  return quoted_head(file_name, FILE_LABEL_CHARS, 1) + "  •  działek: " + std::to_string(parcels) +
         "  •  JRG: " + std::to_string(units);
}

std::string load_status_text(std::size_t parcels, std::size_t flagged) {
  return "Wczytano " + std::to_string(parcels) + " działek (" + std::to_string(flagged) + " z ostrzeżeniem).";
}

std::string warning_bar_text(const std::vector<std::string>& warnings) {
  std::string out;
  for (const std::string& w : warnings) {
    if (!out.empty()) out += '\n';
    out += "⚠  ";
    out += quoted_head(w, WARNING_CHARS, WARNING_LINES);
  }
  // Limits the whole bar after each warning has had its own limit: the first cut stops one long
  // warning from crowding out the others, this one holds when there are many.
  return quoted_head(out, WARNING_BAR_CHARS, WARNING_BAR_LINES);
}

std::string load_error_text(std::string_view message, std::string_view trace) {
  return "Nie udało się wczytać GML:\n" + std::string(message) + "\n\n" + first_code_points(trace, MAX_TRACE_CHARS);
}

}  // namespace terravid::app
