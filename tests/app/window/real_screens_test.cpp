// The window on a clerk's real screens and files: every bar whole at common screen sizes with and
// without warnings, labels whole or cut with "…", boxes of long paths on the screen, Tk's own dialogs in
// Polish under an English locale, and texts of any length from a file shown bounded while the program
// goes on.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/window/file_dialogs.hpp"
#include "tests/app/window/window_harness.hpp"
#include "tests/test_files.hpp"

namespace terravid::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(TERRAVID_TEST_DATA) / "sample" / "przyklad.gml";
const fs::path kTwelveWarnings = fs::path(TERRAVID_TEST_DATA) / "window" / "dwanascie-ostrzezen.gml";

// Driver procs: the controls that must always be in view, and those of them that are not wholly inside
// the window and the screen, or not mapped.
constexpr std::string_view kInViewProcs = R"TCL(
proc controls {} {
  set out [concat [winfo children .filebar] [winfo children .selbar]]
  foreach row [pack slaves .actions] {
    if {$row eq ".actions.status"} { lappend out $row; continue }
    # A separator that starts a row is left out of it on purpose.
    lappend out {*}[pack slaves $row]
  }
  return $out
}
proc not_in_view {} {
  set bad {}
  set W [winfo width .]
  set H [winfo height .]
  foreach w [controls] {
    set x [expr {[winfo rootx $w] - [winfo rootx .]}]
    set y [expr {[winfo rooty $w] - [winfo rooty .]}]
    # Every control gets the width it asks for; the status line shows what the window's width holds, and
    # so does the file label where the window is narrower than the file bar with the file's name.
    set fits [expr {$w ne ".actions.status" && ($w ne ".filebar.file" || $W >= [winfo reqwidth .filebar])}]
    set squeezed [expr {$fits && [winfo width $w] < [winfo reqwidth $w]}]
    # Inside the window, and the window's part that holds it inside the screen.
    set off_screen [expr {[winfo rootx $w] + [winfo width $w] > [winfo screenwidth .] || [winfo rooty $w] + [winfo height $w] > [winfo screenheight .]}]
    if {![winfo ismapped $w] || $x < 0 || $y < 0 || $x + [winfo width $w] > $W || $y + [winfo height $w] > $H || $squeezed || $off_screen} {
      lappend bad "$w [winfo ismapped $w] ${x},${y} [winfo width $w]x[winfo height $w]"
    }
  }
  return $bad
}
)TCL";

TEST(RealScreens, EveryBarStaysWholeAtEveryScreenSizeWithAnyNumberOfWarnings) {
  struct Case {
    const char* screen;
    const char* window;
  };
  constexpr Case kScreens[] = {{"800x600", "800x600"},   {"1024x600", "1024x600"}, {"1024x768", "1024x720"},
                               {"1280x720", "1180x720"}, {"1366x768", "1180x720"}, {"1920x1080", "1180x720"}};
  const fs::path files[] = {kSample, kTwelveWarnings};
  for (const Case& c : kScreens) {
    for (const fs::path& gml : files) {
      SCOPED_TRACE(std::string(c.screen) + " " + gml.filename().string());
      WindowSandbox box;
      box.set_screen(c.screen);
      // A result with a long name gives the status line a text wider than any screen.
      const fs::path out = box.dir() / (std::string(190, 'w') + ".pdf");
      WindowRun run = box.run(slurp(TERRAVID_DIALOGS_TCL) + file_dialogs() + std::string(kInViewProcs) + R"TCL(
        tv::test::show
        ::dlg::answer [list file $::env(TV_GML)]
        tv::test::press .filebar.open_gml
        ::dlg::until {[string match "Wczytano*" [::dlg::last_status]]}
        update
        tv::test::put "loaded" [not_in_view]
        ::dlg::answer [list file $::env(TV_OUT)] {box no}
        tv::test::press .actions.pdf_all
        ::dlg::until {[string match "Zapisano*" [::dlg::last_status]]} 30000
        update
        tv::test::put "after long status" [not_in_view]
        tv::test::put "status" [.actions.status cget -text]
        tv::test::put "size" "[winfo width .]x[winfo height .]"
        tv::test::put "bar" "[winfo manager .warnbar] [winfo ismapped .warnbar.vsb]"
        tv::test::put "minsize" [wm minsize .]
        tv::test::finish
      )TCL",
                              {"TV_GML=" + gml.string(), "TV_OUT=" + out.string()});
      ASSERT_EQ(run.status, 0) << run.dump();
      EXPECT_EQ(run.get("loaded"), "");
      EXPECT_EQ(run.get("after long status"), "");
      EXPECT_TRUE(run.get("status").starts_with("Zapisano 3 działek -> www")) << run.get("status");
      EXPECT_EQ(run.get("size"), c.window);
      // The smallest window that the user can make is no larger than the screen.
      const std::string min = run.get("minsize");
      const std::string screen = c.screen;
      EXPECT_LE(std::stoi(min), std::stoi(screen)) << min;
      EXPECT_LE(std::stoi(min.substr(min.find(' ') + 1)), std::stoi(screen.substr(screen.find('x') + 1))) << min;
      // Twelve warnings stand in a bar that scrolls; no warnings, no bar.
      EXPECT_EQ(run.get("bar"), gml == kSample ? " 0" : "pack 1");
    }
  }
}

