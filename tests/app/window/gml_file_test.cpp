// Loading and detaching a register file in the running window: the open dialog, the labels, the
// warning bar, the list, failed loads that keep what was loaded, and detaching.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/logic/gml_texts.hpp"
#include "app/logic/parcel_rows.hpp"
#include "terravid/checks/checks.hpp"
#include "terravid/register/reader.hpp"
#include "tests/app/window/file_dialogs.hpp"
#include "tests/app/window/window_harness.hpp"

namespace terravid::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(TERRAVID_TEST_DATA) / "sample" / "przyklad.gml";
const fs::path kWarnings = fs::path(TERRAVID_TEST_DATA) / "window" / "ostrzezenia.gml";

// The rows as the list should show them in its default order, as all_rows reads them back.
std::string expected_rows(const fs::path& gml, const std::vector<std::string>& ticked = {}) {
  const Register reg = parse(gml);
  const ProblemSet problem(check(reg.dzialki));
  std::string out;
  std::size_t vi = 0;
  for (std::uint32_t i : app::list_order(reg.dzialki, reg.meta, std::nullopt, false)) {
    const app::RowCells c = app::row_cells(reg.meta, problem, reg.dzialki[i]);
    const bool on = std::find(ticked.begin(), ticked.end(), std::to_string(i)) != ticked.end();
    if (!out.empty()) out += '\n';
    out += std::string(on ? "☑" : "☐") + "|" + c.nr + "|" + c.obreb + "|" + c.jrg + "|" + c.uzytki + "|" + c.pow + "|" +
           c.wlad + " #" + std::string(app::tag_name(app::base_tag(on, problem.contains(reg.dzialki[i]), vi++)));
  }
  return out;
}

