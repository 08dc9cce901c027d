// The PDF and split requests, the list exports and the live preview, driven through the real window:
// dialogs answered as they open, outputs read back from disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/app/window/window_harness.hpp"

namespace terravid::test {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The dialog helpers before the test's own driver.
std::string with_dialogs(std::string_view driver) {
  return slurp(TERRAVID_DIALOGS_TCL) + "\n" + std::string(driver);
}

TEST(GenerationWindow, WithoutAFileEveryRequestWarnsAndOpensNoDialog) {
  WindowSandbox box;
  WindowRun run = box.run(with_dialogs(R"TCL(
    tv::test::show
    ::dlg::answer {box ok} {box ok} {box ok} {box ok} {box ok} {box ok}
    foreach b {pdf_sel pdf_all split_jrg split_dz xlsx csv} { tv::test::press .actions.$b }
    tv::test::wait 100
    ::dlg::report
    tv::test::put "status now" [.actions.status cget -text]
    tv::test::finish
  )TCL"));
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");
  std::string want;
  for (int i = 0; i < 6; ++i) want += std::string(i ? "\n" : "") + "box Brak danych|Najpierw wczytaj plik GML.";
  EXPECT_EQ(run.get("dialogs"), want);
  EXPECT_EQ(run.get("status"), "");
  EXPECT_EQ(run.get("status now"), "Gotowe.");
}

TEST(PreviewWindow, WithoutThePluginThePaneShowsItsNotice) {
  WindowSandbox box;
  fs::remove(box.dir() / "libterravid_raster.so");
  WindowRun run = box.run(R"TCL(
    tv::test::show
    set c .panes.nb.preview.canvas
    set items [$c find all]
    tv::test::put items [llength $items]
    set i [lindex $items 0]
    tv::test::put notice "[$c itemcget $i -text] | [$c coords $i] [$c itemcget $i -anchor] [$c itemcget $i -fill]"
    tv::test::finish
  )TCL");
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.get("items"), "1");
  EXPECT_EQ(run.get("notice"), "(podgląd niedostępny — brak libterravid_raster.so) | 12.0 12.0 nw #fff");
}

}  // namespace
}  // namespace terravid::test