// Under a window manager the title bar and borders come on top of the window: on a small screen the
// window gives up their height, so that its frame, every bar and the status line stay on the screen.
TEST(RealScreens, UnderAWindowManagerTheFramedWindowStaysOnTheScreen) {
  constexpr const char* kScreens[] = {"800x600", "1024x600", "1280x720", "1920x1080"};
  for (const char* screen : kScreens) {
    SCOPED_TRACE(screen);
    WindowSandbox box;
    box.set_screen(screen);
    box.set_window_manager(true);
    WindowRun run = box.run(slurp(TERRAVID_DIALOGS_TCL) + file_dialogs() + std::string(kInViewProcs) + R"TCL(
      tv::test::show
      tv::test::put "framed" [expr {[wm frame .] ne [format 0x%x [winfo id .]]}]
      ::dlg::answer [list file $::env(TV_GML)]
      tv::test::press .filebar.open_gml
      ::dlg::until {[string match "Wczytano*" [::dlg::last_status]]}
      # The window manager answers the window's fitting to the screen in its own time: what is read is
      # waited for, up to its bound.
      ::dlg::until {[not_in_view] eq "" && [winfo rooty .] + [winfo height .] <= [winfo screenheight .] &&
                    [winfo rootx .] + [winfo width .] <= [winfo screenwidth .] &&
                    [lindex [wm minsize .] 1] <= [winfo height .]} 10000
      update
      tv::test::put "loaded" [not_in_view]
      tv::test::put "bottom" [expr {[winfo rooty .] + [winfo height .]}]
      tv::test::put "right" [expr {[winfo rootx .] + [winfo width .]}]
      tv::test::put "minsize" [wm minsize .]
      tv::test::put "height" [winfo height .]
      tv::test::finish
    )TCL",
                            {"TV_GML=" + kTwelveWarnings.string()});
    ASSERT_EQ(run.status, 0) << run.dump();
    EXPECT_EQ(run.get("framed"), "1");
    EXPECT_EQ(run.get("loaded"), "");
    const std::string size = screen;
    const int width = std::stoi(size);
    const int height = std::stoi(size.substr(size.find('x') + 1));
    EXPECT_LE(std::stoi(run.get("bottom")), height);
    EXPECT_LE(std::stoi(run.get("right")), width);
    // The user can make the window no taller than what the frame leaves of the screen.
    const std::string min = run.get("minsize");
    EXPECT_LE(std::stoi(min.substr(min.find(' ') + 1)), std::stoi(run.get("height"))) << min;
  }
}