TEST(GmlFileWindow, LoadsFailsKeepingWhatWasLoadedAndDetaches) {
  WindowSandbox box;
  const fs::path text = box.dir() / "notatka.gml";
  std::ofstream(text) << "to nie jest GML\n";
  const fs::path cut = box.dir() / "obciety.gml";
  std::ofstream(cut) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-";
  box.write_config(R"({"woj": "  ", "powiat": "wierzbiński"})");

  WindowRun run = box.run(file_dialogs() + R"TCL(
    # Rows whose values, read afresh from their string form, differ from their elements.
    proc string_forms_differing {} {
      set out {}
      foreach id [rows] {
        set v [$::t item $id -values]
        set s [string range $v 0 end]
        if {[llength $s] != [llength $v]} { lappend out $id; continue }
        foreach a $s b $v { if {$a ne $b} { lappend out $id; break } }
      }
      return $out
    }
    tv::test::show
    tv::test::put start [list_state]
    open_gml {)TCL" + kSample.string() +
                          R"TCL(}
    tv::test::put "sample" [list_state]
    tv::test::put "sample rows" [all_rows]
    tv::test::put "sample string forms" [string_forms_differing]
    tv::test::put "form" "$::tv::form(licencja)|$::tv::form(woj)|$::tv::form(powiat)"
    foreach c [$t cget -columns] { lappend widths "[$t column $c -width]/[$t column $c -minwidth]" }
    tv::test::put "widths" $widths
    tv::test::put "measured nr" [expr {max([font measure TkHeadingFont "Nr działki"] + 16, [font measure TkDefaultFont "201"]) + 18}]
    tv::test::put "measured sel" [expr {max(64, [font measure TkHeadingFont "☐  zazn."] + 16, [font measure TkHeadingFont "☑  zazn."] + 16)}]

    open_gml {)TCL" + kWarnings.string() +
                          R"TCL(}
    tv::test::put "warnings" [list_state]
    tv::test::put "warnings rows" [all_rows]
    tv::test::put "warnings string forms" [string_forms_differing]
    tv::test::put "bar" [.warnbar.view.dane cget -text]
    set set_widths {}
    set measured {}
    foreach c [lrange [$t cget -columns] 1 end] {
      lappend set_widths [$t column $c -width]
      set w [expr {[font measure TkHeadingFont [$t heading $c -text]] + 16}]
      foreach r [rows] { set w [expr {max($w, [font measure TkDefaultFont [$t set $r $c]])}] }
      lappend measured [expr {min($w + 18, 620)}]
    }
    tv::test::put "warnings widths" $set_widths
    tv::test::put "measured widths" $measured
    tv::test::put "stacking" [pack slaves .]
    update
    tv::test::put "status room" [expr {[winfo width .actions.status] >= [winfo reqwidth .actions.status]}]
    tv::test::put "size" "[winfo width .]x[winfo height .]"
    click_cell [lindex [rows] 0] sel
    proc kept {} { return [list [.filebar.file cget -text] [.selbar.count cget -text] [.warnbar.view.dane cget -text] [winfo manager .warnbar] [winfo manager .feedback] [all_rows]] }
    set before [kept]

    after 20 [list answer_box "box text" ok]
    open_gml {)TCL" + text.string() +
                          R"TCL(}
    tv::test::put "after text" [expr {[kept] eq $before}]
    tv::test::put "status text" [.actions.status cget -text]
    after 20 [list answer_box "box cut" ok]
    open_gml {)TCL" + cut.string() +
                          R"TCL(}
    tv::test::put "after cut" [expr {[kept] eq $before}]
    .actions.status configure -text "bez zmian"
    open_gml ""
    tv::test::put "after cancel" [list_state]

    tv::test::press .filebar.clear_gml
    tv::test::put "detached" [list_state]
    tv::test::put "detached rows" [llength [rows]]
    tv::test::put "detached form" "$::tv::form(licencja)|$::tv::form(woj)"
    tv::test::press .filebar.clear_gml
    tv::test::put "detached twice" [list_state]
    tv::test::finish
  )TCL");
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");

  EXPECT_EQ(run.get("start"), "(brak pliku) / Gotowe. /  / ☐  zazn. / bar  button ");
  EXPECT_EQ(run.get("sample"),
            "przyklad.gml  •  działek: 3  •  JRG: 2 / Wczytano 3 działek (0 z ostrzeżeniem). / Pokazano: 3 • "
            "zaznaczono: 0 / ☐  zazn. / bar  button ");
  EXPECT_EQ(run.get("sample rows"), expected_rows(kSample));
  EXPECT_EQ(run.get("sample string forms"), "");
  // The licence code filled the empty field; the voivodeship field held blanks and keeps them.
  EXPECT_EQ(run.get("form"), "TV-2026-001|  |wierzbiński");
  const std::string widths = run.get("widths");
  // The tick column is as wide as its heading, ticked or not, with the heading's padding.
  const std::string sel = run.get("measured sel");
  EXPECT_TRUE(widths.starts_with(sel + "/" + sel + " " + run.get("measured nr") + "/50 ")) << widths;

  EXPECT_EQ(run.get("warnings"),
            "ostrzezenia.gml  •  działek: 3  •  JRG: 2 / Wczytano 3 działek (1 z ostrzeżeniem). / Pokazano: 3 • "
            "zaznaczono: 0 / ☐  zazn. / bar pack button pack");
  EXPECT_EQ(run.get("warnings rows"), expected_rows(kWarnings));
  EXPECT_EQ(run.get("warnings string forms"), "");
  EXPECT_NE(run.get("warnings rows").find(" ⚠|"), std::string::npos);
  EXPECT_EQ(run.get("bar"), app::warning_bar_text(parse(kWarnings).meta.warnings));
  // Every text column is as wide as Tk measures its widest cell (Polish letters, "⚠") or heading.
  EXPECT_EQ(run.get("warnings widths"), run.get("measured widths"));
  EXPECT_EQ(run.get("stacking"), ".filebar .actions .warnbar .feedback .form .selbar .panes");
  // The status line has a line of its own: room for the longer status, and the window keeps its size.
  EXPECT_EQ(run.get("status room"), "1");
  EXPECT_EQ(run.get("size"), "1180x720");

  // A failed load shows the box and keeps the list, the tick, the labels and the bar.
  for (const char* which : {"text", "cut"}) {
    SCOPED_TRACE(which);
    const std::string box_text = run.get(std::string("box ") + which);
    EXPECT_TRUE(box_text.starts_with("Błąd|Nie udało się wczytać GML:\nPlik ")) << box_text;
    // What was being done to which file and why, in Polish words only.
    const std::size_t detail = box_text.find("\n\nPrzebieg:\n  operacja: odczyt rejestru z pliku GML\n  plik: „");
    EXPECT_NE(detail, std::string::npos) << box_text;
    for (const char* code : {"::", "parse(", ".cpp"}) EXPECT_EQ(box_text.find(code), std::string::npos) << code;
    EXPECT_EQ(run.get(std::string("after ") + which), "1");
  }
  EXPECT_EQ(run.get("status text"), "Błąd.");
  // A cancelled dialog changes nothing, not even the status line.
  EXPECT_EQ(run.get("after cancel"),
            "ostrzezenia.gml  •  działek: 3  •  JRG: 2 / bez zmian / Pokazano: 3 • zaznaczono: 1 / ☐  zazn. / bar "
            "pack button pack");

  const std::string detached =
      "(brak pliku) / Odłączono plik GML — lista wyczyszczona. / Pokazano: 0 • zaznaczono: 0 / ☐  zazn. / bar  "
      "button ";
  EXPECT_EQ(run.get("detached"), detached);
  EXPECT_EQ(run.get("detached twice"), detached);
  EXPECT_EQ(run.get("detached rows"), "0");
  EXPECT_EQ(run.get("detached form"), "TV-2026-001|  ");
}

