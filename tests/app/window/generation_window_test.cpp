// The PDF and split requests, the list exports and the live preview, driven through the real window:
// dialogs answered as they open, outputs read back from disk (pdftotext, openpyxl, csv).
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/window/request_helpers.hpp"
#include "tests/app/window/window_harness.hpp"
#include "tests/support/pdf_tools.hpp"
#include "tests/test_files.hpp"

namespace terravid::test {
namespace {

namespace fs = std::filesystem;

// Three parcels in two units: 152/7, 153 and 201 at list positions 0, 1 and 2. The counts and row
// numbers used below rest on this order.
const fs::path SAMPLE = fs::path(TERRAVID_TEST_DATA) / "sample" / "przyklad.gml";

// A stand-in for xdg-open in `dir`/bin that appends its argument to `dir`/opened.
std::vector<std::string> fake_xdg_open(const fs::path& dir) {
  // Makes the parent folder as well and accepts one that exists already.
  fs::create_directories(dir / "bin");
  // The script appends instead of overwriting, so the file holds one line for each call. A test
  // can then tell one opening from two, and see that a "no" opened nothing.
  spill(dir / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (dir / "opened").string() + "'\n");
  // A new text file has no execute permission, and the search through PATH would pass over it and
  // reach the system's own xdg-open.
  fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
  return {"PATH=" + (dir / "bin").string() + ":" + std::getenv("PATH")};
}

// The text goes to standard output, and the tool's error output is folded into it, so a missing or
// broken PDF explains itself in the message of the failed check.
std::string pdf_text(const fs::path& pdf) { return pdf_tools::run("pdftotext -layout '" + pdf.string() + "' - 2>&1"); }

// A plain substring test, so a number also matches inside a longer one. A negative check such as
// "no 153" therefore demands that these digits appear nowhere in the text.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Six request buttons are pressed with no file loaded, and six boxes are answered. A file or
// folder dialog opened by any of them would appear in the record and break the exact comparison.
TEST(GenerationWindow, WithoutAFileEveryRequestWarnsAndOpensNoDialog) {
  WindowSandbox box;
  WindowRun run = box.run(with_dialogs(R"TCL(
    tv::test::show
    ::dlg::answer {box ok} {box ok} {box ok} {box ok} {box ok} {box ok}
    foreach b {pdf_sel pdf_all split_jrg split_dz xlsx csv} { tv::test::press .actions.$b }
    ::dlg::answered
    ::dlg::report
    tv::test::put "status now" [.actions.status cget -text]
    tv::test::finish
  )TCL"));
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");
  std::string want;
  // Joins six equal lines with line feeds between them: the first pass adds none in front, so the
  // result has no trailing one.
  for (int i = 0; i < 6; ++i) want += std::string(i ? "\n" : "") + "box Brak danych|Najpierw wczytaj plik GML.";
  EXPECT_EQ(run.get("dialogs"), want);
  // The record of status changes is empty, while the bar itself still shows its starting text.
  // Together they show that a warning does not touch the status.
  EXPECT_EQ(run.get("status"), "");
  EXPECT_EQ(run.get("status now"), "Gotowe.");
}

// One PDF of the ticked parcels and one of all of them, whatever the filter hides; a cancelled dialog
// and nothing ticked change nothing.
TEST(GenerationWindow, WritesThePdfOfTheTickedOrOfAllParcelsWhateverTheFilterHides) {
  // The sandbox must have no config.json at the start, as the driver uses that file's appearance
  // to tell a started request from a cancelled one.
  WindowSandbox box;
  const fs::path out = box.dir() / "out";
  fs::create_directories(out);
  // The first press meets the box for an empty selection, the second a cancelled save dialog. Rows
  // 2 and 0 are then ticked, one through its tick cell and one through its number, and the filter
  // is set before the request for the ticked rows. The request for all parcels follows after the
  // first has ended, so the two sets of status lines cannot mix. The first "open?" is answered no,
  // the second yes.
  WindowRun run = box.run(with_dialogs(R"TCL(
    tv::test::show
    load_and_wait $::env(TV_SAMPLE)
    ::dlg::reset
    .form.e_organ insert end "Starosta Próbny"
    # Nothing ticked; then a cancelled dialog: no settings written, status unchanged.
    ::dlg::answer {box ok} {file ""}
    tv::test::press .actions.pdf_sel
    tv::test::press .actions.pdf_all
    tv::test::put "config after cancel" [file exists [file join [file dirname [info nameofexecutable]] config.json]]
    # The rows at positions 2 and 0 ticked, the filter showing only one row.
    click_cell 2 sel
    click_cell 0 nr
    tv::test::type .selbar.filter 153
    tv::test::put shown [$::t children {}]
    ::dlg::answer [list file $::env(TV_OUT)/zaznaczone.pdf] {box no}
    tv::test::press .actions.pdf_sel
    tv::test::put "config after start" [file exists [file join [file dirname [info nameofexecutable]] config.json]]
    until_done
    ::dlg::answer [list file $::env(TV_OUT)/wszystkie.pdf] {box yes}
    tv::test::press .actions.pdf_all
    until_done
    ::dlg::answered
    ::dlg::report
    tv::test::finish
  )TCL"),
                          {"TV_SAMPLE=" + SAMPLE.string(), "TV_OUT=" + out.string(), fake_xdg_open(box.dir())[0]});
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");
  // Cancelling leaves the settings unwritten; the next check finds them as soon as the request has
  // been started, before its PDF is done.
  EXPECT_EQ(run.get("config after cancel"), "0");
  EXPECT_EQ(run.get("config after start"), "1");
  // This is the identifier of the row left in the list, not a count. Row 1 is parcel 153, which is
  // not ticked, so both ticked rows are hidden when the PDF of two parcels is asked for.
  EXPECT_EQ(run.get("shown"), "1");
  // Compared as one text, so order counts as well. The cancelled save dialog stands alone, with no
  // box after it, and the two finished requests name 2 and 3 parcels.
  EXPECT_EQ(run.get("dialogs"),
            "box Brak zaznaczenia|Zaznacz przynajmniej jedną działkę.\n"
            "file save wykaz.pdf .pdf {{{PDF (*.pdf)} *.pdf}}\n"
            "file save wykaz.pdf .pdf {{{PDF (*.pdf)} *.pdf}}\n"
            "box Gotowe|Zapisano wykaz (2 działek).\nOtworzyć plik?\n"
            "file save wykaz.pdf .pdf {{{PDF (*.pdf)} *.pdf}}\n"
            "box Gotowe|Zapisano wykaz (3 działek).\nOtworzyć plik?");
  // The record begins with the first real request: neither the warning nor the cancelled dialog
  // added a line.
  EXPECT_EQ(run.get("status"),
            "Generowanie PDF…\nZapisano 2 działek -> zaznaczone.pdf\n"
            "Generowanie PDF…\nZapisano 3 działek -> wszystkie.pdf");
  // One line, for the second PDF alone, since the first question was answered no.
  EXPECT_EQ(slurp(box.dir() / "opened"), (out / "wszystkie.pdf").string() + "\n");

  const std::string ticked = pdf_text(out / "zaznaczone.pdf");
  EXPECT_TRUE(has(ticked, "WYKAZ Z REJESTRU GRUNTÓW")) << ticked;
  EXPECT_TRUE(has(ticked, "Starosta Próbny")) << ticked;
  EXPECT_TRUE(has(ticked, "152/7")) << ticked;
  EXPECT_TRUE(has(ticked, "201")) << ticked;
  // Parcel 153 was the row on show. Finding it here would mean that the request took the visible
  // rows instead of the ticked ones.
  EXPECT_FALSE(has(ticked, "153")) << ticked;
  const std::string all = pdf_text(out / "wszystkie.pdf");
  // The filter was still set for this request, yet the two hidden parcels must be in the PDF too.
  for (const char* nr : {"152/7", "153", "201"}) EXPECT_TRUE(has(all, nr)) << nr << "\n" << all;
  // The settings were saved with the form as it was when the request started.
  EXPECT_TRUE(has(box.read_config().value_or(""), "\"organ\": \"Starosta Próbny\""));
}

// Both split sets with their progress, the ZIP mark and the archive beside the folder; the folder
// opened on "yes".
TEST(GenerationWindow, SplitsPerUnitAndPerParcelShowingProgressAndTheArchiveBesideTheFolder) {
  // The folder for the units exists beforehand and the one for the parcels does not, so the second
  // split also covers a target that has yet to be made.
  WindowSandbox box;
  const fs::path out = box.dir() / "out";
  fs::create_directories(out / "jrg");
  // The first press is cancelled in the folder dialog and repeated with a folder. The ZIP mark is
  // on at the start, and pressing it between the two splits turns it off, so one run covers both
  // settings. Nothing is ticked, so each split takes the whole list.
  WindowRun run = box.run(with_dialogs(R"TCL(
    tv::test::show
    load_and_wait $::env(TV_SAMPLE)
    ::dlg::reset
    ::dlg::answer {dir ""}
    tv::test::press .actions.split_jrg
    ::dlg::answer [list dir $::env(TV_OUT)/jrg] {box no}
    tv::test::press .actions.split_jrg
    until_done
    tv::test::press .actions.zip
    ::dlg::answer [list dir $::env(TV_OUT)/dz] {box yes}
    tv::test::press .actions.split_dz
    until_done
    ::dlg::answered
    ::dlg::report
    tv::test::finish
  )TCL"),
                          {"TV_SAMPLE=" + SAMPLE.string(), "TV_OUT=" + out.string(), fake_xdg_open(box.dir())[0]});
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");
  // The cancelled folder dialog has no box after it. The note about the ZIP appears in the first
  // result and is absent from the second.
  EXPECT_EQ(run.get("dialogs"),
            "dir Katalog na PDF-y (1 plik / JRG)\n"
            "dir Katalog na PDF-y (1 plik / JRG)\n"
            "box Gotowe|Zapisano 2 PDF do:\n" +
                (out / "jrg").string() +
                "  (+ ZIP)\nOtworzyć katalog?\n"
                "dir Katalog na PDF-y (1 plik / działkę)\n"
                "box Gotowe|Zapisano 3 PDF do:\n" +
                (out / "dz").string() + "\nOtworzyć katalog?");
  // The total in the progress text is the number of files, not of parcels: 2 for the units and 3
  // for the parcels, each step shown in turn.
  EXPECT_EQ(
      run.get("status"),
      "Generowanie (1 PDF / JRG)…\nGenerowanie 1 / 2 PDF…\nGenerowanie 2 / 2 PDF…\nZapisano 2 PDF -> jrg  (+ ZIP)\n"
      "Generowanie (1 PDF / działkę)…\nGenerowanie 1 / 3 PDF…\nGenerowanie 2 / 3 PDF…\nGenerowanie 3 / 3 PDF…\n"
      "Zapisano 3 PDF -> dz");
  // The question about the unit folder was answered no, so its path must not be here.
  EXPECT_EQ(slurp(box.dir() / "opened"), (out / "dz").string() + "\n");

  const std::vector<std::string> units = names_in(out / "jrg");
  ASSERT_EQ(units.size(), 2u);
  // `-Z1` prints bare entry names, one on a line. Sorting them removes the archive's own order
  // from the comparison with the folder, and an entry with a folder prefix or a third entry would
  // make it fail.
  const std::string zip_list = pdf_tools::run("unzip -Z1 '" + (out / "jrg.zip").string() + "' | sort");
  EXPECT_EQ(zip_list, units[0] + "\n" + units[1] + "\n");
  // The texts of both units are joined because the test asks that no parcel is lost, not which
  // unit holds which.
  std::string unit_texts;
  for (const std::string& f : units) unit_texts += pdf_text(out / "jrg" / f);
  for (const char* nr : {"152/7", "153", "201"}) EXPECT_TRUE(has(unit_texts, nr)) << nr;

  const std::vector<std::string> parcels = names_in(out / "dz");
  ASSERT_EQ(parcels.size(), 3u);
  // The mark was off for this split, so no archive may stand beside the folder.
  EXPECT_FALSE(fs::exists(out / "dz.zip"));
  for (const std::string& f : parcels) EXPECT_TRUE(has(pdf_text(out / "dz" / f), "WYKAZ Z REJESTRU GRUNTÓW")) << f;
}

// A drive's root with ZIP, a folder that a running split still writes, and a failing extract.
TEST(GenerationWindow, RefusesARootOrBusyFolderAndAFailedExtractGivesItsCauseAndSteps) {
  // Two runs share the sandbox: one on a generated file large enough for a split to be still
  // running at the next press, one on a damaged copy of the sample.
  WindowSandbox box;
  const fs::path out = box.dir() / "out";
  fs::create_directories(out);
  const fs::path big = box.dir() / "big.gml";
  copy_generated_export("grid-150-5", big);
  // The root is refused with ZIP on. Then the parcel split gets the folder, and the unit split is
  // pressed at once with the same folder written with a trailing slash. The two spellings must
  // count as one folder, or both splits would write into it together.
  WindowRun first = box.run(with_dialogs(R"TCL(
    tv::test::show
    load_and_wait $::env(TV_BIG)
    ::dlg::reset
    ::dlg::answer {dir /} {box ok}
    tv::test::press .actions.split_jrg
    ::dlg::answer [list dir $::env(TV_OUT)/set] [list dir $::env(TV_OUT)/set/] {box ok} {box no}
    tv::test::press .actions.split_dz
    tv::test::press .actions.split_jrg
    until_done 120000
    ::dlg::answered
    ::dlg::report
    tv::test::finish
  )TCL"),
                            {"TV_BIG=" + big.string(), "TV_OUT=" + out.string()}, 180);
  ASSERT_EQ(first.status, 0) << first.dump();
  EXPECT_EQ(first.err, "");
  // The busy box names the folder without the slash that was typed. The single result box has 150
  // files, so the refused split wrote nothing and the running one was not disturbed.
  EXPECT_EQ(first.get("dialogs"),
            "dir Katalog na PDF-y (1 plik / JRG)\n"
            "box Nieodpowiedni katalog|Folder „/\" jest folderem głównym dysku: obok niego nie można utworzyć "
            "archiwum ZIP. Wybierz podfolder.\n"
            "dir Katalog na PDF-y (1 plik / działkę)\n"
            "dir Katalog na PDF-y (1 plik / JRG)\n"
            "box Katalog zajęty|Do katalogu „" +
                (out / "set").string() +
                "\" zapisuje jeszcze trwający podział na pliki PDF. Poczekaj, aż się zakończy, albo wybierz inny "
                "katalog.\n"
                "box Gotowe|Zapisano 150 PDF do:\n" +
                (out / "set").string() + "  (+ ZIP)\nOtworzyć katalog?");
  // The record would hold 150 progress lines, so the checks pin its start and its end.
  const std::string status = first.get("status");
  EXPECT_TRUE(status.starts_with("Generowanie (1 PDF / działkę)…\nGenerowanie 1 / 150 PDF…\n")) << status;
  EXPECT_TRUE(status.ends_with("Generowanie 150 / 150 PDF…\nZapisano 150 PDF -> set  (+ ZIP)")) << status;
  EXPECT_EQ(names_in(out / "set").size(), 150u);

  // The third parcel's area has no words: its extract fails, in the preview, in the PDF and in the
  // split after the two files before it.
  std::string bad = slurp(SAMPLE);
  // The text is looked for first because `replace` throws when given a position that was not
  // found. A changed sample then fails with a plain check here.
  const std::string area = "<egb:poleEwidencyjne uom=\"ha\">0.2400</egb:poleEwidencyjne>";
  ASSERT_NE(bad.find(area), std::string::npos);
  // Replaces the first occurrence, making the area 1000000000.0000 ha while the rest of the file
  // stays as it was.
  bad.replace(bad.find(area), area.size(), "<egb:poleEwidencyjne uom=\"ha\">1000000000.0000</egb:poleEwidencyjne>");
  spill(box.dir() / "bad.gml", bad);
  // Row 0 is clicked before the bad row 2, so the preview must go from a page that renders to one
  // that does not. Later the ZIP mark is turned off and the ticks are cleared, because a split
  // would otherwise take the ticked rows alone. The end is awaited by counting two error statuses,
  // one for the PDF and one for the split.
  WindowRun failed = box.run(with_dialogs(R"TCL(
    tv::test::show
    load_and_wait $::env(TV_BAD)
    ::dlg::until {[llength [pv_images]] > 0}
    click_cell 0 nr
    click_cell 2 nr
    ::dlg::until {[pv_texts] ne ""}
    tv::test::put "preview" "[llength [pv_images]] [pv_texts]"
    ::dlg::reset
    ::dlg::answer [list file $::env(TV_OUT)/wykaz.pdf] {box ok}
    tv::test::press .actions.pdf_all
    until_done
    tv::test::press .actions.zip
    ::dlg::answer [list dir $::env(TV_OUT)/bad] {box ok}
    tv::test::press .selbar.none
    tv::test::press .actions.split_dz
    ::dlg::until {[llength [lsearch -all $::dlg::status Błąd.]] == 2}
    ::dlg::answered
    ::dlg::report
    tv::test::finish
  )TCL"),
                             {"TV_BAD=" + (box.dir() / "bad.gml").string(), "TV_OUT=" + out.string()});
  ASSERT_EQ(failed.status, 0) << failed.dump();
  EXPECT_EQ(failed.err, "");
  // No image and one text: the pages of the earlier selection are gone and the notice has replaced
  // them. The braces come from Tcl's form of a list whose element contains spaces.
  EXPECT_EQ(failed.get("preview"), "0 {(nie udało się wygenerować podglądu)}");
  // The split reports files 1 and 2 of 3 and then fails on the third, so the progress never claims
  // the file that was not written.
  EXPECT_EQ(failed.get("status"),
            "Generowanie PDF…\nBłąd.\nGenerowanie (1 PDF / działkę)…\nGenerowanie 1 / 3 PDF…\nGenerowanie 2 / 3 PDF…\n"
            "Błąd.");
  const std::string dialogs = failed.get("dialogs");
  const std::string pdf_head = "file save wykaz.pdf .pdf {{{PDF (*.pdf)} *.pdf}}\nbox Błąd generowania|";
  // An assertion and not an expectation, because the slicing below counts from the length of this
  // head.
  ASSERT_TRUE(dialogs.starts_with(pdf_head)) << dialogs;
  // The box text runs from the end of the head to the line of the next dialog. If that line were
  // absent, the count would be huge and `substr` would stop at the end of the text.
  const std::string pdf_box = dialogs.substr(pdf_head.size(), dialogs.find("\ndir ") - pdf_head.size());
  // The first empty line parts the message from the detail. It must exist, as both pieces below
  // are cut at its position.
  const std::size_t blank = pdf_box.find("\n\n");
  ASSERT_NE(blank, std::string::npos) << pdf_box;
  const std::string pdf_message = pdf_box.substr(0, blank);
  EXPECT_FALSE(pdf_message.empty());
  const std::string pdf_detail = pdf_box.substr(blank + 2);
  // The cause is the message; the detail tells what was being done and does not say it again.
  EXPECT_EQ(pdf_detail, "Przebieg:\n  operacja: generowanie wykazu PDF\n  plik: „" + (out / "wykaz.pdf").string() +
                            "\"\n  działek: 3\n");
  EXPECT_FALSE(has(pdf_detail, pdf_message));
  // Two colons would be a C++ qualified name that had leaked into a text meant for the user.
  EXPECT_EQ(pdf_detail.find("::"), std::string::npos) << pdf_detail;
  // The remainder starts at the folder dialog and belongs to the split. Its head and tail are
  // compared, with the cause between them left open.
  const std::string split_box = dialogs.substr(dialogs.find("\ndir "));
  EXPECT_TRUE(split_box.starts_with("\ndir Katalog na PDF-y (1 plik / działkę)\nbox Błąd generowania|")) << split_box;
  EXPECT_TRUE(split_box.ends_with("\n\nPrzebieg:\n  operacja: podział na pliki PDF (1 plik / działkę)\n  katalog: „" +
                                  (out / "bad").string() + "\"\n  ZIP: nie\n  działek: 3\n"))
      << split_box;
  EXPECT_FALSE(has(split_box, "::")) << split_box;
  // The failed extract leaves no PDF under the chosen name, not even a partial one.
  EXPECT_FALSE(fs::exists(out / "wykaz.pdf"));
  // The two files finished before the failing third stay in the folder.
  EXPECT_EQ(names_in(out / "bad").size(), 2u);
}

// A system whose font configuration cannot be read: the window's fonts, the preview and a PDF come from
// the program's own fonts, and nothing of fontconfig's English reaches the error stream.
TEST(GenerationWindow, AFontConfigurationThatCannotBeReadPrintsNothing) {
  // The plugin for the preview may or may not be in the sandbox, so the file's existence decides
  // later whether an image is demanded.
  WindowSandbox box;
  const fs::path out = box.dir() / "out";
  fs::create_directories(out);
  // FONTCONFIG_FILE names a file that does not exist. The wait accepts an image or a text, because
  // without the plugin the pane shows a notice and would never hold an image.
  WindowRun run = box.run(with_dialogs(R"TCL(
    tv::test::show
    load_and_wait $::env(TV_SAMPLE)
    ::dlg::until {[llength [pv_images]] > 0 || [pv_texts] ne ""}
    tv::test::put "preview" "[llength [pv_images]] [pv_texts]"
    ::dlg::reset
    ::dlg::answer [list file $::env(TV_OUT)/wykaz.pdf] {box no}
    tv::test::press .actions.pdf_all
    until_done
    tv::test::put "status" [::dlg::last_status]
    tv::test::finish
  )TCL"),
                          {"TV_SAMPLE=" + SAMPLE.string(), "TV_OUT=" + out.string(),
                           "FONTCONFIG_FILE=" + (box.dir() / "brak-fonts.conf").string()});
  ASSERT_EQ(run.status, 0) << run.dump();
  // The real point of the test: a library warning on the error stream would show up here.
  EXPECT_EQ(run.err, "");
  // The preview is drawn where its plugin is there (it is built only with poppler).
  if (fs::exists(box.dir() / "libterravid_raster.so")) {
    // One image, then an empty list of texts, which leaves the trailing space.
    EXPECT_EQ(run.get("preview"), "1 ");
  }
  EXPECT_EQ(run.get("status"), "Zapisano 3 działek -> wykaz.pdf");
  EXPECT_TRUE(has(pdf_text(out / "wykaz.pdf"), "WYKAZ Z REJESTRU GRUNTÓW"));
}

// A system that gives no more threads: each request says so in its box, as threads that were refused,
// and the split's folder is free again for a request once threads can be had. A file still loads: the
// threads that make its list are a speed-up, and without them its rows are made on the event thread.
TEST(GenerationWindow, RequestsWithoutAThreadSayThatThreadsWereRefused) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's runtime must be the first library loaded, before the preloaded one";
#else
  // The flag file is the switch of the preloaded library: threads are refused while it exists and
  // given again once it is deleted. The driver can thus change the system's behaviour in the
  // middle of a run.
  WindowSandbox box;
  const fs::path out = box.dir() / "out";
  fs::create_directories(out / "set");
  const fs::path flag = box.dir() / "no-threads";
  // The file is loaded and previewed with threads available. Then the flag is made, and a PDF, a
  // split and a preview fail in turn. After the flag is deleted the split is repeated into the
  // same folder, which would be refused as busy if the failed request still held it. Last, the
  // flag returns and another file is loaded.
  WindowRun run = box.run(with_dialogs(R"TCL(
    tv::test::show
    load_and_wait $::env(TV_SAMPLE)
    ::dlg::until {[llength [pv_images]] > 0}
    close [open $::env(TV_NO_THREADS) w]
    ::dlg::reset
    ::dlg::answer [list file $::env(TV_OUT)/wykaz.pdf] {box ok}
    tv::test::press .actions.pdf_all
    ::dlg::until {[::dlg::last_status] eq "Błąd."}
    ::dlg::answer [list dir $::env(TV_OUT)/set] {box ok}
    tv::test::press .actions.split_jrg
    ::dlg::until {[llength [lsearch -all $::dlg::status Błąd.]] == 2}
    click_cell 1 nr
    ::dlg::until {[pv_texts] ne ""}
    tv::test::put "preview" [pv_texts]
    ::dlg::answered
    ::dlg::report
    file delete $::env(TV_NO_THREADS)
    ::dlg::reset
    ::dlg::answer [list dir $::env(TV_OUT)/set] {box no}
    tv::test::press .actions.split_jrg
    until_done
    tv::test::put "again" [::dlg::last_status]
    close [open $::env(TV_NO_THREADS) w]
    load_and_wait $::env(TV_WARNINGS) 5000
    tv::test::put "loaded" "[::dlg::last_status] | [llength [rows]]"
    tv::test::finish
  )TCL"),
                          {"TV_SAMPLE=" + SAMPLE.string(), "TV_OUT=" + out.string(), "TV_NO_THREADS=" + flag.string(),
                           "TV_WARNINGS=" + (fs::path(TERRAVID_TEST_DATA) / "window" / "ostrzezenia.gml").string(),
                           std::string("LD_PRELOAD=") + TERRAVID_NO_THREADS});
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");
  const std::string dialogs = run.get("dialogs");
  // Both details name 3 parcels, because these requests come before the click that ticks a row.
  // The ZIP mark is on and is reported so for the split.
  EXPECT_EQ(dialogs,
            "file save wykaz.pdf .pdf {{{PDF (*.pdf)} *.pdf}}\n"
            "box Błąd generowania|Nie można uruchomić wątku: system nie pozwala temu użytkownikowi na więcej "
            "wątków.\n\nPrzebieg:\n"
            "  operacja: generowanie wykazu PDF\n  plik: „" +
                (out / "wykaz.pdf").string() +
                "\"\n  działek: 3\n\n"
                "dir Katalog na PDF-y (1 plik / JRG)\n"
                "box Błąd generowania|Nie można uruchomić wątku: system nie pozwala temu użytkownikowi na więcej "
                "wątków.\n\nPrzebieg:\n"
                "  operacja: podział na pliki PDF (1 plik / JRG)\n  katalog: „" +
                (out / "set").string() + "\"\n  ZIP: tak\n  działek: 3\n");
  // The render of the clicked row could not start, and the pane says so instead of keeping the old
  // page.
  EXPECT_EQ(run.get("preview"), "{(nie udało się wygenerować podglądu)}");
  // One file, as the click on row 1 had ticked it. The start of the text is enough here; the note
  // about the ZIP follows it.
  EXPECT_TRUE(run.get("again").starts_with("Zapisano 1 PDF -> set")) << run.get("again");
  // The list is complete although threads were refused again before the load, with the count of
  // warnings in the status as usual.
  EXPECT_EQ(run.get("loaded"), "Wczytano 3 działek (1 z ostrzeżeniem). | 3");
  EXPECT_FALSE(fs::exists(out / "wykaz.pdf"));
#endif
}

// The moment and the limit of one case. Both reach the driver as environment variables, so one
// script serves all cases.
struct ThreadsCase {
  const char* what;
  const char* when;     // "request": refused as the split is asked for; "split": once its files are being written
  const char* allowed;  // threads started since then that may run at once
};

// The export `gml` of `parcels` parcels under a system that gives no threads, or only a few, from a
// moment of the split per parcel with ZIP: the split either writes its whole set with the archive or ends
// with the box that threads were refused; either way the list stays, the program goes on and no
// temporary file stays behind.
[[maybe_unused]] void split_with_few_threads(const WindowSandbox& box, const fs::path& gml, std::size_t parcels,
                                             std::initializer_list<ThreadsCase> cases) {
  // The count as text, for the status lines and boxes that contain it.
  const std::string n = std::to_string(parcels);
  const fs::path flag = box.dir() / "no-threads";
  for (const ThreadsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = box.dir() / "out";
    // Each case starts from an empty folder. Files of the case before would otherwise be counted
    // as this one's output, or be taken for temporary files left behind.
    fs::remove_all(out);
    fs::create_directories(out);
    // A flag left by the case before would refuse threads from the program's start, not from the
    // moment the case asks for.
    fs::remove(flag);
    // `refuse` writes the number of allowed threads into the flag file, either just before the
    // press or once the progress has shown file 20. The answer `ok|no` fits both outcomes, the
    // error box and the question about opening the folder, since the test cannot know which will
    // come. The rows and the ZIP mark are read at the end, which also proves that the window still
    // answers.
    WindowRun run = box.run(with_dialogs(R"TCL(
      proc refuse {} {
        set f [open $::env(TV_NO_THREADS) w]
        puts $f $::env(TV_ALLOWED)
        close $f
      }
      tv::test::show
      load_and_wait $::env(TV_GML) 120000
      tv::test::put loaded [::dlg::last_status]
      ::dlg::reset
      ::dlg::answer [list dir $::env(TV_OUT)/set] {box ok|no}
      if {$::env(TV_WHEN) eq "request"} refuse
      tv::test::press .actions.split_dz
      if {$::env(TV_WHEN) eq "split"} {
        ::dlg::until {[lsearch -glob $::dlg::status "Generowanie 20 / *"] >= 0} 120000
        refuse
      }
      until_done 600000
      ::dlg::answered
      ::dlg::report
      tv::test::put rows [llength [rows]]
      tv::test::put zip [set ::tv::zip]
      tv::test::finish
    )TCL"),
                            {"TV_GML=" + gml.string(), "TV_OUT=" + out.string(), "TV_NO_THREADS=" + flag.string(),
                             "TV_ALLOWED=" + std::string(c.allowed), "TV_WHEN=" + std::string(c.when),
                             std::string("LD_PRELOAD=") + TERRAVID_NO_THREADS},
                            900);
    ASSERT_EQ(run.status, 0) << run.dump();
    EXPECT_EQ(run.err, "");
    // Only the beginning is compared, because a count of warnings may follow, as in "Wczytano 3
    // działek (1 z ostrzeżeniem).".
    EXPECT_TRUE(run.get("loaded").starts_with("Wczytano " + n + " działek")) << run.get("loaded");
    // With the mark on, a split counts as whole only with its archive.
    EXPECT_EQ(run.get("zip"), "1");
    // A failed split must not empty or shorten the list.
    EXPECT_EQ(run.get("rows"), n);
    const std::string status = run.get("status");
    const std::string dialogs = run.get("dialogs");
    // Two endings are accepted, and the last status line chooses between them. The leading line
    // feed ties the match to the start of a line. Any third ending falls into the other branch and
    // fails there.
    if (status.ends_with("\nZapisano " + n + " PDF -> set  (+ ZIP)")) {
      EXPECT_TRUE(has(dialogs, "\nbox Gotowe|Zapisano " + n + " PDF do:\n")) << dialogs;
      // Success must be true on disk: 2000 announced files mean 2000 names in the folder, and the
      // archive beside it.
      EXPECT_EQ(names_in(out / "set").size(), parcels);
      EXPECT_TRUE(fs::exists(out / "set.zip"));
    } else {
      EXPECT_TRUE(status.ends_with("\nBłąd.")) << status;
      // The cause must be the refusal of threads. Another error in the same box would fail here,
      // even though the status is the same.
      EXPECT_TRUE(has(dialogs,
                      "\nbox Błąd generowania|Nie można uruchomić wątku: system nie pozwala temu użytkownikowi na "
                      "więcej wątków.\n\nPrzebieg:\n"
                      "  operacja: podział na pliki PDF (1 plik / działkę)\n"))
          << dialogs;
    }
    // Both places are searched: the folder of the PDFs and its parent, where the archive is
    // written.
    for (const fs::path& dir : {out, out / "set"}) {
      // A split refused early may end before its folder is made, and listing a missing folder
      // would be an error of the test.
      if (!fs::exists(dir)) continue;
      for (const std::string& name : names_in(dir)) {
        SCOPED_TRACE(name);
        // A temporary name starts with a dot and contains ".tmp" or ".part", so finished files and
        // the archive pass.
        EXPECT_FALSE(name.starts_with(".") && (has(name, ".tmp") || has(name, ".part"))) << "a temporary file stayed";
      }
    }
  }
}

TEST(GenerationWindow, ASplitOfTwoThousandParcelsWithFewThreadsEndsWithItsWholeSetOrAFailureBox) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's runtime must be the first library loaded, before the preloaded one";
#else
  // The file is generated once and serves all six cases, each in a new run of the program.
  WindowSandbox box;
  const fs::path gml = copy_generated_export("grid-2000-11", box.dir() / "dzialki.gml");
  // The limits reach from no thread at all to eight. The last two cases begin after file 20, when
  // the split already has workers and some finished files to deal with.
  split_with_few_threads(box, gml, 2000,
                         {
                             {"refused from the request", "request", "0"},
                             {"one allowed from the request", "request", "1"},
                             {"two allowed from the request", "request", "2"},
                             {"eight allowed from the request", "request", "8"},
                             {"refused while the files are written", "split", "0"},
                             {"two allowed while the files are written", "split", "2"},
                         });
#endif
}

// Owners, addresses and a document in other scripts, which pango sets in fonts it matches on threads of
// its own for each language: with no thread, with fewer than the split's workers need, or with just
// enough from the request, the split still ends with its set or the box, never with the window gone.
TEST(GenerationWindow, ASplitOfTextsInOtherScriptsWithFewThreadsEndsWithItsWholeSetOrAFailureBox) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's runtime must be the first library loaded, before the preloaded one";
#else
  WindowSandbox box;
  const fs::path gml = fs::path(TERRAVID_TEST_DATA) / "regress" / "inne-pisma.gml";
  // Three files never bring the progress to 20, which the "split" moment waits for, so these cases
  // all refuse from the request. The limits go up one by one from four to eight, where a shortage
  // can strike a different thread each time.
  split_with_few_threads(box, gml, 3,
                         {
                             {"refused from the request", "request", "0"},
                             {"two allowed from the request", "request", "2"},
                             {"four allowed from the request", "request", "4"},
                             {"five allowed from the request", "request", "5"},
                             {"six allowed from the request", "request", "6"},
                             {"seven allowed from the request", "request", "7"},
                             {"eight allowed from the request", "request", "8"},
                         });
#endif
}