// The labels that were cut show their whole text at 800, 1024 and 1280 px: the form's label of the data
// source with its example (wrapped), the tick column's heading in both its forms, and the file label
// with the counts beside "O programie"; the status line of a result whose name no screen holds is cut
// with "…" inside its line.
TEST(RealScreens, LabelsShowTheirWholeTextAtEveryWidth) {
  constexpr const char* kScreens[] = {"800x600", "1024x600", "1280x720"};
  for (const char* screen : kScreens) {
    SCOPED_TRACE(screen);
    WindowSandbox box;
    box.set_screen(screen);
    const fs::path out = box.dir() / (std::string(190, 'w') + ".pdf");
    WindowRun run = box.run(slurp(TERRAVID_DIALOGS_TCL) + file_dialogs() + R"TCL(
      # Whether the tick column is as wide as its heading `text` with the heading's padding.
      proc heading_fits {text} {
        set t .panes.list.tree
        set pad [ttk::style lookup Treeview.Heading -padding]
        set room [expr {[$t column sel -width] - [lindex $pad 0] - [lindex $pad end-1]}]
        return [expr {[font measure [ttk::style lookup Treeview.Heading -font] $text] <= $room}]
      }
      tv::test::show
      ::dlg::answer [list file $::env(TV_GML)]
      tv::test::press .filebar.open_gml
      ::dlg::until {[string match "Wczytano*" [::dlg::last_status]]}
      update
      tv::test::put "source" "[.form.l_zrodlo cget -text] | [tv::test::label_fit .form.l_zrodlo]"
      tv::test::put "file" "[.filebar.file cget -text] | [tv::test::label_fit .filebar.file]"
      tv::test::put "file before about" [expr {[winfo rootx .filebar.file] + [winfo width .filebar.file] <= [winfo rootx .filebar.about]}]
      tv::test::put "heading" "[.panes.list.tree heading sel -text] | [heading_fits "☐  zazn."] [heading_fits "☑  zazn."]"
      ::dlg::answer [list file $::env(TV_OUT)] {box no}
      tv::test::press .actions.pdf_all
      ::dlg::until {[string match "Zapisano*" [::dlg::last_status]]} 30000
      update
      tv::test::put "status" "[.actions.status cget -text] | [tv::test::label_fit .actions.status]"
      tv::test::finish
    )TCL",
                            {"TV_GML=" + kTwelveWarnings.string(), "TV_OUT=" + out.string()});
    ASSERT_EQ(run.status, 0) << run.dump();
    EXPECT_EQ(run.get("source"), "Źródło danych (biernik, np. Starostę Wierzbińskiego) | whole");
    EXPECT_EQ(run.get("file"), "dwanascie-ostrzezen.gml  •  działek: 3  •  JRG: 2 | whole");
    EXPECT_EQ(run.get("file before about"), "1");
    EXPECT_EQ(run.get("heading"), "☐  zazn. | 1 1");
    const std::string status = run.get("status");
    EXPECT_TRUE(status.starts_with("Zapisano 3 działek -> www")) << status;
    EXPECT_TRUE(status.ends_with("… | cut")) << status;
  }
}

