// The window started by a user under real limits on its threads and its address space (a user id of the
// test's own, when the tests run as root): what it does with a 2 000-parcel export, read back from the
// window and the disk.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "terravid/base/failure.hpp"
#include "tests/app/window/request_helpers.hpp"
#include "tests/app/window/window_harness.hpp"
#include "tests/support/pdf_tools.hpp"
#include "tests/test_files.hpp"

namespace terravid::test {
namespace {

namespace fs = std::filesystem;

// The hidden files under `dir`: the outputs' temporary files (".….pdf.0.tmp", ".….part") are hidden.
std::vector<std::string> hidden_under(const fs::path& dir) {
  std::vector<std::string> out;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    if (e.path().filename().string().starts_with(".")) out.push_back(fs::relative(e.path(), dir).string());
  }
  return out;
}

// Loads the export, asks for the split per parcel with ZIP at once (while the map's work and the first
// row's preview start beside it), then for the PDF of every parcel, then previews a clicked row; what
// each request's dialogs and last status said is read back under its name.
constexpr std::string_view kDriver = R"TCL(
  # Asks for a request with the answers to its dialogs and waits until it has ended and its last box has
  # been answered.
  proc request {name button args} {
    ::dlg::reset
    ::dlg::answer {*}$args
    tv::test::press $button
    until_done 600000
    ::dlg::until {[llength $::dlg::script] == 0} 20000
    tv::test::put "$name dialogs" [join $::dlg::log "\n"]
    tv::test::put "$name status" [::dlg::last_status]
  }
  tv::test::show
  load_and_wait $::env(TV_GML) 120000
  tv::test::put loaded [::dlg::last_status]
  request split .actions.split_dz [list dir $::env(TV_OUT)/set] {box ok|no}
  request pdf .actions.pdf_all [list file $::env(TV_OUT)/wszystkie.pdf] {box ok|no}
  if {$::env(TV_PREVIEW)} {
    # Cleared first, so that what shows next is the clicked row's render or its failure.
    set c .panes.nb.preview.canvas
    $c delete all
    click_cell 1 nr
    ::dlg::until {[llength [pv_images]] > 0 || [pv_texts] ne ""} 120000
    tv::test::put preview "[llength [pv_images]] [pv_texts]"
    # A render holds its temporary file until it ends.
    ::dlg::until {[glob -nocomplain -directory $::env(TMPDIR) wypis_pv_*] eq ""} 60000
  }
  tv::test::put zip [set ::tv::zip]
  tv::test::put rows [llength [rows]]
  tv::test::finish
)TCL";

// Whether the window opens: Tcl needs two threads, the event loop's and its notifier's, which it starts
// when it first waits for events; with room for two or three only, the start's own workers (the update
// check among them) may hold the last one then, and the start ends with the one Polish line.
enum class Start { fails, may_fail, opens };

struct Limit {
  const char* what;
  SystemLimits limits;
  Start start;
  bool whole;  // every request ends whole: the limit leaves room for all of them
};

