// Both command-line programs with paths that carry control characters or broken UTF-8: their messages
// show such bytes as escapes, so that each message stays on its line and nothing of a path reaches the
// terminal as a command; Polish letters show as they are.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/processes.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

const std::string kSample = (fs::path(TERRAVID_TEST_DATA) / "sample" / "przyklad.gml").string();
const std::string kSummary = "Działek: 3 | JRG: 2 | ostrzeżeń: 0\n";

TEST(OutsideText, BothProgramsShowAPathsControlsAndBrokenBytesEscaped) {
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    std::string out, err;
  };
  const Case cases[] = {
      {"missing file",
       TERRAVID_BIN,
       {"nie\x1b[31mma\nplik.gml", "--check"},
       "",
       "Nie ma pliku: nie\\x1b[31mma\\nplik.gml\n"},
      {"missing file, Polish and broken",
       TERRAVID_BIN,
       {"./brak//żółć-\xff.gml"},
       "",
       "Nie ma pliku: ./brak//żółć-\\xff.gml\n"},
      {"extract into a missing folder",
       TERRAVID_BIN,
       {kSample, "-o", "x\x1b[2J/wypis.pdf"},
       kSummary,
       "Nie można zapisać pliku „x\\x1b[2J/wypis.pdf\": folder nie istnieje.\n"},
      {"workbook into a missing folder",
       TERRAVID_BIN,
       {kSample, "--export-xlsx", "zła\nnazwa/lista.xlsx"},
       kSummary,
       "Nie można zapisać pliku „zła\\nnazwa/lista.xlsx\": folder nie istnieje.\n"},
      {"inspection of a missing file",
       GML_INSPECTOR_BIN,
       {"nie\x1b[31mma\nplik.gml"},
       "",
       "Nie ma pliku: nie\\x1b[31mma\\nplik.gml\n"},
      {"inspection report into a missing folder",
       GML_INSPECTOR_BIN,
       {kSample, "-o", "x\x1b[2J\r/r\xc5.md"},
       "",
       "Nie można zapisać pliku „x\\x1b[2J\\r/r\\xc5.md\": folder nie istnieje.\n"},
  };
  const fs::path dir = temp_dir() / "outside-text";
  fs::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun r = run_program(dir, c.program, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace terravid