// The XLSX workbook and the CSV set of the ticked parcels, read back; the CSV set asks before it
// replaces files that exist.
TEST(ListExportWindow, ExportsTheTickedParcelsAndAsksBeforeReplacingCsvFiles) {
  // One run covers a cancelled dialog, both formats, a declined replacement and a failing write,
  // so the records below are also a check that a failed export leaves the next ones intact.
  WindowSandbox box;
  const fs::path out = box.dir() / "out";
  fs::create_directories(out);
  // Row 2 is ticked before row 0, against the list order. The chosen name wykaz.csv is a base: the
  // export writes five files named wykaz_….csv. One of them is then filled with "stary" to show
  // that "no" leaves it alone, and another is replaced by a folder, which makes the confirmed
  // export fail.
  WindowRun run = box.run(with_dialogs(R"TCL(
    tv::test::show
    load_and_wait $::env(TV_SAMPLE)
    ::dlg::reset
    click_cell 2 sel
    click_cell 0 sel
    ::dlg::answer {file ""} [list file $::env(TV_OUT)/lista.xlsx] {box no}
    tv::test::press .actions.xlsx
    tv::test::press .actions.xlsx
    ::dlg::answer [list file $::env(TV_OUT)/wykaz.csv] {box yes}
    tv::test::press .actions.csv
    # Again into the same name: the question names the five files; "no" writes nothing.
    set f [open $::env(TV_OUT)/wykaz_jrg.csv w]; puts -nonewline $f "stary"; close $f
    ::dlg::answer [list file $::env(TV_OUT)/wykaz.csv] {box no}
    tv::test::press .actions.csv
    set f [open $::env(TV_OUT)/wykaz_jrg.csv]; tv::test::put "kept" [read $f]; close $f
    # A folder where a file should go: the export fails with its message, the status stays.
    file delete $::env(TV_OUT)/wykaz_dzialki.csv
    file mkdir $::env(TV_OUT)/wykaz_dzialki.csv
    ::dlg::answer [list file $::env(TV_OUT)/wykaz.csv] {box yes} {box ok}
    tv::test::press .actions.csv
    ::dlg::report
    tv::test::finish
  )TCL"),
                          {"TV_SAMPLE=" + SAMPLE.string(), "TV_OUT=" + out.string(), fake_xdg_open(box.dir())[0]});
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");
  // Answering no must protect the existing file's content, not just skip the message.
  EXPECT_EQ(run.get("kept"), "stary");
  const std::string dir = out.string();
  const std::string dialogs = run.get("dialogs");
  // The head ends inside the last replacement question, whose file list is checked more loosely
  // below. Up to there every dialog is compared, including the list of five names that the
  // question shows.
  const std::string want_head =
      "file save lista_dzialek.xlsx .xlsx {{{Excel (*.xlsx)} *.xlsx}}\n"
      "file save lista_dzialek.xlsx .xlsx {{{Excel (*.xlsx)} *.xlsx}}\n"
      "box Gotowe|Wyeksportowano 2 działek do:\n" +
      dir +
      "/lista.xlsx\nOtworzyć plik?\n"
      "file save wykaz.csv .csv {{{CSV (*.csv)} *.csv}}\n"
      "box Gotowe|Wyeksportowano 2 działek do 5 plików CSV:\nwykaz_dzialki.csv\nwykaz_uzytki.csv\n"
      "wykaz_wladajacy.csv\nwykaz_jrg.csv\nwykaz_metadane.csv\n\nOtworzyć katalog?\n"
      "file save wykaz.csv .csv {{{CSV (*.csv)} *.csv}}\n"
      "box Eksport CSV|Eksport zastąpi istniejące pliki w katalogu „" +
      dir +
      "\":\nwykaz_dzialki.csv\n"
      "wykaz_uzytki.csv\nwykaz_wladajacy.csv\nwykaz_jrg.csv\nwykaz_metadane.csv\n\nZastąpić?\n"
      "file save wykaz.csv .csv {{{CSV (*.csv)} *.csv}}\n"
      "box Eksport CSV|";
  ASSERT_TRUE(dialogs.starts_with(want_head)) << dialogs;
  // The confirmed export ends in an error box, and the check after it looks for the name of the
  // file that could not be written.
  EXPECT_TRUE(has(dialogs.substr(want_head.size()), "\nbox Błąd eksportu|")) << dialogs;
  EXPECT_TRUE(has(dialogs.substr(want_head.size()), "wykaz_dzialki.csv")) << dialogs;
  // Two lines, one for each export that succeeded. The cancelled, the declined and the failed
  // attempt add nothing.
  EXPECT_EQ(run.get("status"), "Wyeksportowano 2 działek -> lista.xlsx\nWyeksportowano 2 działek -> 5 plików CSV");
  // The CSV question opens the folder, not a file. The workbook's question was answered no, so one
  // line is expected.
  EXPECT_EQ(slurp(box.dir() / "opened"), dir + "\n");
  // No file is made under the name typed in the dialog, as it gives just the stem of the five.
  EXPECT_FALSE(fs::exists(out / "wykaz.csv"));

  // The parcels at positions 0 and 2 (152/7 and 201), in list order, in both formats.
  const std::string xlsx = pdf_tools::run(
      std::string(TERRAVID_PYTHON3) +
      " -c \"import openpyxl,sys; wb=openpyxl.load_workbook(sys.argv[1]); ws=wb['Działki'];"
      "hdr=[c.value for c in ws[1]]; i=hdr.index('Nr działki');"
      "print(wb.sheetnames); print(sorted(set(r[i] for r in ws.iter_rows(min_row=2, values_only=True) if r[i])))\" '" +
      (out / "lista.xlsx").string() + "' 2>&1");
  EXPECT_EQ(xlsx, "['Działki', 'Podsumowanie JRG', 'Metadane']\n['152/7', '201']\n");
  // The utf-8-sig codec takes off a byte-order mark, which would otherwise become part of the
  // first heading. Semicolons separate the fields.
  const std::string csv =
      pdf_tools::run(std::string(TERRAVID_PYTHON3) +
                     " -c \"import csv,sys; r=list(csv.reader(open(sys.argv[1], encoding='utf-8-sig'), delimiter=';'));"
                     "i=r[0].index('Nr działki'); print([row[i] for row in r[1:]])\" '" +
                     (out / "wykaz_uzytki.csv").string() + "' 2>&1");
  // A parcel may have several rows here, so presence is checked and not the exact list.
  EXPECT_TRUE(has(csv, "152/7") && has(csv, "201") && !has(csv, "153")) << csv;
}