// A box naming a long path keeps its OK button on a 1024×600 screen, framed by a window manager or not:
// a name wider than the box's line is broken after a letter, never cut by Tk, and a text too tall for
// the screen is cut with "…".
TEST(RealScreens, ABoxOfALongPathStaysOnTheScreen) {
  struct Case {
    const char* what;
    std::size_t path_chars;
    bool window_manager;
  };
  constexpr Case kCases[] = {
      {"215 characters", 215, false},
      {"215 characters, framed", 215, true},
      {"a path of 1500 characters, framed", 1500, true},
  };
  const std::string name = "eksport_EGiB_Wierzbica_obreb_0003_v.gml";
  ASSERT_EQ(name.size(), 39u);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WindowSandbox box;
    box.set_screen("1024x600");
    box.set_window_manager(c.window_manager);
    // Folders of a clerk's disk down to the length asked for.
    fs::path dir = box.dir();
    for (int i = 1; dir.string().size() + 1 + name.size() < c.path_chars; ++i) {
      const std::size_t left = c.path_chars - dir.string().size() - 2 - name.size();
      std::string folder = "zlecenie_geodezyjne_" + std::to_string(i);
      if (left < folder.size() + 1 + 8) folder = std::string(left, 'k');
      dir /= folder;
    }
    fs::create_directories(dir);
    const fs::path path = dir / name;
    ASSERT_EQ(path.string().size(), c.path_chars);
    spill(path, "To jest zwykly plik tekstowy.");
    WindowRun run = box.run(file_dialogs() + R"TCL(
      proc on_screen {w} {
        set sw [winfo screenwidth $w]
        set sh [winfo screenheight $w]
        return [expr {[winfo rooty $w] >= 0 && [winfo rooty $w] + [winfo height $w] <= $sh &&
                      [winfo rooty $w.ok] + [winfo height $w.ok] <= $sh && [winfo rootx $w.ok] + [winfo width $w.ok] <= $sw}]
      }
      # A window manager places the box once it is shown: its place is read when it is on the screen, or
      # at the bound.
      proc read_box {{since ""}} {
        set w .__tk__messagebox
        if {![winfo exists $w] || ![winfo viewable $w]} { after 20 read_box; return }
        if {$since eq ""} { set since [clock milliseconds] }
        if {![on_screen $w] && [clock milliseconds] - $since < [tv::test::bound 10000]} {
          after 20 [list read_box $since]
          return
        }
        update
        set wrap [winfo pixels $w.msg [$w.msg cget -wraplength]]
        set wide {}
        foreach word [split [$w.msg cget -text] " \n"] {
          if {[font measure [$w.msg cget -font] $word] > $wrap} { lappend wide $word }
        }
        tv::test::put "wide" $wide
        tv::test::put "text" [$w.msg cget -text]
        tv::test::put "fit" [tv::test::label_fit $w.msg]
        set sh [winfo screenheight $w]
        tv::test::put "box" [expr {[winfo rooty $w] >= 0 && [winfo rooty $w] + [winfo height $w] <= $sh}]
        tv::test::put "ok" [expr {[winfo rooty $w.ok] + [winfo height $w.ok] <= $sh && [winfo rootx $w.ok] + [winfo width $w.ok] <= [winfo screenwidth $w]}]
        $w.ok invoke
      }
      tv::test::show
      after 20 read_box
      open_gml $::env(TV_GML)
      tv::test::finish
    )TCL",
                            {"TV_GML=" + path.string()});
    ASSERT_EQ(run.status, 0) << run.dump();
    EXPECT_EQ(run.get("wide"), "");
    EXPECT_EQ(run.get("box"), "1");
    EXPECT_EQ(run.get("ok"), "1");
    // The text as the box shows it, without the breaks it was given, is the message whole, or its head
    // with "…" where the screen holds no more.
    std::string shown = run.get("text");
    std::erase(shown, '\n');
    std::string whole = "Nie udało się wczytać GML:Plik „" + path.string() +
                        "\" nie zawiera żadnego elementu XML: Dane nie są dokumentem XML (zamiast znaczników "
                        "zawierają tekst lub dane binarne).Przebieg:  operacja: odczyt rejestru z pliku GML  plik: „" +
                        path.string() + "\"";
    if (c.path_chars < 1000) {
      EXPECT_EQ(run.get("fit"), "whole");
      EXPECT_EQ(shown, whole);
    } else {
      EXPECT_EQ(run.get("fit"), "cut");
      ASSERT_TRUE(shown.ends_with("…")) << shown;
      EXPECT_TRUE(whole.starts_with(shown.substr(0, shown.size() - std::string_view("…").size()))) << shown;
    }
  }
}

