/*
 * Builds the Polish messages of the XLSX and CSV exports and finds the files an export would
 * replace. existing_files narrows the given paths to those present, and csv_replace_question turns
 * such a list into the question to ask before writing.
 */
#include "app/logic/list_export.hpp"

#include <system_error>

#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"

namespace terravid::app {

namespace fs = std::filesystem;

std::string xlsx_done_status(const fs::path& path, std::size_t n) {
  return "Wyeksportowano " + std::to_string(n) + " działek -> " + path.filename().string();
}

std::string xlsx_done_question(const fs::path& path, std::size_t n) {
  return "Wyeksportowano " + std::to_string(n) + " działek do:\n" + path.string() + "\nOtworzyć plik?";
}

std::string csv_done_status(std::size_t n, std::size_t k) {
  return "Wyeksportowano " + std::to_string(n) + " działek -> " + std::to_string(k) + " plików CSV";
}

std::string csv_done_question(std::size_t n, const std::vector<fs::path>& written) {
  std::string names;
  for (const fs::path& p : written) {
    if (!names.empty()) names += "\n";
    names += p.filename().string();
  }
  return "Wyeksportowano " + std::to_string(n) + " działek do " + std::to_string(written.size()) + " plików CSV:\n" +
         names + "\n\nOtworzyć katalog?";
}

std::vector<fs::path> existing_files(const std::vector<fs::path>& paths) {
  std::vector<fs::path> out;
  for (const fs::path& p : paths) {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing. The error code keeps a path that cannot be examined from throwing.
    if (fs::exists(fs::symlink_status(p, ec))) out.push_back(p);
  }
  return out;
}

std::string csv_replace_question(const std::vector<fs::path>& existing) {
  std::string text = "Eksport zastąpi istniejące pliki";
  // The folder is taken from the first path alone, so all paths must lie in one folder.
  if (!existing.empty()) text += " w katalogu " + quoted(existing.front().parent_path().string());
  text += ":\n";
  for (const fs::path& p : existing) text += p.filename().string() + "\n";
  return text + "\nZastąpić?";
}

}  // namespace terravid::app
