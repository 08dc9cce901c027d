#pragma once
// Texts of loading a register file and of the feedback report, without Tk.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace terravid::app {

// "name  •  działek: n  •  JRG: m"; a long name is cut.
std::string file_label_text(std::string_view file_name, std::size_t parcels, std::size_t units);

// "Wczytano n działek (k z ostrzeżeniem).".
std::string load_status_text(std::size_t parcels, std::size_t flagged);

// The warning bar: each warning on a line of its own after "⚠  "; long warnings, and a bar of very many,
// are cut.
std::string warning_bar_text(const std::vector<std::string>& warnings);

// The longest trace the error box shows, in characters.
inline constexpr std::size_t MAX_TRACE_CHARS = 800;

// The error box of a failed load: "Nie udało się wczytać GML:\n", the message, a blank line and the
// first MAX_TRACE_CHARS characters of the trace.
std::string load_error_text(std::string_view message, std::string_view trace);

}  // namespace terravid::app
