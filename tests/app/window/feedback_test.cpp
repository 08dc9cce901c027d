// The feedback report dialog of the running window: the report of the loaded file in a modal preview,
// saved on "Zapisz…", nothing written on "Anuluj" or a cancelled save dialog.
#include "terravid/checks/feedback.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "terravid/register/reader.hpp"
#include "tests/app/window/file_dialogs.hpp"
#include "tests/app/window/window_harness.hpp"

namespace terravid::test {
namespace {

namespace fs = std::filesystem;

// The sample raises the "nothing" box and no preview. It serves the first round of the driver,
// while the preview, cancel and save rounds need the other file.
const fs::path kSample = fs::path(TERRAVID_TEST_DATA) / "sample" / "przyklad.gml";
const fs::path kWarnings = fs::path(TERRAVID_TEST_DATA) / "window" / "ostrzezenia.gml";

// One driver presses the button four times: nothing to report, preview cancelled, save dialog
// cancelled, file saved. A press returns once its dialogs are closed, so the answers are timed
// with `after` before it and run inside the dialog's own event loop. `answer_preview` tries again
// after 20 ms until the preview is viewable, because reading it sooner would find no widgets.
TEST(FeedbackWindow, ShowsTheReportOfTheLoadedFileAndSavesItOnlyWhenAsked) {
  WindowSandbox box;
  const fs::path out = box.dir() / "raport zgłoszenia.txt";
  WindowRun run = box.run(file_dialogs() + R"TCL(
    set p .feedback_preview
    # Reads the preview when it is up, then presses `button` (save or cancel) in it.
    proc answer_preview {button} {
      set p .feedback_preview
      if {![winfo exists $p] || ![winfo viewable $p]} {
        after 20 [list answer_preview $button]
        return
      }
      tv::test::put "title" [wm title $p]
      tv::test::put "transient" [wm transient $p]
      tv::test::put "grab" [grab current]
      tv::test::put "info" [$p.info cget -text]
      tv::test::put "text" [$p.text get 1.0 end-1c]
      tv::test::put "text state" "[$p.text cget -state] [$p.text cget -width]x[$p.text cget -height] [$p.text cget -wrap]"
      tv::test::put "buttons" "[pack slaves $p.buttons] [$p.buttons.save cget -text] [$p.buttons.cancel cget -text]"
      $p.buttons.$button invoke
    }
    tv::test::show
    open_gml {)TCL" + kSample.string() +
                          R"TCL(}
    after 20 [list answer_box "nothing" ok]
    .feedback invoke

    open_gml {)TCL" + kWarnings.string() +
                          R"TCL(}
    .actions.status configure -text "przed"
    after 20 [list answer_preview cancel]
    tv::test::press .feedback
    tv::test::put "after cancel" "[.actions.status cget -text] [winfo exists $p] [grab current]"
    after 20 [list answer_preview save]
    after 40 [list answer_file ""]
    tv::test::press .feedback
    tv::test::put "after dialog cancel" [.actions.status cget -text]
    after 20 [list answer_preview save]
    after 40 [list answer_file {)TCL" +
                          out.string() + R"TCL(}]
    after 60 [list answer_box "done" no]
    tv::test::press .feedback
    tv::test::put "saved" [.actions.status cget -text]
    tv::test::finish
  )TCL");
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");

  // A box is recorded as its title, a bar and its message.
  EXPECT_EQ(run.get("nothing"),
            "Brak zgłoszeń|Aplikacja obsługuje wszystkie pola z tego pliku — nie ma czego zgłaszać.");
  // The expected text comes from the same parser and report builder, called here directly. The
  // version and schema name passed in must equal those the window passes, or the comparison with
  // the preview fails.
  const std::string report = build_feedback_report(parse(kWarnings).meta, "1.7.0", "EGIB_1.11.XSD");
  EXPECT_EQ(run.get("title"), "Podgląd raportu zgłoszeniowego");
  EXPECT_EQ(run.get("transient"), ".");
  EXPECT_EQ(run.get("grab"), ".feedback_preview");
  EXPECT_EQ(run.get("info"),
            "Ten plik NIE zawiera danych osobowych ani wartości z GML — tylko nazwy pól\ni liczniki. Sprawdź treść i "
            "zapisz, aby wysłać autorowi mailem:");
  EXPECT_EQ(run.get("text"), report);
  // The equality above would also hold if both texts lacked the field, so its presence is checked
  // on its own.
  EXPECT_NE(report.find("numerElektronicznejKW"), std::string::npos);
  EXPECT_EQ(run.get("text state"), "disabled 84x18 word");
  EXPECT_EQ(run.get("buttons"), ".feedback_preview.buttons.save .feedback_preview.buttons.cancel Zapisz… Anuluj");
  // Three values joined by spaces: the status set before the press, 0 because the preview no
  // longer exists, and an empty grab, which leaves the trailing space.
  EXPECT_EQ(run.get("after cancel"), "przed 0 ");
  EXPECT_EQ(run.get("after dialog cancel"), "przed");
  EXPECT_EQ(run.get("saved"), "Zapisano raport zgłoszeniowy -> raport zgłoszenia.txt");
  EXPECT_EQ(run.get("done"),
            "Gotowe|Zapisano raport:\n" + out.string() + "\n\nWyślij go mailem do autora. Otworzyć plik?");

  // Binary mode keeps the bytes as written, so a changed line ending or an added mark would show
  // in the comparison.
  std::ifstream in(out, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(saved, report);  // UTF-8, no byte-order mark, line feeds as on this system
  // The cancelled rounds wrote nothing.
  std::size_t files = 0;
  // Counts the text files directly in the sandbox folder. The saved report is the one expected, so
  // a file left by either cancelled round would make it 2.
  for (const auto& e : fs::directory_iterator(box.dir())) files += e.path().extension() == ".txt" ? 1 : 0;
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace terravid::test