// The preview of a clicked row, five quick clicks giving one render, old images deleted, stale renders
// (of an older request, of a detached file) dropped, the cut note and wheel scrolling; no temporary
// file left.
TEST(PreviewWindow, ShowsTheClickedRowRendersOnceForQuickClicksAndDropsStaleRenders) {
  WindowSandbox box;
  // Without the plugin there are no page images to count, and every wait below would run to its
  // limit.
  if (!fs::exists(box.dir() / "libterravid_raster.so")) {
    GTEST_SKIP() << "libterravid_raster.so was not built (poppler-glib missing)";
  }
  // A temporary folder of its own lets the driver count running renders by their files, with no
  // files of other programs among them.
  const fs::path tmp = box.dir() / "tmp";
  fs::create_directories(tmp);
  const fs::path big = box.dir() / "big.gml";
  copy_generated_export("grid-400-3", big);
  // `watch` looks at the pane every 3 ms and notes each new set of images by its size. An emptied
  // pane is remembered but not noted, so the length of `::shows` is the number of renders shown.
  // `settle` waits until no temporary file is left and then 500 ms more, so that a stale result
  // would have had time to appear before the counts are read. Each step clears `::shows` first.
  WindowRun run = box.run(with_dialogs(R"TCL(
    # Every distinct set of page images the pane shows, as its count of images, from now on.
    set ::shows {}
    set ::seen {}
    proc watch {} {
      set now [pv_images]
      if {$now ne $::seen} { set ::seen $now; if {$now ne {}} { lappend ::shows [llength $now] } }
      after 3 watch
    }
    proc photo_not_white {img} {
      set w [image width $img]
      set h [image height $img]
      for {set y 0} {$y < $h} {incr y 3} {
        for {set x 0} {$x < $w} {incr x 3} { if {[$img get $x $y] ne "255 255 255"} { return 1 } }
      }
      return 0
    }
    # The renders running now: each holds its temporary file from start to end.
    proc running {} { llength [glob -nocomplain -directory $::env(TMPDIR) wypis_pv_*] }
    # Waits until the renders have ended and their results have had time to arrive.
    proc settle {} { ::dlg::until {[running] == 0} 120000; tv::test::wait 500 }
    tv::test::show
    load $::env(TV_SAMPLE)
    # Tk's own images (of the file dialog among others); the preview's first page comes 250 ms later.
    set ::before [image names]
    watch
    ::dlg::until {[llength $::shows] == 1}
    tv::test::put "first row" "$::shows [pv_texts] [photo_not_white [lindex [pv_images] 0]]"
    set img [lindex [pv_images] 0]
    tv::test::put "photo size" "[image width $img] [winfo width .panes.nb.preview.canvas]"
    # A click on the second row previews that row.
    set ::shows {}
    click_cell 1 nr
    ::dlg::until {[llength $::shows] == 1}
    tv::test::put "old image" [expr {$img in [image names]}]
    tv::test::put "clicked row" "[llength [pv_images]] [photo_not_white [lindex [pv_images] 0]]"
    # Five clicks 100 ms apart: one render, 250 ms after the last. Whether each click came less than
    # 250 ms after the one before is measured; a loaded machine's pause between two lets a render begin
    # there, and the five clicks are made again.
    proc five_clicks {} {
      set quick 1
      set last {}
      foreach r {0 1 2 1 0} {
        $::t see $r
        update
        lassign [$::t bbox $r nr] x y
        set now [clock milliseconds]
        if {$last ne "" && $now - $last >= 249} { set quick 0 }
        set last $now
        event generate $::t <ButtonPress-1> -x [expr {$x + 3}] -y [expr {$y + 3}]
        event generate $::t <ButtonRelease-1> -x [expr {$x + 3}] -y [expr {$y + 3}]
        tv::test::wait 100
      }
      return $quick
    }
    for {set try 0} {$try < 5} {incr try} {
      set ::shows {}
      set quick [five_clicks]
      ::dlg::until {[llength $::shows] >= 1}
      settle
      if {$quick} break
    }
    tv::test::put "five clicks" [llength $::shows]
    set ours {}
    foreach i [image names] { if {$i ni $::before} { lappend ours $i } }
    tv::test::put "photos" "[lsort $ours] | [lsort [pv_images]]"

    set ::shows {}
    load_and_wait $::env(TV_BIG) 60000
    # The load's own preview (of the first row) is shown and ended before the requests below.
    ::dlg::until {[llength $::shows] >= 1} 120000
    settle
    # A slow render of every parcel, then a newer request of one row while it runs.
    set ::shows {}
    tv::test::press .selbar.all
    # The render starts 250 ms after the press, on a worker that a loaded machine may start later.
    ::dlg::until {[running] > 0}
    tv::test::put "slow render running" [running]
    tv::test::press .selbar.none
    ::dlg::until {[llength $::shows] >= 1} 120000
    settle
    tv::test::put "stale dropped" "[llength $::shows] [expr {[lindex $::shows 0] < 30}] [join [pv_texts] |]"
    # The same render outrun by detaching the file.
    set ::shows {}
    tv::test::press .selbar.all
    ::dlg::until {[running] > 0}
    tv::test::put "render running at detach" [running]
    tv::test::press .filebar.clear_gml
    settle
    tv::test::put "detached" "[llength $::shows] [join [pv_texts] |]"
    # Every parcel: 30 pages and the note, scrolled by the wheel.
    set ::shows {}
    load_and_wait $::env(TV_BIG) 60000
    ::dlg::until {[llength $::shows] >= 1} 120000
    settle
    tv::test::press .selbar.all
    ::dlg::until {[llength [pv_images]] == 30} 120000
    tv::test::put "cut" "[llength [pv_images]] [pv_texts]"
    set c .panes.nb.preview.canvas
    tv::test::put "scrollregion" [$c cget -scrollregion]
    event generate $c <Button-5>
    event generate $c <Button-5>
    update
    set down [lindex [$c yview] 0]
    event generate $c <Button-4>
    event generate $c <Button-4>
    update
    tv::test::put "wheel" "[expr {$down > 0}] [lindex [$c yview] 0]"
    settle
    tv::test::finish
  )TCL"),
                          {"TV_SAMPLE=" + SAMPLE.string(), "TV_BIG=" + big.string(), "TMPDIR=" + tmp.string()}, 400);
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");
  // One show of one page, no text (hence two spaces), and a pixel that is not white, so the page
  // is really drawn.
  EXPECT_EQ(run.get("first row"), "1  1");
  // The first row's image is no longer among Tk's image names once the second row is shown.
  EXPECT_EQ(run.get("old image"), "0");
  EXPECT_EQ(run.get("clicked row"), "1 1");
  // The clicks come 100 ms apart and the render waits 250 ms, so each click restarts the wait and
  // the last one alone leads to a render. A round with a gap of 249 ms or more is repeated, at
  // most five rounds in all.
  EXPECT_EQ(run.get("five clicks"), "1");
  // Only the images shown are alive: the replaced ones were deleted.
  const std::string photos = run.get("photos");
  // The text holds the images made since the start, " | ", and the images on show. The separator
  // is three characters long, which gives the +3 below.
  const std::size_t bar = photos.find(" | ");
  ASSERT_NE(bar, std::string::npos) << photos;
  EXPECT_EQ(photos.substr(0, bar), photos.substr(bar + 3));
  // Two empty sides would be equal as well, so the comparison means something only if there is an
  // image.
  EXPECT_FALSE(photos.substr(0, bar).empty());
  // The render of every parcel (30 pages) never shows: the one-row render of the newer request stays.
  EXPECT_EQ(run.get("slow render running"), "1");
  // One show, of fewer than 30 pages, and no text after it. A second show would be the old render
  // arriving late.
  EXPECT_EQ(run.get("stale dropped"), "1 1 ");
  EXPECT_EQ(run.get("render running at detach"), "1");
  // Detaching the file while its render runs leads to no show at all, and the pane returns to its
  // hint.
  EXPECT_EQ(run.get("detached"), "0 (zaznacz działkę lub kliknij wiersz, aby zobaczyć podgląd)");
  // 30 images and one text about the cut. The total number of pages stays open, so the check takes
  // the two ends of the sentence.
  const std::string cut = run.get("cut");
  EXPECT_TRUE(cut.starts_with("30 {… podgląd ograniczony do 30 z ")) << cut;
  EXPECT_TRUE(cut.ends_with(" stron}")) << cut;
  // Two wheel steps down moved the view, and two steps up brought it back exactly to the top.
  EXPECT_EQ(run.get("wheel"), "1 0.0");
  // The name in the message is read only if the check fails, that is, when the folder holds a
  // file. `front` on an empty list would be undefined.
  EXPECT_TRUE(fs::is_empty(tmp)) << names_in(tmp).front();
}