// The box of a file that cannot be loaded says why once, above what was being done, and breaks the
// paths in it between their folders: no word of it is wider than the box wraps its lines.
TEST(GmlFileWindow, AFailedLoadSaysItsCauseOnceAndKeepsPathsWhole) {
  WindowSandbox box;
  // A folder name long enough that a path in it is wider than the box.
  const fs::path dir = box.dir() / "dane ewidencyjne" / "powiat_wierzbinski" / "eksport_2024" / "gminy";
  fs::create_directories(dir);
  struct Case {
    const char* what;
    fs::path path;
    std::string bytes;
    std::string message;
  };
  const std::string not_xml = "Dane nie są dokumentem XML (zamiast znaczników zawierają tekst lub dane binarne).";
  const Case cases[] = {
      {"a picture renamed", dir / "obrazek.gml",
       std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(4096, 'x'),
       "Plik „" + (dir / "obrazek.gml").string() + "\" nie zawiera żadnego elementu XML: " + not_xml},
      {"a text file", dir / "notatka.gml", "To jest zwykly plik tekstowy.",
       "Plik „" + (dir / "notatka.gml").string() + "\" nie zawiera żadnego elementu XML: " + not_xml},
      {"an empty file", dir / "pusty.gml", "",
       "Plik „" + (dir / "pusty.gml").string() + "\" nie zawiera żadnego elementu XML: Dokument jest pusty."},
      // A file that exists but cannot be read, for every user: a link to the program's own memory, read from
      // address 0.
      {"an unreadable file", dir / "niedostepny.gml", "",
       "Nie można odczytać pliku „" + (dir / "niedostepny.gml").string() +
           "\": błąd wejścia/wyjścia (urządzenie lub dysk)."},
  };
  std::string driver = file_dialogs() + R"TCL(
    # "title|text" of the next box, and the words of its text wider than the box wraps its lines.
    proc read_box {key} {
      set w .__tk__messagebox
      if {![winfo exists $w] || ![winfo viewable $w]} { after 20 [list read_box $key]; return }
      set wrap [winfo pixels $w.msg [$w.msg cget -wraplength]]
      set wide {}
      foreach word [split [$w.msg cget -text] " \n"] {
        if {[font measure [$w.msg cget -font] $word] > $wrap} { lappend wide $word }
      }
      tv::test::put $key "[wm title $w]|[tv::test::box_text $w]"
      tv::test::put "$key wide" $wide
      $w.ok invoke
    }
    tv::test::show
  )TCL";
  for (const Case& c : cases) {
    if (c.path.filename() == "niedostepny.gml") {
      fs::create_symlink("/proc/self/mem", c.path);
    } else {
      spill(c.path, c.bytes);
    }
    driver += "after 20 [list read_box {" + std::string(c.what) + "}]\nopen_gml {" + c.path.string() + "}\n";
  }
  WindowRun run = box.run(driver + "tv::test::finish\n");
  ASSERT_EQ(run.status, 0) << run.dump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run.get(std::string(c.what) + " wide"), "");
    EXPECT_EQ(run.get(c.what), "Błąd|Nie udało się wczytać GML:\n" + c.message +
                                   "\n\nPrzebieg:\n  operacja: odczyt rejestru z pliku GML\n  plik: " + "„" +
                                   c.path.string() + "\"\n");
  }
}

// Twelve warnings stand in a bar of five lines that scrolls: scrolled by the wheel or moved by its scroll
// bar, the view's top and bottom edges fall between two lines, never through one.
TEST(GmlFileWindow, TheScrolledWarningBarShowsWholeLines) {
  WindowSandbox box;
  WindowRun run = box.run(file_dialogs() + R"TCL(
    set v .warnbar.view
    # How far into a line the view's top and bottom edges stand, in pixels (0 0 between lines), and the
    # lines in view.
    proc edges {} {
      set v .warnbar.view
      set l [font metrics [.warnbar.view.dane cget -font] -linespace]
      set first [expr {round([lindex [$v coords bar] 1]) + [.warnbar.view.dane cget -pady] + [.warnbar.view.dane cget -borderwidth]}]
      set top [expr {round([$v canvasy 0]) - $first}]
      set bottom [expr {$top + [winfo height $v]}]
      return "[expr {$top % $l}] [expr {$bottom % $l}] [expr {[winfo height $v] / $l}]"
    }
    tv::test::show
    open_gml {)TCL" + (fs::path(TERRAVID_TEST_DATA) / "window" / "dwanascie-ostrzezen.gml").string() +
                          R"TCL(}
    update
    set out [list "top [edges]"]
    for {set i 1} {$i <= 3} {incr i} {
      event generate .warnbar.view.dane <Button-5>
      update
      lappend out "wheel $i [edges]"
    }
    foreach f {0.37 0.5 1.0} {
      $v yview moveto $f
      update
      lappend out "moved $f [edges]"
    }
    event generate .warnbar.view.dane <Button-4>
    update
    lappend out "wheel up [edges]"
    tv::test::put edges [join $out \n]
    tv::test::finish
  )TCL");
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.get("edges"),
            "top 0 0 5\nwheel 1 0 0 5\nwheel 2 0 0 5\nwheel 3 0 0 5\nmoved 0.37 0 0 5\nmoved 0.5 0 0 5\nmoved 1.0 0 0 "
            "5\nwheel up 0 0 5");
}

}  // namespace
}  // namespace terravid::test
