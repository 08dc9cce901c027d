// The main window as built at start-up: its widget tree, texts, looks and the warning bar's wrap rule,
// read back from the running program.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/logic/texts.hpp"
#include "tests/app/window/window_harness.hpp"
#include "version/version.hpp"

namespace terravid::test {
namespace {

// Read-backs of the whole tree, keyed by what they show.
constexpr std::string_view TREE_DRIVER = R"TCL(
tv::test::show
proc packed {w} {
  set i [pack info $w]
  return "[winfo class $w] side=[dict get $i -side] fill=[dict get $i -fill] expand=[dict get $i -expand] padx=[dict get $i -padx] pady=[dict get $i -pady]"
}
proc gridded {w} {
  set i [grid info $w]
  return "[winfo class $w] row=[dict get $i -row] col=[dict get $i -column] span=[dict get $i -columnspan] sticky=[dict get $i -sticky] padx=[dict get $i -padx] pady=[dict get $i -pady] width=[$w cget -width]"
}
tv::test::put title [wm title .]
tv::test::put size "[winfo width .]x[winfo height .]"
tv::test::put theme [ttk::style theme use]
tv::test::put slaves [pack slaves .]
foreach w [pack slaves .] { tv::test::put "pack $w" [packed $w] }
foreach w {.filebar .selbar .actions .form} { tv::test::put "padding $w" [$w cget -padding] }

foreach w [pack slaves .filebar] { tv::test::put "pack $w" [packed $w]; tv::test::put "text $w" [$w cget -text] }
set bar .warnbar.view.dane
tv::test::put "manager .warnbar" [winfo manager .warnbar]
foreach w [list $bar .feedback] {
  tv::test::put "manager $w" [winfo manager $w]
  tv::test::put "class $w" [winfo class $w]
  foreach o {-text -background -foreground} { tv::test::put "$o $w" [$w cget $o] }
}
foreach o {-anchor -justify -padx -pady -font} { tv::test::put "$o $bar" [$bar cget $o] }
foreach o {-relief -cursor} { tv::test::put "$o .feedback" [.feedback cget $o] }

tv::test::put "text .form" [.form cget -text]
foreach w [winfo children .form] {
  tv::test::put "grid $w" [gridded $w]
  if {[winfo class $w] ne "TEntry"} { tv::test::put "text $w" [$w cget -text] }
  if {[winfo class $w] eq "TEntry"} { tv::test::put "var $w" [$w cget -textvariable] }
}
tv::test::put "var .form.eidas" "[.form.eidas cget -variable]=[set [.form.eidas cget -variable]]"
set w .form.e_organ
set order {}
for {set i 0} {$i < 8} {incr i} { set w [tk_focusNext $w]; lappend order $w }
tv::test::put "focus after .form.e_organ" $order

foreach w [pack slaves .selbar] { tv::test::put "pack $w" [packed $w] }
foreach w {.selbar.all .selbar.none .selbar.filter_label .selbar.count} { tv::test::put "text $w" [$w cget -text] }
tv::test::put "filter" "[.selbar.filter cget -width] [.selbar.filter cget -textvariable]"

tv::test::put "panes" "[.panes cget -orient] [.panes panes]"
foreach p [.panes panes] { tv::test::put "weight $p" [.panes pane $p -weight] }
foreach w [pack slaves .panes.list] { tv::test::put "pack $w" [packed $w] }
set t .panes.list.tree
tv::test::put "tree" "[$t cget -columns] | [$t cget -show] | [$t cget -selectmode]"
foreach c [$t cget -columns] {
  tv::test::put "column $c" "[$t heading $c -text] | [$t column $c -width] [$t column $c -anchor] [$t column $c -stretch]"
}
tv::test::put "tree rows" [llength [$t children {}]]
tv::test::put "rowheight" [ttk::style lookup Treeview -rowheight]
tv::test::put "linespace" [font metrics TkDefaultFont -linespace]
tv::test::put "heading style" "[ttk::style lookup Treeview.Heading -font] [ttk::style lookup Treeview.Heading -relief] [ttk::style lookup Treeview.Heading -padding]"
foreach tag {selrow warn even odd hover} { tv::test::put "tag $tag" [$t tag configure $tag -background] }
tv::test::put "list scroll" "[.panes.list.vsb cget -orient] [.panes.list.hsb cget -orient] [$t cget -yscrollcommand] [$t cget -xscrollcommand]"

set nb .panes.nb
tv::test::put "tabs" [$nb tabs]
foreach tab [$nb tabs] { tv::test::put "tab $tab" [$nb tab $tab -text] }
tv::test::put "tab selected" [$nb select]
set c .panes.nb.preview.canvas
tv::test::put "preview canvas" "[$c cget -background] [$c cget -highlightthickness] [$c cget -yscrollcommand]"
foreach w [pack slaves .panes.nb.preview] { tv::test::put "pack $w" [packed $w] }
tv::test::put "preview items" [llength [$c find all]]

foreach w [pack slaves .panes.nb.map] { tv::test::put "pack $w" [packed $w] }
foreach w [pack slaves .panes.nb.map.bar] { tv::test::put "pack $w" [packed $w]; tv::test::put "text $w" [$w cget -text] }
foreach w {.panes.nb.map.bar.zoom_in .panes.nb.map.bar.zoom_out} { tv::test::put "width $w" [$w cget -width] }
set l .panes.nb.map.bar.label
tv::test::put "map label" "[$l cget -foreground] [$l cget -font] [$l cget -anchor]"
set m .panes.nb.map.canvas
tv::test::put "map canvas" "[$m cget -background] [$m cget -highlightthickness]"

tv::test::put "pack .actions.status" [packed .actions.status]
tv::test::put "text .actions.status" [.actions.status cget -text]
set rows {}
foreach row [pack slaves .actions] {
  if {$row eq ".actions.status"} continue
  lappend rows [pack slaves $row]
  foreach w [pack slaves $row] {
    tv::test::put "pack $w" [packed $w]
    if {[winfo class $w] eq "TSeparator"} { tv::test::put "orient $w" [$w cget -orient] } else { tv::test::put "text $w" [$w cget -text] }
  }
}
tv::test::put "action rows" [join $rows " | "]
tv::test::put "zip" "[.actions.zip cget -variable]=[set [.actions.zip cget -variable]]"
tv::test::put "autoupdate" "[.actions.autoupdate cget -variable]=[set [.actions.autoupdate cget -variable]]"
tv::test::finish
)TCL";

// One run of the program serves the whole test: the driver stores each property as text under a
// key, and the comparison happens afterwards in C++. Adding a check therefore takes two edits, a
// `tv::test::put` in the driver and a row in the table, with the key spelled the same in both.
TEST(MainWindow, BuildsTheWidgetTreeWithItsTexts) {
  // The test writes no configuration of its own, so the switches in the table (ZIP ticked, update
  // check ticked, eIDAS clause not ticked) are the values the window starts with. The sandbox's
  // folder is also asked below whether the rasteriser library is present.
  WindowSandbox box;
  // Two read-backs are walks rather than single queries. The focus order comes from eight steps of
  // tk_focusNext from the first entry, which follows the stacking order of siblings, so creating
  // the form's widgets in another sequence changes it even when the grid looks the same. The
  // action bar's buttons are children of .actions but packed inside row frames, so the driver asks
  // each row for its slaves and joins the rows with " | ".
  WindowRun run = box.run(TREE_DRIVER);
  // Stops here on a bad exit, since every later comparison would then fail for the same reason and
  // bury the cause; the dump carries what the run left behind.
  ASSERT_EQ(run.status, 0) << run.dump();
  // A window can be built whole and still have complained on the way, so the error stream has to
  // be empty as well.
  EXPECT_EQ(run.err, "");

  // Each value is compared as the exact string Tcl gives back. A padding of two numbers, as in
  // "padx=4 0", is left then right (for pady, top then bottom); a single number covers both sides.
  // In the grid rows labels are 28 characters wide and entries 44, while the check button's
  // "width=" ends empty because no width is set on it. The list's columns are read before any file
  // is loaded, so their 90 pixels are starting widths, which loading replaces with measured ones.
  const std::pair<std::string, std::string> want[] = {
      {"title", "Terravid — v" + std::string(APP_VERSION)},
      {"theme", "clam"},
      {"slaves", ".filebar .actions .form .selbar .panes"},
      {"pack .filebar", "TFrame side=top fill=x expand=0 padx=0 pady=0"},
      {"pack .form", "TLabelframe side=top fill=x expand=0 padx=8 pady=0"},
      {"pack .selbar", "TFrame side=top fill=x expand=0 padx=0 pady=0"},
      {"pack .panes", "TPanedwindow side=top fill=both expand=1 padx=8 pady=4"},
      {"pack .actions", "TFrame side=bottom fill=x expand=0 padx=0 pady=0"},
      {"padding .filebar", "8"},
      {"padding .selbar", "8 4"},
      {"padding .actions", "8"},
      {"padding .form", "8"},
      // File bar.
      {"pack .filebar.open_gml", "TButton side=left fill=none expand=0 padx=0 pady=0"},
      {"text .filebar.open_gml", "Wczytaj GML…"},
      {"pack .filebar.open_odt", "TButton side=left fill=none expand=0 padx=6 pady=0"},
      {"text .filebar.open_odt", "Wczytaj licencję .odt…"},
      {"pack .filebar.clear_gml", "TButton side=left fill=none expand=0 padx=0 pady=0"},
      {"text .filebar.clear_gml", "Odłącz GML"},
      {"pack .filebar.file", "TLabel side=left fill=none expand=0 padx=10 pady=0"},
      {"text .filebar.file", "(brak pliku)"},
      {"pack .filebar.about", "TButton side=right fill=none expand=0 padx=0 pady=0"},
      {"text .filebar.about", "O programie"},
      // Warning bar and report button: made, not shown; the bar's label stands in a view that scrolls it.
      {"manager .warnbar", ""},
      {"manager .warnbar.view.dane", "canvas"},
      {"class .warnbar.view.dane", "Label"},
      {"-text .warnbar.view.dane", ""},
      {"-background .warnbar.view.dane", "#fdecea"},
      {"-foreground .warnbar.view.dane", "#b00020"},
      {"-anchor .warnbar.view.dane", "w"},
      {"-justify .warnbar.view.dane", "left"},
      {"-padx .warnbar.view.dane", "12"},
      {"-pady .warnbar.view.dane", "6"},
      {"-font .warnbar.view.dane", "{Segoe UI} 9"},
      {"manager .feedback", ""},
      {"class .feedback", "Button"},
      {"-text .feedback", "📨  Zapisz raport zgłoszeniowy (dla autora)"},
      {"-background .feedback", "#fdecea"},
      {"-foreground .feedback", "#b00020"},
      {"-relief .feedback", "groove"},
      {"-cursor .feedback", "hand2"},
      // Header form.
      {"text .form", "Dane do nagłówka wykazu"},
      {"grid .form.l_organ", "TLabel row=0 col=0 span=1 sticky=w padx=0 pady=2 width=28"},
      {"text .form.l_organ", "Organ (np. Starosta Wierzbiński)"},
      {"grid .form.e_organ", "TEntry row=0 col=1 span=1 sticky=w padx=4 pady=0 width=44"},
      {"var .form.e_organ", "::tv::form(organ)"},
      {"grid .form.l_adres", "TLabel row=0 col=2 span=1 sticky=w padx=0 pady=2 width=28"},
      {"text .form.l_adres", "Adres (linie po |)"},
      {"grid .form.e_adres", "TEntry row=0 col=3 span=1 sticky=w padx=4 pady=0 width=44"},
      {"grid .form.l_woj", "TLabel row=1 col=0 span=1 sticky=w padx=0 pady=2 width=28"},
      {"text .form.l_woj", "Województwo"},
      {"grid .form.e_woj", "TEntry row=1 col=1 span=1 sticky=w padx=4 pady=0 width=44"},
      {"grid .form.l_powiat", "TLabel row=1 col=2 span=1 sticky=w padx=0 pady=2 width=28"},
      {"text .form.l_powiat", "Powiat"},
      {"grid .form.e_powiat", "TEntry row=1 col=3 span=1 sticky=w padx=4 pady=0 width=44"},
      {"grid .form.l_zrodlo", "TLabel row=2 col=0 span=1 sticky=w padx=0 pady=2 width=28"},
      {"text .form.l_zrodlo", "Źródło danych (biernik, np. Starostę Wierzbińskiego)"},
      {"grid .form.e_zrodlo", "TEntry row=2 col=1 span=1 sticky=w padx=4 pady=0 width=44"},
      {"grid .form.l_licencja", "TLabel row=2 col=2 span=1 sticky=w padx=0 pady=2 width=28"},
      {"text .form.l_licencja", "Nr licencji"},
      {"grid .form.e_licencja", "TEntry row=2 col=3 span=1 sticky=w padx=4 pady=0 width=44"},
      {"grid .form.l_sporzadzil", "TLabel row=3 col=0 span=1 sticky=w padx=0 pady=2 width=28"},
      {"text .form.l_sporzadzil", "Sporządził(a)"},
      {"grid .form.e_sporzadzil", "TEntry row=3 col=1 span=1 sticky=w padx=4 pady=0 width=44"},
      {"grid .form.l_stanowisko", "TLabel row=3 col=2 span=1 sticky=w padx=0 pady=2 width=28"},
      {"text .form.l_stanowisko", "Stanowisko (czerwone)"},
      {"grid .form.e_stanowisko", "TEntry row=3 col=3 span=1 sticky=w padx=4 pady=0 width=44"},
      {"var .form.e_stanowisko", "::tv::form(stanowisko)"},
      {"grid .form.eidas", "TCheckbutton row=4 col=0 span=2 sticky=w padx=0 pady=2 width="},
      {"text .form.eidas", "Dodaj klauzulę eIDAS (gdy realnie podpisujesz)"},
      {"var .form.eidas", "::tv::eidas=0"},
      {"focus after .form.e_organ",
       ".form.e_adres .form.e_woj .form.e_powiat .form.e_zrodlo .form.e_licencja .form.e_sporzadzil "
       ".form.e_stanowisko .form.eidas"},
      // Selection bar.
      {"pack .selbar.all", "TButton side=left fill=none expand=0 padx=0 pady=0"},
      {"text .selbar.all", "Zaznacz wszystkie"},
      {"pack .selbar.none", "TButton side=left fill=none expand=0 padx=6 pady=0"},
      {"text .selbar.none", "Odznacz"},
      {"pack .selbar.filter_label", "TLabel side=left fill=none expand=0 padx=16 2 pady=0"},
      {"text .selbar.filter_label", "Filtr:"},
      {"pack .selbar.filter", "TEntry side=left fill=none expand=0 padx=0 pady=0"},
      {"filter", "24 ::tv::filter"},
      {"pack .selbar.count", "TLabel side=right fill=none expand=0 padx=0 pady=0"},
      {"text .selbar.count", ""},
      // List pane and notebook.
      {"panes", "horizontal .panes.list .panes.nb"},
      {"weight .panes.list", "3"},
      {"weight .panes.nb", "2"},
      {"pack .panes.list.vsb", "TScrollbar side=right fill=y expand=0 padx=0 pady=0"},
      {"pack .panes.list.hsb", "TScrollbar side=bottom fill=x expand=0 padx=0 pady=0"},
      {"pack .panes.list.tree", "Treeview side=left fill=both expand=1 padx=0 pady=0"},
      {"tree", "sel nr obreb jrg uzytki pow wlad | headings | none"},
      {"column sel", "☐  zazn. | 90 center 0"},
      {"column nr", "Nr działki | 90 w 0"},
      {"column obreb", "Obręb | 90 w 0"},
      {"column jrg", "JRG | 90 w 0"},
      {"column uzytki", "Użytki | 90 w 0"},
      {"column pow", "Pow. [ha] | 90 e 0"},
      {"column wlad", "Władający | 90 w 0"},
      {"tree rows", "0"},
      {"heading style", "TkHeadingFont flat 4 4"},
      {"tag selrow", "#CDEFCD"},
      {"tag warn", "#FFF2CC"},
      {"tag even", "#FFFFFF"},
      {"tag odd", "#EEF3F8"},
      {"tag hover", "#9EC9FF"},
      {"list scroll", "vertical horizontal .panes.list.vsb set .panes.list.hsb set"},
      {"tabs", ".panes.nb.preview .panes.nb.map"},
      {"tab .panes.nb.preview", "Podgląd PDF"},
      {"tab .panes.nb.map", "Mapa"},
      {"tab selected", ".panes.nb.preview"},
      {"preview canvas", "#9AA0A6 0 .panes.nb.preview.vsb set"},
      {"pack .panes.nb.preview.vsb", "TScrollbar side=right fill=y expand=0 padx=0 pady=0"},
      {"pack .panes.nb.preview.canvas", "Canvas side=left fill=both expand=1 padx=0 pady=0"},
      // With the rasteriser beside the program the pane starts empty, else it shows its notice.
      {"preview items", std::filesystem::exists(box.dir() / "libterravid_raster.so") ? "0" : "1"},
      {"pack .panes.nb.map.bar", "TFrame side=top fill=x expand=0 padx=0 pady=0"},
      {"pack .panes.nb.map.canvas", "Canvas side=top fill=both expand=1 padx=0 pady=0"},
      {"pack .panes.nb.map.bar.zoom_in", "TButton side=left fill=none expand=0 padx=4 0 pady=2"},
      {"text .panes.nb.map.bar.zoom_in", "＋"},
      {"width .panes.nb.map.bar.zoom_in", "3"},
      {"pack .panes.nb.map.bar.zoom_out", "TButton side=left fill=none expand=0 padx=2 pady=2"},
      {"text .panes.nb.map.bar.zoom_out", "－"},
      {"width .panes.nb.map.bar.zoom_out", "3"},
      {"pack .panes.nb.map.bar.fit", "TButton side=left fill=none expand=0 padx=4 pady=2"},
      {"text .panes.nb.map.bar.fit", "Dopasuj"},
      {"pack .panes.nb.map.bar.window", "TButton side=right fill=none expand=0 padx=4 pady=2"},
      {"text .panes.nb.map.bar.window", "⧉ Osobne okno"},
      {"pack .panes.nb.map.bar.label", "TLabel side=left fill=x expand=1 padx=6 pady=0"},
      {"text .panes.nb.map.bar.label", "podgląd orientacyjny"},
      {"map label", "#666 {Segoe UI} 8 w"},
      {"map canvas", "#FFFFFF 0"},
      // Action bar.
      {"pack .actions.pdf_sel", "TButton side=left fill=none expand=0 padx=0 pady=0"},
      {"text .actions.pdf_sel", "Generuj PDF (zaznaczone)"},
      {"pack .actions.pdf_all", "TButton side=left fill=none expand=0 padx=6 pady=0"},
      {"text .actions.pdf_all", "Generuj PDF (wszystkie)"},
      {"pack .actions.sep1", "TSeparator side=left fill=y expand=0 padx=8 pady=0"},
      {"orient .actions.sep1", "vertical"},
      {"pack .actions.split_jrg", "TButton side=left fill=none expand=0 padx=0 pady=0"},
      {"text .actions.split_jrg", "Split: 1 PDF / JRG"},
      {"pack .actions.split_dz", "TButton side=left fill=none expand=0 padx=6 pady=0"},
      {"text .actions.split_dz", "Split: 1 PDF / działkę"},
      {"pack .actions.zip", "TCheckbutton side=left fill=none expand=0 padx=0 pady=0"},
      {"text .actions.zip", "spakuj do ZIP"},
      {"pack .actions.sep2", "TSeparator side=left fill=y expand=0 padx=8 pady=0"},
      {"pack .actions.xlsx", "TButton side=left fill=none expand=0 padx=0 pady=0"},
      {"text .actions.xlsx", "Eksportuj listę (XLSX)"},
      {"pack .actions.csv", "TButton side=left fill=none expand=0 padx=6 pady=0"},
      {"text .actions.csv", "Eksportuj (CSV)"},
      {"pack .actions.updates", "TButton side=left fill=none expand=0 padx=0 pady=0"},
      {"text .actions.updates", "Sprawdź aktualizacje"},
      {"pack .actions.autoupdate", "TCheckbutton side=left fill=none expand=0 padx=4 0 pady=0"},
      {"text .actions.autoupdate", "przy starcie"},
      // The status line on a full-width line of its own under the controls, whose groups flow onto a
      // second row at 1180 pixels.
      {"pack .actions.status", "TLabel side=bottom fill=x expand=0 padx=0 pady=4 0"},
      {"text .actions.status", "Gotowe."},
      {"action rows",
       ".actions.pdf_sel .actions.pdf_all .actions.sep1 .actions.split_jrg .actions.split_dz .actions.zip "
       ".actions.sep2 .actions.xlsx .actions.csv | .actions.updates .actions.autoupdate"},
      {"zip", "::tv::zip=1"},
      {"autoupdate", "::tv::autoupdate=1"},
  };
  // Goes on after a mismatch, so one run of the window reports every property that differs. Keys
  // the driver stores but the table lacks are not compared here; "size", "rowheight" and
  // "linespace" are used after the loop.
  for (const auto& [key, value] : want) {
    // Without the key in the trace a failure would show two bare strings, such as "0" and "1",
    // with nothing to tell which widget they belong to.
    SCOPED_TRACE(key);
    EXPECT_EQ(run.get(key), value);
  }
  // The table's "action rows" entry depends on this width: the groups of buttons flow into rows by
  // the room they have, so with another start size the break could fall elsewhere and that entry
  // would need changing too.
  EXPECT_EQ(run.get("size"), "1180x720");
  // The row height is not a fixed number because it follows the default font, which differs
  // between machines. The driver reports the line height measured in the running window, and the
  // expected height is computed from it with app::tree_row_height. If "linespace" were not a
  // number, std::stoi would throw and the test would fail with that exception.
  EXPECT_EQ(run.get("rowheight"), std::to_string(app::tree_row_height(std::stoi(run.get("linespace")))));
}

// The bar is shown here as the loading of a file with warnings shows it: below the file bar, filling the width.
TEST(MainWindow, WarningBarWrapsAtItsWidthLess24ButNeverBelow200) {
  // The rule under test is wrap length = max(200, width - 24). The 24 matches the label's
  // horizontal padding of 12 pixels on each side, so wrapped text just fits between the paddings.
  // The three widths are chosen to land on both sides of the floor, which takes over below a width
  // of 224.
  WindowSandbox box;
  // The bar is packed by hand, so no register file is needed to see the rule at work. Each new
  // geometry is followed by `update`, which lets the resize reach the label and the wrap length be
  // set again; reading straight after `wm geometry` would give the values of the width before.
  // Width and wrap length are stored together, so a window that did not take the asked size shows
  // up as such and not as a broken rule.
  WindowRun run = box.run(R"TCL(
    tv::test::show
    # Below the window's minimum size only to see the rule's floor.
    wm minsize . 1 1
    pack .warnbar -after .actions -fill x
    foreach width {150 500 900} {
      wm geometry . ${width}x720
      update
      tv::test::put "width $width" "[winfo width .warnbar.view.dane] [.warnbar.view.dane cget -wraplength]"
    }
    tv::test::put "slaves" [pack slaves .]
    tv::test::finish
  )TCL");
  // The widths below mean nothing unless the script ran to its end, so a failed run stops the test
  // here.
  ASSERT_EQ(run.status, 0) << run.dump();
  // 150 - 24 = 126 lies under the floor, so the wrap length stays at 200. The label itself is
  // still only 150 pixels wide: the floor holds for the text's lines, not for the widget, and a
  // long line can then be wider than the bar.
  EXPECT_EQ(run.get("width 150"), "150 200");
  // 500 - 24 = 476, above the floor, so the width alone decides.
  EXPECT_EQ(run.get("width 500"), "500 476");
  // 900 - 24 = 876. Growing from 500 also shows that the wrap length follows the window up and is
  // not kept from a narrower size.
  EXPECT_EQ(run.get("width 900"), "900 876");
  // Pack hands out space in this order. The action bar comes second but is packed to the bottom,
  // so the warning bar, third and packed to the top, lands directly under the file bar. Packing it
  // after .form instead would put it below the header form. The early place of .actions also means
  // that it gets its room before the panes when the window is short.
  EXPECT_EQ(run.get("slaves"), ".filebar .actions .warnbar .form .selbar .panes");
}

// Presses the button as a user would, reads the message box while it is open, and closes it with
// Escape. The box's texts are stored from inside the polling procedure, the status line only once
// the press has returned.
TEST(MainWindow, AboutBoxShowsTheVersionAndThePrivacyNote) {
  WindowSandbox box;
  // The reader is scheduled before the press because the box is modal: the press does not return
  // until something closes it. It looks every 20 ms and reschedules itself until the box exists
  // and is viewable. Focus is forced onto the box before Escape is generated, since Tk delivers
  // key events to the window that has the focus; without it the key might never reach the box and
  // the script would stay waiting in the press.
  WindowRun run = box.run(R"TCL(
    proc read_about {} {
      set box .__tk__messagebox
      if {![winfo exists $box] || ![winfo viewable $box]} { after 20 read_about; return }
      tv::test::put title [wm title $box]
      tv::test::put text [$box.msg cget -text]
      focus -force $box
      event generate $box <Key-Escape>
    }
    tv::test::show
    after 20 read_about
    tv::test::press .filebar.about
    tv::test::put after [.actions.status cget -text]
    tv::test::finish
  )TCL");
  // A box that was never closed or a script error shows here first, before the texts are compared.
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.get("title"), "O programie");
  const std::string text = run.get("text");
  // The newline after the version is part of the comparison, so a longer version that merely
  // begins with the expected one does not pass: with "1.2" expected, "1.20" would fail. The text
  // is printed on failure, because EXPECT_TRUE by itself would say only that the condition was
  // false.
  EXPECT_TRUE(text.starts_with("Terravid\nwersja " + std::string(APP_VERSION) + "\n")) << text;
  // This and the next two checks look for key phrases instead of comparing the whole note, so the
  // sentences around them can be reworded freely. The phrases themselves are what must stay: that
  // the program works offline, that data does not leave the computer, and that the output is not a
  // certified extract.
  EXPECT_NE(text.find("offline"), std::string::npos) << text;
  EXPECT_NE(text.find("nie opuszczają komputera"), std::string::npos) << text;
  // Unlike the two phrases before it, this one is about the documents the program makes, so it has
  // to remain even if the privacy wording changes.
  EXPECT_NE(text.find("nie jest uwierzytelnionym wypisem"), std::string::npos) << text;
  // Opening and closing the box leaves the status line at its start text, as no operation has
  // taken place that could report a result.
  EXPECT_EQ(run.get("after"), "Gotowe.");
}

// Starts the program directly and without a driver script, since no window ever exists for a
// script to run in. Both display variables are named for the run, the X11 one and the Wayland one,
// so that the outcome does not depend on the desktop session the tests are started from.
TEST(MainWindow, StartWithoutDisplayFailsWithAReason) {
  ProgramRun run = run_program({TERRAVID_DESKTOP_PROGRAM}, {}, {"DISPLAY", "WAYLAND_DISPLAY"}, 30);
  // An ordinary exit with status 1 is required, which tells a reported failure apart from a crash
  // or a run that had to be stopped.
  EXPECT_EQ(run.status, 1);
  // Only the beginning is fixed: the program's name and the Polish sentence that the window could
  // not be opened. What follows is the reason, whose wording may vary with the system, so it is
  // left out of the comparison and shown only when the check fails.
  EXPECT_TRUE(run.err.starts_with("terravid-desktop: nie udało się otworzyć okna")) << run.err;
}

}  // namespace
}  // namespace terravid::test