// Tk's texts of its open and save dialogs and message boxes, with "&" (the underlined key) removed.
TEST(RealScreens, TkDialogsSpeakPolishUnderAnEnglishLocale) {
  WindowSandbox box;
  WindowRun run = box.run(file_dialogs() + R"TCL(
    proc texts {w} {
      set out {}
      foreach c [winfo children $w] {
        # Folder names and file types come from the disk and the program, not from Tk.
        if {![catch {$c cget -text} t] && $t ne "" && ![string match /* $t] && ![string match {*(\**} $t]} {
          lappend out $t
        }
        lappend out {*}[texts $c]
      }
      return $out
    }
    proc read_dialog {key w then} {
      if {![winfo exists $w] || ![winfo ismapped $w]} { after 20 [list read_dialog $key $w $then]; return }
      update
      tv::test::put $key "[string trim [wm title $w]] | [lsort -unique [texts $w]]"
      uplevel #0 $then
    }
    tv::test::show
    # The open dialog: its labels and buttons, then a name of no file, which it refuses in a box.
    after 20 [list read_dialog open .__tk_filedialog {
      set e $::tk::dialog::file::__tk_filedialog(ent)
      $e delete 0 end
      $e insert 0 $::env(TV_MISSING)
      after 20 [list read_dialog missing .__tk_filedialog.__tk__messagebox {
        .__tk_filedialog.__tk__messagebox.ok invoke
        after 20 {$::tk::dialog::file::__tk_filedialog(cancelBtn) invoke}
      }]
      $::tk::dialog::file::__tk_filedialog(okBtn) invoke
    }]
    tv::test::press .filebar.open_gml
    # The save dialog of a PDF request.
    open_gml $::env(TV_SAMPLE)
    after 20 [list read_dialog save .__tk_filedialog {$::tk::dialog::file::__tk_filedialog(cancelBtn) invoke}]
    tv::test::press .actions.pdf_all
    # A message box with every kind of button.
    after 20 [list read_dialog box .__tk__messagebox {.__tk__messagebox.cancel invoke}]
    tk_messageBox -type yesnocancel -message "?"
    after 20 [list read_dialog box2 .__tk__messagebox {.__tk__messagebox.ok invoke}]
    tk_messageBox -type okcancel -message "?"
    tv::test::finish
  )TCL",
                          {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TV_SAMPLE=" + kSample.string(),
                           "TV_MISSING=" + (box.dir() / "brak.gml").string()});
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.get("open"),
            "Wybierz plik GML | Anuluj Katalog: {Nazwa pliku:} Otwórz {Pliki typu:} {Pokaż ukryte pliki i katalogi}");
  EXPECT_EQ(run.get("missing"), " | OK {Plik „" + (box.dir() / "brak.gml").string() + "\" nie istnieje.}");
  EXPECT_EQ(run.get("save"),
            "Zapisz jako | Anuluj Katalog: {Nazwa pliku:} {Pliki typu:} {Pokaż ukryte pliki i katalogi} Zapisz");
  EXPECT_EQ(run.get("box"), " | ? Anuluj Nie Tak");
  EXPECT_EQ(run.get("box2"), " | ? Anuluj OK");
}

// A file with a 1 MB element name in a field the program does not read, and a 100 000-character parcel
// number and owner name: it loads, the labels, bar and boxes show them cut, the list keeps them whole,
// no widget asks X for more than it allows, and the program goes on, even after a protocol error.
TEST(RealScreens, LongTextsFromAFileLoadAndShowBounded) {
  WindowSandbox box;
  std::string gml = slurp(fs::path(TERRAVID_TEST_DATA) / "window" / "ostrzezenia.gml");
  auto replace = [&gml](const std::string& from, const std::string& to) {
    const std::size_t at = gml.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    gml.replace(at, from.size(), to);
  };
  const std::string number = "152/" + std::string(100000, '7');
  replace("<egb:idDzialki>146501_1.0003.AR_2.152/7</egb:idDzialki>",
          "<egb:idDzialki>146501_1.0003.AR_2." + number + "</egb:idDzialki>");
  const std::string owner = std::string(100000, 'K');
  replace("<egb:pierwszyCzlonNazwiska>Kowalski</egb:pierwszyCzlonNazwiska>",
          "<egb:pierwszyCzlonNazwiska>" + owner + "</egb:pierwszyCzlonNazwiska>");
  const std::string field = "egb:" + std::string(1000000, 'p');
  replace("<egb:numerKW>WA1W/00012345/6</egb:numerKW>",
          "<egb:numerKW>WA1W/00012345/6</egb:numerKW><" + field + ">treść</" + field + ">");
  // The name of the file is long too.
  const fs::path path = box.dir() / (std::string(200, 'd') + ".gml");
  spill(path, gml);
  // A file that cannot be read for a coordinate of a million characters, which its error quotes.
  std::string bad = slurp(kSample);
  const std::size_t list = bad.find("<gml:posList");
  ASSERT_NE(list, std::string::npos);
  bad.insert(bad.find('>', list) + 1, std::string(1000000, 'x') + " ");
  spill(box.dir() / "bad.gml", bad);

  WindowRun run = box.run(slurp(TERRAVID_DIALOGS_TCL) + file_dialogs() + R"TCL(
    proc widest {w} {
      set out [list [winfo reqwidth $w] [winfo reqheight $w] $w]
      foreach c [winfo children $w] {
        set m [widest $c]
        if {max([lindex $m 0], [lindex $m 1]) > max([lindex $out 0], [lindex $out 1])} { set out $m }
      }
      return $out
    }
    tv::test::show
    ::dlg::answer [list file $::env(TV_GML)]
    tv::test::press .filebar.open_gml
    ::dlg::until {[string match "Wczytano*" [::dlg::last_status]]}
    .panes.nb select .panes.nb.map
    tv::test::wait_map
    tv::test::put "file label" [string length [.filebar.file cget -text]]
    tv::test::put "bar" [string length [.warnbar.view.dane cget -text]]
    tv::test::put "cells" [lsort -integer [lmap c [$::t item [lindex [rows] 0] -values] {string length $c}]]
    tv::test::put "widest" [widest .]
    # A box that quotes the file: the load error names the coordinate it could not read.
    ::dlg::answer [list file [file join $::env(TV_DIR) bad.gml]] {box ok}
    tv::test::press .filebar.open_gml
    ::dlg::until {[::dlg::last_status] eq "Błąd."}
    tv::test::put "box" [lindex $::dlg::log end]
    # A widget that asks X for a pixmap wider than it allows (a word of 4000 letters): the protocol error
    # is written to the error stream and the program goes on.
    puts stderr "-- huge label --"
    toplevel .huge
    label .huge.text -text [string repeat W 4000] -font {{DejaVu Sans} 9}
    pack .huge.text
    update
    destroy .huge
    update
    tv::test::put "after the X error" [winfo exists .filebar]
    tv::test::finish
  )TCL",
                          {"TV_GML=" + path.string(), "TV_DIR=" + box.dir().string()}, 120);
  ASSERT_EQ(run.status, 0) << run.dump().substr(0, 4000);
  // The one protocol error is the driver's own oversized label; the file's texts caused none.
  EXPECT_EQ(run.get("after the X error"), "1");
  const std::size_t marker = run.err.find("-- huge label --");
  ASSERT_NE(marker, std::string::npos) << run.err.substr(0, 2000);
  EXPECT_EQ(run.err.substr(0, marker).find("błąd protokołu X"), std::string::npos) << run.err.substr(0, 2000);
  EXPECT_NE(run.err.find("błąd protokołu X", marker), std::string::npos) << run.err.substr(0, 2000);
  EXPECT_LE(std::stoul(run.get("file label")), 140u);
  EXPECT_LE(std::stoul(run.get("bar")), 1000u);
  // The list keeps the whole number and owner (the owner cell also names the parents).
  const std::string cells = run.get("cells");
  std::istringstream lengths(cells);
  int whole = 0;
  for (std::size_t n; lengths >> n;) whole += n >= 100000 ? 1 : 0;
  EXPECT_EQ(whole, 2) << cells;
  const std::string widest = run.get("widest");
  const int w = std::stoi(widest.substr(0, widest.find(' ')));
  const int h = std::stoi(widest.substr(widest.find(' ') + 1));
  EXPECT_LE(std::max(w, h), 8000) << widest;
  const std::string box_text = run.get("box");
  EXPECT_TRUE(box_text.starts_with("box Błąd|Nie udało się wczytać GML:\nNieprawidłowa współrzędna"))
      << box_text.substr(0, 200);
  EXPECT_LE(box_text.size(), 2100u * 2);  // characters of up to two bytes
  EXPECT_TRUE(box_text.ends_with("…")) << box_text.substr(box_text.size() - 100);
}

}  // namespace
}  // namespace terravid::test