// Without the rasteriser the notice stays through loading, clicks in the list and on the map and
// detaching, no render starts, and the requests, the exports and the map work.
TEST(PreviewWindow, WithoutThePluginTheNoticeStaysAndTheRestWorks) {
  WindowSandbox box;
  // Deletes the sandbox's copy. Where it was never built the call does nothing, so the test runs
  // in both kinds of build.
  fs::remove(box.dir() / "libterravid_raster.so");
  const fs::path out = box.dir() / "out";
  const fs::path tmp = box.dir() / "tmp";
  fs::create_directories(out);
  fs::create_directories(tmp);
  // `canvas_state` describes each item on the canvas by type, text, place and colour, so an extra
  // item or a moved notice would show. Row 1 is clicked before the requests: the PDF of all
  // parcels still takes 3, while the split and the exports take the ticked one. The click on the
  // map comes after them, so that the parcel it ticks does not change their counts.
  WindowRun run = box.run(with_dialogs(R"TCL(
    set c .panes.nb.preview.canvas
    proc canvas_state {} {
      set c .panes.nb.preview.canvas
      set out {}
      foreach i [$c find all] { lappend out "[$c type $i] [$c itemcget $i -text] [$c coords $i] [$c itemcget $i -fill]" }
      return [join $out |]
    }
    tv::test::show
    tv::test::put start [canvas_state]
    load_and_wait $::env(TV_SAMPLE)
    click_cell 1 nr
    tv::test::wait 1000
    tv::test::put clicked [canvas_state]
    ::dlg::answer [list file $::env(TV_OUT)/wykaz.pdf] {box no}
    tv::test::press .actions.pdf_all
    until_done
    ::dlg::answer [list dir $::env(TV_OUT)/set] {box no}
    tv::test::press .actions.split_dz
    until_done
    ::dlg::answer [list file $::env(TV_OUT)/lista.xlsx] {box no} [list file $::env(TV_OUT)/wykaz.csv] {box no}
    tv::test::press .actions.xlsx
    tv::test::press .actions.csv
    # The map draws the parcels, and a click on the first one ticks it in the list.
    .panes.nb select .panes.nb.map
    tv::test::wait_map
    set m .panes.nb.map.canvas
    lassign [$m coords [lindex [$m find withtag dz0] end]] x y
    event generate $m <ButtonPress-1> -x [expr {int($x)}] -y [expr {int($y)}]
    event generate $m <ButtonRelease-1> -x [expr {int($x)}] -y [expr {int($y)}]
    update
    tv::test::put map "[llength [$m find withtag dz0]] [llength [$m find withtag dz2]] [$::t set 0 sel] [$::t set 1 sel]"
    .panes.nb select .panes.nb.preview
    tv::test::wait 1000
    tv::test::put "map clicked" [canvas_state]
    tv::test::press .filebar.clear_gml
    tv::test::wait 500
    tv::test::put detached [canvas_state]
    ::dlg::report
    tv::test::finish
  )TCL"),
                          {"TV_SAMPLE=" + SAMPLE.string(), "TV_OUT=" + out.string(), "TMPDIR=" + tmp.string()});
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");
  // The whole canvas is this one item at 12, 12 in white. The same text is expected at the start,
  // after the row click, after the map click and after detaching.
  const std::string notice = "text (podgląd niedostępny — brak libterravid_raster.so) 12.0 12.0 #fff";
  EXPECT_EQ(run.get("start"), notice);
  EXPECT_EQ(run.get("clicked"), notice);
  // Two map items each for the first and the third parcel. The first mark was set by the click on
  // the map, the second by the earlier click on the row.
  EXPECT_EQ(run.get("map"), "2 2 ☑ ☑");
  EXPECT_EQ(run.get("map clicked"), notice);
  EXPECT_EQ(run.get("detached"), notice);
  // The closing line feed shows that further status lines came after it, from the split that
  // follows.
  EXPECT_TRUE(has(run.get("status"), "Zapisano 3 działek -> wykaz.pdf\n")) << run.get("status");
  // The clicked row is ticked: the split and the exports take it alone.
  EXPECT_TRUE(has(run.get("status"), "Generowanie 1 / 1 PDF…\nZapisano 1 PDF -> set  (+ ZIP)\n")) << run.get("status");
  EXPECT_TRUE(has(run.get("status"), "Wyeksportowano 1 działek -> 5 plików CSV")) << run.get("status");
  EXPECT_TRUE(has(pdf_text(out / "wykaz.pdf"), "WYKAZ Z REJESTRU GRUNTÓW"));
  EXPECT_EQ(names_in(out / "set").size(), 1u);
  EXPECT_TRUE(fs::exists(out / "lista.xlsx"));
  EXPECT_TRUE(fs::exists(out / "wykaz_dzialki.csv"));
  // A render keeps a temporary file while it runs, so an empty folder fits with none having been
  // left unfinished.
  EXPECT_TRUE(fs::is_empty(tmp));
}