// Under each limit the start either fails with the one Polish line and status 1, or the export loads and
// each request ends whole or with the box that names what the limit refused (threads, or memory); the
// list stays, the program goes on, nothing reaches the error stream and no temporary file stays. The
// split is asked for right after the load, while the map's work and the first row's preview start beside
// it: under a few threads their workers and pango's helper threads compete for the last room.
TEST(LimitsWindow, UnderEachLimitTheStartFailsInPolishOrEveryRequestEndsWholeOrWithTheBox) {
  const Limit kLimits[] = {
      {"nproc 1", {.nproc = 1}, Start::fails, false},
      {"nproc 2", {.nproc = 2}, Start::may_fail, false},
      {"nproc 3", {.nproc = 3}, Start::may_fail, false},
      {"nproc 6", {.nproc = 6}, Start::opens, true},
      {"nproc 10", {.nproc = 10}, Start::opens, true},
      {"ulimit -v 450000", {.address_space_kb = 450000}, Start::opens, false},
      {"ulimit -v 800000", {.address_space_kb = 800000}, Start::opens, false},
      {"ulimit -v 1500000", {.address_space_kb = 1500000}, Start::opens, true},
  };
  WindowSandbox box;
  if (const std::string why = box.limits_unavailable(); !why.empty()) GTEST_SKIP() << why;
  const fs::path gml = box.dir() / "dzialki.gml";
  copy_generated_export("grid-2000-11", gml);
  const bool preview = fs::exists(box.dir() / "libterravid_raster.so");
  if (!preview) std::cout << "[ note     ] libterravid_raster.so was not built: no preview is asked for\n";
  const fs::path out = box.dir() / "out";
  const fs::path tmp = box.dir() / "tmp";
  for (const Limit& l : kLimits) {
    SCOPED_TRACE(l.what);
    // What the limit refuses is what a failure names.
    const std::string refused = l.limits.nproc != 0 ? THREAD_LIMIT_TEXT : OUT_OF_MEMORY_TEXT;
    if (l.limits.nproc != 0 && ::geteuid() != 0) {
      std::cout << "[ skipped  ] " << l.what << ": the limit would count this user's other processes too\n";
      continue;
    }
#if defined(__SANITIZE_ADDRESS__)
    if (l.limits.address_space_kb != 0) {
      std::cout << "[ skipped  ] " << l.what << ": the sanitizer's shadow memory does not fit under the limit\n";
      continue;
    }
#endif
    fs::remove_all(out);
    fs::remove_all(tmp);
    fs::create_directories(out);
    fs::create_directories(tmp);
    box.set_limits(l.limits);
    const WindowRun run = box.run(with_dialogs(kDriver),
                                  {"TV_GML=" + gml.string(), "TV_OUT=" + out.string(), "TMPDIR=" + tmp.string(),
                                   std::string("TV_PREVIEW=") + (preview ? "1" : "0")},
                                  900);
    if (l.start == Start::fails || (l.start == Start::may_fail && run.status != 0)) {
      EXPECT_EQ(run.status, 1) << run.dump();
      EXPECT_EQ(run.err, "terravid-desktop: " + refused + "\n");
      EXPECT_TRUE(run.results.empty()) << run.dump();
      EXPECT_TRUE(fs::is_empty(out));
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.dump();
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.get("loaded").starts_with("Wczytano 2000 działek")) << run.get("loaded");
    EXPECT_EQ(run.get("rows"), "2000");
    EXPECT_EQ(run.get("zip"), "1");

    const std::string split = run.get("split dialogs");
    const std::string split_head = "dir Katalog na PDF-y (1 plik / działkę)\n";
    if (run.get("split status") == "Zapisano 2000 PDF -> set  (+ ZIP)") {
      EXPECT_EQ(split, split_head + "box Gotowe|Zapisano 2000 PDF do:\n" + (out / "set").string() +
                           "  (+ ZIP)\nOtworzyć katalog?");
      EXPECT_EQ(names_in(out / "set").size(), 2000u);
      EXPECT_EQ(pdf_tools::run("unzip -Z1 '" + (out / "set.zip").string() + "' | wc -l"), "2000\n");
    } else {
      EXPECT_FALSE(l.whole) << split;
      EXPECT_EQ(run.get("split status"), "Błąd.");
      EXPECT_TRUE(split.starts_with(split_head + "box Błąd generowania|" + refused +
                                    "\n\nPrzebieg:\n  operacja: podział na pliki PDF (1 plik / działkę)\n"))
          << split;
      EXPECT_FALSE(fs::exists(out / "set.zip"));
    }
    // A file under its final name is whole, whichever way the split ended.
    for (const std::string& name : names_in(out / "set")) {
      if (!slurp(out / "set" / name).ends_with("%%EOF\n")) ADD_FAILURE() << name << " is cut short";
    }

    const std::string pdf = run.get("pdf dialogs");
    const std::string pdf_head = "file save wykaz.pdf .pdf {{{PDF (*.pdf)} *.pdf}}\n";
    if (run.get("pdf status") == "Zapisano 2000 działek -> wszystkie.pdf") {
      EXPECT_EQ(pdf, pdf_head + "box Gotowe|Zapisano wykaz (2000 działek).\nOtworzyć plik?");
      const std::string bytes = slurp(out / "wszystkie.pdf");
      EXPECT_TRUE(bytes.starts_with("%PDF-") && bytes.ends_with("%%EOF\n")) << bytes.size() << " bytes";
    } else {
      EXPECT_FALSE(l.whole) << pdf;
      EXPECT_EQ(run.get("pdf status"), "Błąd.");
      EXPECT_EQ(pdf, pdf_head + "box Błąd generowania|" + refused +
                         "\n\nPrzebieg:\n  operacja: generowanie wykazu PDF\n  plik: „" +
                         (out / "wszystkie.pdf").string() + "\"\n  działek: 2000\n");
      EXPECT_FALSE(fs::exists(out / "wszystkie.pdf"));
    }

    if (preview) {
      const std::string shown = run.get("preview");
      if (l.whole) {
        EXPECT_EQ(shown, "1 ");
      } else {
        EXPECT_TRUE(shown == "1 " || shown == "0 {(nie udało się wygenerować podglądu)}") << shown;
      }
    }
    EXPECT_EQ(hidden_under(out), std::vector<std::string>{});
    EXPECT_EQ(names_in(tmp), std::vector<std::string>{});
  }
}

