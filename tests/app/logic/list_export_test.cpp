// The texts of the list exports and the question before a CSV set replaces files.
#include "app/logic/list_export.hpp"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "terravid/exports/export_csv.hpp"

namespace terravid::app {
namespace {

namespace fs = std::filesystem;

TEST(ListExportTexts, StatusAndQuestionsCountTheParcelsAndNameTheFiles) {
  EXPECT_EQ(xlsx_done_status("/home/a/lista_dzialek.xlsx", 1), "Wyeksportowano 1 działek -> lista_dzialek.xlsx");
  EXPECT_EQ(xlsx_done_question("/home/a/lista_dzialek.xlsx", 3),
            "Wyeksportowano 3 działek do:\n/home/a/lista_dzialek.xlsx\nOtworzyć plik?");
  EXPECT_EQ(csv_done_status(3, 5), "Wyeksportowano 3 działek -> 5 plików CSV");
  EXPECT_EQ(csv_done_question(3, csv_paths("/home/a/wykaz.csv")),
            "Wyeksportowano 3 działek do 5 plików CSV:\nwykaz_dzialki.csv\nwykaz_uzytki.csv\nwykaz_wladajacy.csv\n"
            "wykaz_jrg.csv\nwykaz_metadane.csv\n\nOtworzyć katalog?");
}

TEST(ListExportTexts, ReplaceQuestionNamesOnlyTheFilesThatExist) {
  const fs::path dir = fs::path(testing::TempDir()) / ("csv-exists-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::vector<fs::path> paths = csv_paths(dir / "wykaz.csv");
  EXPECT_TRUE(existing_files(paths).empty());

  std::ofstream(paths[1]) << "x";
  std::ofstream(paths[4]) << "x";
  // A dangling link is a name the export would replace too.
  fs::create_symlink(dir / "nowhere", paths[2]);
  // The chosen name itself is never written, so it is not asked about.
  std::ofstream(dir / "wykaz.csv") << "x";
  const std::vector<fs::path> existing = existing_files(paths);
  EXPECT_EQ(existing, (std::vector<fs::path>{paths[1], paths[2], paths[4]}));
  EXPECT_EQ(csv_replace_question(existing),
            "Eksport zastąpi istniejące pliki w katalogu „" + dir.string() +
                "\":\nwykaz_uzytki.csv\nwykaz_wladajacy.csv\nwykaz_metadane.csv\n\nZastąpić?");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace terravid::app
