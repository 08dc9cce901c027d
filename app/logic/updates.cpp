#include "app/logic/updates.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"

namespace terravid::app {

namespace {

// A whole number of the environment variable `name` when it holds one above 0.
std::optional<std::uint64_t> env_number(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  std::uint64_t n = 0;
  const char* end = value + std::char_traits<char>::length(value);
  auto [at, ec] = std::from_chars(value, end, n);
  if (ec != std::errc() || at != end || n == 0) return std::nullopt;
  return n;
}

// The line of `text` from `from` to the line feed at `end` (npos: to the end), without the carriage
// return that makes CR LF one line break.
std::string_view line_at(std::string_view text, std::size_t from, std::size_t end) {
  std::string_view line = text.substr(from, end == std::string_view::npos ? end : end - from);
  if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// One line of a manifest text as the windows show it (updater::cleaned_text), read only as far as its
// first `n` characters and one more can reach, so that quoted_head still sees whether it goes on.
std::string shown_line(std::string_view line, std::size_t n) {
  return updater::cleaned_text(line.substr(0, std::min(line.size(), 4 * (n + 1))));
}

}  // namespace

std::string megabytes(std::uint64_t bytes) {
  // to_chars ignores the locale, so the separator is always a full stop.
  char buf[64];
  const double mb = static_cast<double>(bytes) / 1048576.0;
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, mb, std::chars_format::fixed, 1);
  if (ec != std::errc()) return "?";
  return std::string(buf, end);
}

std::string download_progress_text(std::uint64_t got, std::optional<std::uint64_t> total) {
  if (!total) return megabytes(got) + " MB";
  return megabytes(got) + " MB z " + megabytes(*total) + " MB";
}

double download_percent(std::uint64_t got, std::uint64_t total) {
  if (total == 0) return 0.0;
  return static_cast<double>(got) * 100.0 / static_cast<double>(total);
}

std::string shown_version(std::string_view version) {
  return quoted_head(shown_line(version, SHOWN_VERSION_CHARS), SHOWN_VERSION_CHARS);
}

std::string offer_notes(std::string_view notes) {
  std::string out;
  for (std::size_t line = 1, from = 0;; ++line) {
    const std::size_t end = notes.find('\n', from);
    out += quoted_head(shown_line(line_at(notes, from, end), OFFER_NOTES_LINE_CHARS), OFFER_NOTES_LINE_CHARS);
    if (end == std::string_view::npos) break;
    if (line == OFFER_NOTES_LINES) {
      // More follows: one mark for either cut, as quoted_head gives it.
      if (!out.ends_with("…")) out += "…";
      break;
    }
    out += '\n';
    from = end + 1;
  }
  return out;
}

std::string question_notes(std::string_view notes) {
  // The lines that fit, each read no further than the question can show, then the cut by characters;
  // quoted_head marks either cut.
  std::string shown;
  bool more = false;
  for (std::size_t line = 0, from = 0;; ++line) {
    if (line == QUESTION_NOTES_LINES) {
      more = true;
      break;
    }
    const std::size_t end = notes.find('\n', from);
    if (line > 0) shown += '\n';
    shown += shown_line(line_at(notes, from, end), QUESTION_NOTES_CHARS);
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  std::string out = quoted_head(shown, QUESTION_NOTES_CHARS);
  if (more && !out.ends_with("…")) out += "…";
  return out;
}

std::string update_question(const updater::UpdateInfo& info, std::string_view app_version) {
  std::string text = "Dostępna nowa wersja: " + shown_version(info.version);
  text += "\nMasz zainstalowaną: ";
  text += app_version;
  if (!info.notes.empty()) text += "\n\nNowości:\n" + question_notes(info.notes);
  text +=
      "\n\nPobrać instalator teraz?\nProgram pobierze instalator, sprawdzi jego sumę kontrolną i wskaże plik do "
      "uruchomienia.\n(Nie — otworzę stronę pobierania w przeglądarce.)";
  return text;
}

std::optional<updater::UpdateInfo> silent_offer(const updater::CheckResult& result, std::string_view skip_version) {
  if (result.status != "update" || !result.info) return std::nullopt;
  if (!result.info->version.empty() && result.info->version == skip_version) return std::nullopt;
  return result.info;
}

DownloadLimits download_limits() {
  DownloadLimits limits;
  const char* driver = std::getenv("TERRAVID_TEST_DRIVER");
  if (!driver || !*driver) return limits;
  if (auto seconds = env_number("TERRAVID_TEST_DOWNLOAD_TIMEOUT"))
    limits.timeout = std::chrono::seconds(static_cast<std::chrono::seconds::rep>(*seconds));
  if (auto bytes = env_number("TERRAVID_TEST_DOWNLOAD_MAX_BYTES")) limits.max_bytes = *bytes;
  return limits;
}

std::string download_failed_question(std::string_view err) {
  return std::string(err) + "\n\nOtworzyć stronę pobierania w przeglądarce?";
}

std::string installer_ready_text(std::string_view ver, const std::filesystem::path& path) {
  std::string text = "Pobrano instalator wersji ";
  text += ver;
  text += ".\n";
  text += "Plik zweryfikowany sumą kontrolną z serwera.";
  text += "\n\nProgram nie uruchamia instalatora (to program dla systemu Windows) — uruchom go sam.\n\nPlik: ";
  return text + quoted(path.string());
}

std::string installer_kept_status(const std::filesystem::path& path) {
  return "Instalator pobrany: " + quoted(path.string());
}

}  // namespace terravid::app