// Loads the export, waits until the map's work holds every thread the limit gives (its workers still
// making shapes or labels), asks for one request and waits for its end; what its dialogs and last status
// said, and the threads the map held when it was asked, are read back.
constexpr std::string_view kDuringMapDriver = R"TCL(
  proc threads {} {
    set f [open /proc/self/status]
    set text [read $f]
    close $f
    regexp {Threads:\s+(\d+)} $text -> n
    return $n
  }
  tv::test::show
  load_and_wait $::env(TV_GML) 120000
  tv::test::put held [::dlg::until {$::tv::map_busy && [threads] >= $::env(TV_NPROC)} 120000]
  ::dlg::reset
  ::dlg::answer [list $::env(TV_DIALOG) $::env(TV_OUT)/$::env(TV_NAME)] {box ok|no}
  tv::test::press $::env(TV_BUTTON)
  until_done 900000
  ::dlg::until {[llength $::dlg::script] == 0} 20000
  tv::test::put dialogs [join $::dlg::log "\n"]
  tv::test::put status [::dlg::last_status]
  tv::test::finish
)TCL";

// Under a thread limit on three cores, a request asked for while the map's work holds every thread the
// limit gives comes first: the map's workers give their threads back, or the request waits for them,
// and it ends whole (the split with its archive: "spakuj do ZIP" is ticked at start). The map's work of
// a 20 000-parcel export lasts long enough to ask during it; eight workers (TERRAVID_THREADS) make it
// fill the limit whatever the machine's count of cores.
TEST(LimitsWindow, TwentyThousandParcelsRequestsAskedDuringTheMapsWorkEndWhole) {
  struct Case {
    const char* what;
    const char* button;
    const char* dialog;  // the answer's kind: file or dir
    const char* name;    // the output under the run's folder
    std::size_t files;   // the PDF files it writes
    std::string status;
    std::string dialogs;  // the dialogs' log, "OUT" standing for the output's path
  };
  const Case kCases[] = {
      {"PDF of every parcel", ".actions.pdf_all", "file", "wszystkie.pdf", 1, "Zapisano 20000 działek -> wszystkie.pdf",
       "file save wykaz.pdf .pdf {{{PDF (*.pdf)} *.pdf}}\nbox Gotowe|Zapisano wykaz (20000 działek).\nOtworzyć plik?"},
      {"split per registration unit", ".actions.split_jrg", "dir", "set", 7186, "Zapisano 7186 PDF -> set  (+ ZIP)",
       "dir Katalog na PDF-y (1 plik / JRG)\nbox Gotowe|Zapisano 7186 PDF do:\nOUT  (+ ZIP)\nOtworzyć katalog?"},
  };
  constexpr unsigned kNproc = 8;
  WindowSandbox box;
  if (const std::string why = box.limits_unavailable(); !why.empty()) GTEST_SKIP() << why;
  if (::geteuid() != 0) GTEST_SKIP() << "the limit would count this user's other processes too";
  const fs::path gml = box.dir() / "dzialki.gml";
  copy_generated_export("grid-20000-7", gml);
  const fs::path out = box.dir() / "out";
  const fs::path tmp = box.dir() / "tmp";
  box.set_limits({.nproc = kNproc, .cores = 3});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out);
    fs::remove_all(tmp);
    fs::create_directories(out);
    fs::create_directories(tmp);
    const fs::path target = out / c.name;
    const WindowRun run =
        box.run(with_dialogs(kDuringMapDriver),
                {"TV_GML=" + gml.string(), "TV_OUT=" + out.string(), "TMPDIR=" + tmp.string(),
                 "TV_NPROC=" + std::to_string(kNproc), std::string("TV_DIALOG=") + c.dialog,
                 std::string("TV_NAME=") + c.name, std::string("TV_BUTTON=") + c.button, "TERRAVID_THREADS=8"},
                900);
    ASSERT_EQ(run.status, 0) << run.dump();
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.get("held"), "1") << "the map's work never held every thread";
    EXPECT_EQ(run.get("status"), c.status);
    std::string dialogs = c.dialogs;
    if (const std::size_t at = dialogs.find("OUT"); at != std::string::npos) dialogs.replace(at, 3, target.string());
    EXPECT_EQ(run.get("dialogs"), dialogs);
    std::vector<fs::path> pdfs = {target};
    if (fs::is_directory(target)) {
      pdfs.clear();
      for (const std::string& name : names_in(target)) pdfs.push_back(target / name);
    }
    EXPECT_EQ(pdfs.size(), c.files);
    if (fs::is_directory(target)) {
      EXPECT_EQ(pdf_tools::run("unzip -Z1 '" + target.string() + ".zip' | wc -l"), std::to_string(c.files) + "\n");
    }
    for (const fs::path& pdf : pdfs) {
      const std::string bytes = slurp(pdf);
      if (!bytes.starts_with("%PDF-") || !bytes.ends_with("%%EOF\n")) ADD_FAILURE() << pdf << " is not whole";
    }
    EXPECT_EQ(hidden_under(out), std::vector<std::string>{});
    EXPECT_EQ(names_in(tmp), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace terravid::test