// Closing the window while a split and a large PDF are being written ends the program at once and leaves
// no temporary file: the files already renamed stay, and the PDF's old file keeps its content.
TEST(GenerationWindow, ClosingDuringASplitAndAPdfLeavesNoTemporaryFile) {
  // With 6000 parcels both requests run far longer than the driver needs to reach the third file,
  // so the close falls into the middle of both.
  WindowSandbox box;
  const fs::path big = box.dir() / "duzy.gml";
  copy_generated_export("grid-6000-7", big);
  const fs::path out = box.dir() / "out";
  fs::create_directories(out / "set");
  // An earlier file under the PDF's name. If the program wrote straight into it, the cut run would
  // leave it damaged, and the last check would notice.
  spill(out / "wykaz.pdf", "stary wykaz");
  // The PDF is started first and the split joins it. `finish` is called while both still write, so
  // it closes the program under running workers. Both conditions, progress and the unfinished PDF,
  // are noted just before that.
  WindowRun run = box.run(with_dialogs(R"TCL(
    tv::test::show
    load_and_wait $::env(TV_BIG) 60000
    ::dlg::answer [list file $::env(TV_OUT)/wykaz.pdf] {box yes}
    tv::test::press .actions.pdf_all
    ::dlg::answer [list dir $::env(TV_OUT)/set]
    tv::test::press .actions.split_dz
    # Closed as soon as a few files of the split are written, long before either request ends.
    tv::test::put progress [::dlg::until {[lsearch -glob $::dlg::status "Generowanie 3 / *"] >= 0} 60000]
    tv::test::put "pdf running" [expr {[lsearch -glob $::dlg::status "Zapisano * działek*"] < 0}]
    ::dlg::report
    tv::test::finish
  )TCL"),
                          {"TV_BIG=" + big.string(), "TV_OUT=" + out.string()}, 120);
  ASSERT_EQ(run.status, 0) << run.dump();
  // The wait gave 1, so its condition was met and the close came after files had been written.
  EXPECT_EQ(run.get("progress"), "1") << run.get("status");
  // Had the PDF already been finished, the check of its old content would say nothing about a cut
  // one, so the test stops here.
  ASSERT_EQ(run.get("pdf running"), "1") << run.get("status");
  const std::vector<std::string> left = names_in(out / "set");
  // An empty folder would pass the loop below without checking a single file.
  EXPECT_FALSE(left.empty());
  for (const std::string& name : left) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(name.starts_with(".")) << "a temporary file stayed";
    // A file under its final name is complete.
    EXPECT_TRUE(slurp(out / "set" / name).ends_with("%%EOF\n"));
  }
  // The exact list of names also excludes an archive and a temporary file of the PDF beside the
  // folder.
  EXPECT_EQ(names_in(out), (std::vector<std::string>{"set", "wykaz.pdf"}));
  EXPECT_EQ(slurp(out / "wykaz.pdf"), "stary wykaz");
}

