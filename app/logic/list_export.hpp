#pragma once
// The texts of the list exports and the question asked before a CSV set replaces files, without Tk.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace terravid::app {

// "Wyeksportowano 3 działek -> lista.xlsx"
std::string xlsx_done_status(const std::filesystem::path& path, std::size_t n);
// "Wyeksportowano 3 działek do:\n/a/lista.xlsx\nOtworzyć plik?"
std::string xlsx_done_question(const std::filesystem::path& path, std::size_t n);
// "Wyeksportowano 3 działek -> 5 plików CSV"
std::string csv_done_status(std::size_t n, std::size_t k);
// "Wyeksportowano 3 działek do 5 plików CSV:\n" + the file names one per line + "\n\nOtworzyć katalog?"
std::string csv_done_question(std::size_t n, const std::vector<std::filesystem::path>& written);

// Those of `paths` that exist (as anything: a folder there fails the export, which then says so).
std::vector<std::filesystem::path> existing_files(const std::vector<std::filesystem::path>& paths);
// The question before a CSV export replaces `existing`, naming their folder and each file.
std::string csv_replace_question(const std::vector<std::filesystem::path>& existing);

}  // namespace terravid::app
