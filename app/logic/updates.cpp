#include "app/logic/updates.hpp"

#include <charconv>

namespace terravid::app {

namespace {

std::string quoted(const std::filesystem::path& p) { return "„" + p.string() + "\""; }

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

std::string update_question(const updater::UpdateInfo& info, std::string_view app_version) {
  std::string text = "Dostępna nowa wersja: " + info.version;
  text += "\nMasz zainstalowaną: ";
  text += app_version;
  if (!info.notes.empty()) text += "\n\nNowości:\n" + info.notes;
  text +=
      "\n\nPobrać i zainstalować teraz?\nProgram pobierze instalator, zamknie się i uruchomi aktualizację.\n"
      "(Nie — otworzę stronę pobierania w przeglądarce.)";
  return text;
}

std::optional<updater::UpdateInfo> silent_offer(const updater::CheckResult& result, std::string_view skip_version) {
  if (result.status != "update" || !result.info) return std::nullopt;
  if (!result.info->version.empty() && result.info->version == skip_version) return std::nullopt;
  return result.info;
}

bool download_cancelled(bool cancel_flag, std::optional<updater::DownloadError::Kind> kind) {
  // A file that arrived whole but differs from the checksum may have been substituted: the user hears of
  // it even when cancel came too late to stop the download.
  return cancel_flag && kind != updater::DownloadError::Kind::checksum;
}

std::string download_failed_question(std::string_view err) {
  return std::string(err) + "\n\nOtworzyć stronę pobierania w przeglądarce?";
}

std::string install_question(std::string_view ver, const std::filesystem::path& path) {
  std::string text = "Pobrano instalator wersji ";
  text += ver;
  text += ".\n";
  text += "Plik zweryfikowany sumą kontrolną z serwera.";
  text +=
      "\n\nProgram zostanie teraz ZAMKNIĘTY i uruchomi się instalator.\nZapisz swoją pracę przed kontynuowaniem."
      "\n\nPlik: ";
  return text + quoted(path);
}

std::string installer_kept_status(const std::filesystem::path& path) { return "Instalator pobrany: " + quoted(path); }

std::string install_failed_text(std::string_view reason, const std::filesystem::path& path) {
  std::string text = "Nie udało się uruchomić instalatora:\n";
  text += reason;
  return text + "\n\nUruchom ręcznie: " + quoted(path);
}

}  // namespace terravid::app