// Closing the window during a split of 2 000 files with ZIP ends the program within 0.3 s, whether the
// close comes from the window manager's button while the program waits for events or inside a nested
// event loop, or the window is destroyed: no file is begun after the close, and no temporary file stays.
TEST(GenerationWindow, ClosingDuringASplitEndsAtOnceAndBeginsNoFile) {
  // The cases share one driver and differ in its last lines, which are appended as text.
  struct Case {
    const char* what;
    const char* close;  // the driver's last lines, after the progress
  };
  // The first case lets the script end, so the close meets the program's own event loop. The
  // second waits 10 s in a nested loop, far beyond the limit, so ending in time means the close
  // broke out of it. The third sends nothing: it waits until the helper is watching the folder and
  // then destroys the window itself, since a close before that would miss events.
  constexpr Case kCases[] = {
      {"close button, event loop", "exec $::env(TV_CLOSE) [wm frame .] [pid] $set $report &"},
      {"close button, nested loop", "exec $::env(TV_CLOSE) [wm frame .] [pid] $set $report &\ntv::test::wait 10000"},
      {"destroyed", R"TCL(
        exec $::env(TV_CLOSE) --destroy [pid] $set $report &
        while {![file exists $report.watching]} { after 1 }
        destroy .)TCL"},
  };
  WindowSandbox box;
  const fs::path gml = box.dir() / "dzialki.gml";
  // Generated once, as the cases only read it.
  copy_generated_export("grid-2000-11", gml);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const fs::path out = box.dir() / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    const fs::path report = box.dir() / "close-report";
    // A report from the case before would end the wait below at once and be read as this one's.
    // The ".watching" file goes too, or the third case would destroy the window before the new
    // watch exists.
    fs::remove(report);
    fs::remove(report.string() + ".watching");
    // The close is prepared once the progress has three digits, so at least 100 files have been
    // written. `save` stores the noted values beforehand, because no `finish` follows: the close
    // itself ends the run. Four threads are set so that the number of files begun late has a known
    // bound.
    WindowRun run = box.run(with_dialogs(R"TCL(
      tv::test::show
      load_and_wait $::env(TV_GML) 60000
      set set [file join $::env(TV_OUT) set]
      set report $::env(TV_REPORT)
      ::dlg::answer [list dir $set]
      tv::test::press .actions.split_dz
      tv::test::put progress [::dlg::until {[lsearch -regexp $::dlg::status {^Generowanie [1-9][0-9][0-9] / 2000 }] >= 0} 60000]
      tv::test::put zip [set ::tv::zip]
      tv::test::save
      )TCL" + std::string(c.close)),
                            {"TV_GML=" + gml.string(), "TV_OUT=" + out.string(), "TV_REPORT=" + report.string(),
                             std::string("TV_CLOSE=") + TERRAVID_CLOSE_REQUEST, "TERRAVID_THREADS=4"},
                            120);
    ASSERT_EQ(run.status, 0) << run.dump();
    EXPECT_EQ(run.get("progress"), "1") << run.dump();
    // With the mark on, an archive would follow the last file, so the cut run must leave that out
    // too.
    EXPECT_EQ(run.get("zip"), "1");
    // The watch ends with the process; the test's own run may end first.
    for (int i = 0; i < 1000 && !fs::exists(report); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The helper writes the report under another name and renames it, so a report that exists can
    // be read whole.
    const std::string text = slurp(report);
    ASSERT_TRUE(text.starts_with("ms ")) << text;
    // `stoi` starts after "ms " and stops at the line feed, so the rest of the report does not
    // disturb it.
    EXPECT_LE(std::stoi(text.substr(3)), TERRAVID_CLOSE_LIMIT_MS) << text.substr(0, 200);
    // Files begun after the close was sent, before and after the program began to end (its first removal
    // of a temporary file, where the file system gives them names; unnamed ones leave nothing to remove):
    // each of the four workers may begin a file or two before the close reaches the program (in the
    // sanitizer build, whose event loop lags further behind its workers, up to four), none after.
    std::size_t begun = 0, begun_at_end = 0;
    // Stays set from the first removal on. For example created, created, deleted, created gives 2
    // files begun before the end and 1 at the end, and that 1 fails the test.
    bool ending = false;
    std::vector<std::string> left;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t tab = line.find('\t');
      // The line with the time has no tab and is passed over.
      if (tab == std::string::npos) continue;
      const std::string kind = line.substr(0, tab);
      // Updated before the counting, so that the lines after a removal go to the second counter.
      ending = ending || kind == "deleted";
      if (kind == "created") ++(ending ? begun_at_end : begun);
      if (kind == "left") left.push_back(line.substr(tab + 1));
    }
    // After the program has begun to end, no worker may start another file.
    EXPECT_EQ(begun_at_end, 0u) << text.substr(0, 2000);
#if defined(__SANITIZE_ADDRESS__)
    // Four workers with up to four files each.
    EXPECT_LE(begun, 16u) << text.substr(0, 2000);
#else
    // Four workers with up to two files each.
    EXPECT_LE(begun, 8u) << text.substr(0, 2000);
#endif
    // The driver saw a three-digit count before the close, and finished files are kept.
    EXPECT_GE(left.size(), 100u);
    // All 2000 would mean that the split had ended before the close, and nothing was interrupted.
    EXPECT_LT(left.size(), 2000u);
    for (const std::string& name : left) {
      SCOPED_TRACE(name);
      EXPECT_FALSE(name.starts_with(".")) << "a temporary file stayed";
    }
    // No archive of a cut run, and no temporary file of it.
    EXPECT_EQ(names_in(out), std::vector<std::string>{"set"});
  }
}

}  // namespace
}  // namespace terravid::test
