// The parcel maps of the running window: what they draw for the sample, a file with a warning and a
// generated export; zoom limits, pan below and above the drag threshold, clicks and double clicks that
// tick in step with the list, separate windows with their own views, resizes and the hint; the outlines
// drawn before the labels come; labels inside their own parcels at every zoom step of an L-shaped export
// and of the real training export, and made exactly for what the view and its margin hold as pans bring
// parcels in.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/logic/map_labels.hpp"
#include "app/logic/map_view.hpp"
#include "terravid/checks/checks.hpp"
#include "terravid/register/reader.hpp"
#include "tests/app/window/file_dialogs.hpp"
#include "tests/app/window/window_harness.hpp"

namespace terravid::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(TERRAVID_TEST_DATA) / "sample" / "przyklad.gml";
const fs::path kWarnings = fs::path(TERRAVID_TEST_DATA) / "window" / "ostrzezenia.gml";

// Tcl helpers of the map drivers. Every press carries a time a second after the one before, so that
// two clicks are a double click only where a driver asks for one (`double_click`).
constexpr std::string_view MAP_HELPERS = R"TCL(
set ::m .panes.nb.map.canvas
set ::clock 1000

proc show_map {} {
  .panes.nb select .panes.nb.map
  update
  update
}

# One line per item: type, look, tags; polygons in stacking order, then the labels (above them) by
# their parcel's index.
proc items {c} {
  set out {}
  set labels {}
  foreach i [$c find all] {
    if {[$c itemcget $i -state] eq "hidden"} continue
    set tags [tags $c $i]
    switch [$c type $i] {
      polygon {
        lappend out "polygon [$c itemcget $i -fill] [$c itemcget $i -outline] [format %g [$c itemcget $i -width]] $tags"
      }
      text {
        lappend labels [list [string range $tags 2 end] "text <[$c itemcget $i -text]> [$c itemcget $i -fill] [list [$c itemcget $i -font]] [$c itemcget $i -anchor] $tags"]
      }
      default { lappend out "[$c type $i] $tags" }
    }
  }
  foreach l [lsort -integer -index 0 $labels] { lappend out [lindex $l 1] }
  return [join $out \n]
}

# The parcels whose labels the map shows, ascending.
proc labelled {c} {
  set out {}
  foreach i [$c find all] {
    if {[$c type $i] eq "text"} { lappend out [string range [tags $c $i] 2 end] }
  }
  return [lsort -integer $out]
}

# The labels that stand outside their parcel's drawn box or over another label ("" when none does).
proc misplaced_labels {c} {
  set bad {}
  set boxes {}
  foreach i [$c find all] {
    if {[$c type $i] ne "text"} continue
    set tag [tags $c $i]
    lassign [$c bbox $i] x0 y0 x1 y1
    lassign [$c bbox [lindex [$c find withtag $tag] 0]] px0 py0 px1 py1
    if {$x0 < $px0 || $y0 < $py0 || $x1 > $px1 || $y1 > $py1} { lappend bad "$tag outside" }
    foreach {other box} $boxes {
      lassign $box ox0 oy0 ox1 oy1
      if {$x0 < $ox1 && $ox0 < $x1 && $y0 < $oy1 && $oy0 < $y1} { lappend bad "$tag over $other" }
    }
    lappend boxes $tag [list $x0 $y0 $x1 $y1]
  }
  return $bad
}

# The labels in view whose centre lies on another parcel's polygon than their own, or on none (""
# when none does).
proc strays {c} {
  set bad {}
  foreach i [$c find all] {
    if {[$c type $i] ne "text"} continue
    lassign [$c coords $i] x y
    if {$x < 0 || $y < 0 || $x > [winfo width $c] || $y > [winfo height $c]} continue
    set on none
    foreach j [lreverse [$c find overlapping $x $y $x $y]] {
      if {[$c type $j] eq "polygon" && [regexp {^dz\d+$} [lindex [$c gettags $j] 0]]} {
        set on [lindex [$c gettags $j] 0]
        break
      }
    }
    if {$on ne [tags $c $i]} { lappend bad "[tags $c $i] on $on" }
  }
  return $bad
}

# The widest polygon in view's tag and coordinates (from which the view's transform is read back), the
# tags of the parcels' polygons on the canvas, then one line per shown label: its tag, the point it
# stands at, its text's measure and line space, "|" and the coordinates of its parcel's polygon (none
# when the canvas has no item for it).
proc label_report {c} {
  set ref {}
  set widest -1
  foreach i [$c find overlapping 0 0 [winfo width $c] [winfo height $c]] {
    set tag [lindex [$c gettags $i] 0]
    if {[$c type $i] ne "polygon" || ![regexp {^dz\d+$} $tag]} continue
    set xs [lmap {x y} [$c coords $i] { set x }]
    set w [expr {[tcl::mathfunc::max {*}$xs] - [tcl::mathfunc::min {*}$xs]}]
    if {$w > $widest} { set widest $w; set ref "$tag [$c coords $i]" }
  }
  set made {}
  foreach i [$c find all] {
    set tag [lindex [$c gettags $i] 0]
    if {[$c type $i] eq "polygon" && [regexp {^dz\d+$} $tag]} { lappend made $tag }
  }
  set out [list $ref $made]
  foreach i [$c find all] {
    if {[$c type $i] ne "text" || [$c itemcget $i -state] eq "hidden"} continue
    set tag [tags $c $i]
    set font [$c itemcget $i -font]
    set xy {}
    foreach p [$c find withtag $tag] {
      if {[$c type $p] eq "polygon"} { set xy [$c coords $p]; break }
    }
    lappend out "$tag [$c coords $i] [font measure $font [$c itemcget $i -text]] [font metrics $font -linespace] | $xy"
  }
  return [join $out \n]
}

# The polygon of a parcel tag on canvas c, or none.
proc polygon_of {c tag} {
  foreach i [$c find withtag $tag] { if {[$c type $i] eq "polygon"} { return $i } }
  return ""
}

# The tags of item i but "current", which Tk gives the item under the pointer.
proc tags {c i} { return [lsearch -all -inline -not -exact [$c gettags $i] current] }

proc hint {c} {
  set i [$c find all]
  if {[llength $i] != 1} { return "[llength $i] items" }
  return "[$c itemcget $i -text] | [$c coords $i] [$c itemcget $i -anchor] [$c itemcget $i -fill] tags=[tags $c $i]"
}

proc look {c idx} {
  set i [lindex [$c find withtag dz$idx] 0]
  return "[$c itemcget $i -fill] [$c itemcget $i -outline] [format %g [$c itemcget $i -width]]"
}

# The point of parcel idx's label, rounded to pixels.
proc spot {c idx} {
  lassign [$c coords [lindex [$c find withtag dz$idx] end]] x y
  return [list [expr {int(round($x))}] [expr {int(round($y))}]]
}

# x0 y0 x1 y1 over the points of every polygon.
proc extent {c} {
  set x0 1e300; set y0 1e300; set x1 -1e300; set y1 -1e300
  foreach i [$c find all] {
    if {[$c type $i] ne "polygon"} continue
    foreach {x y} [$c coords $i] {
      set x0 [expr {min($x0, $x)}]; set x1 [expr {max($x1, $x)}]
      set y0 [expr {min($y0, $y)}]; set y1 [expr {max($y1, $y)}]
    }
  }
  return [list $x0 $y0 $x1 $y1]
}

# The width of parcel idx's polygon, and where (x, y) lies as fractions of its box.
proc pspan {c idx} {
  set xs [lmap {x y} [$c coords [lindex [$c find withtag dz$idx] 0]] { set x }]
  return [expr {[tcl::mathfunc::max {*}$xs] - [tcl::mathfunc::min {*}$xs]}]
}
proc pat {c idx x y} {
  set xy [$c coords [lindex [$c find withtag dz$idx] 0]]
  set xs [lmap {a b} $xy { set a }]
  set ys [lmap {a b} $xy { set b }]
  set x0 [tcl::mathfunc::min {*}$xs]
  set x1 [tcl::mathfunc::max {*}$xs]
  set y0 [tcl::mathfunc::min {*}$ys]
  set y1 [tcl::mathfunc::max {*}$ys]
  return [list [expr {($x - $x0) / double($x1 - $x0)}] [expr {($y - $y0) / double($y1 - $y0)}]]
}

proc span {c} {
  lassign [extent $c] x0 y0 x1 y1
  return [expr {$x1 - $x0}]
}

# 1 when the polygons fill the canvas (at least 50 × 50) as a fit does: centred, 16 pixels to spare on
# each side of the limiting direction.
proc fitted {c} {
  lassign [extent $c] x0 y0 x1 y1
  set w [expr {max(50, [winfo width $c])}]
  set h [expr {max(50, [winfo height $c])}]
  set centred [expr {abs($x0 + $x1 - $w) < 1e-6 && abs($y0 + $y1 - $h) < 1e-6}]
  set filled [expr {min(abs($x1 - $x0 - ($w - 32)), abs($y1 - $y0 - ($h - 32))) < 1e-6}]
  return [expr {$centred && $filled}]
}

# Where (x, y) lies on the map, as fractions of the extent.
proc at {c x y} {
  lassign [extent $c] x0 y0 x1 y1
  return [list [expr {($x - $x0) / ($x1 - $x0)}] [expr {($y - $y0) / ($y1 - $y0)}]]
}

proc same_place {a b} {
  lassign $a ax ay
  lassign $b bx by
  return [expr {abs($ax - $bx) < 1e-9 && abs($ay - $by) < 1e-9}]
}

# The topmost parcel under (x, y), as the hit test finds it.
proc under {c x y} {
  foreach i [lreverse [$c find overlapping [expr {$x - 1}] [expr {$y - 1}] [expr {$x + 1}] [expr {$y + 1}]]] {
    foreach t [$c gettags $i] { if {[regexp {^dz(\d+)$} $t -> n]} { return $n } }
  }
  return none
}

# A press of `button` at (x, y), motions by the steps {dx dy ...} with the button held, and its release.
proc gesture {c button x y steps} {
  event generate $c <ButtonPress-$button> -x $x -y $y -time [incr ::clock 1000]
  foreach {dx dy} $steps {
    incr x $dx
    incr y $dy
    event generate $c <Motion> -x $x -y $y -state [expr {128 << $button}] -time [incr ::clock 10]
  }
  event generate $c <ButtonRelease-$button> -x $x -y $y -time [incr ::clock 10]
  update
}

proc click {c x y} { gesture $c 1 $x $y {} }

proc double_click {c x y} {
  event generate $c <ButtonPress-1> -x $x -y $y -time [incr ::clock 1000]
  event generate $c <ButtonRelease-1> -x $x -y $y -time [incr ::clock 60]
  event generate $c <ButtonPress-1> -x $x -y $y -time [incr ::clock 60]
  event generate $c <ButtonRelease-1> -x $x -y $y -time [incr ::clock 60]
  update
}

proc wheel {c button x y} {
  event generate $c <ButtonPress-$button> -x $x -y $y -time [incr ::clock 1000]
  event generate $c <ButtonRelease-$button> -x $x -y $y -time [incr ::clock 10]
  update
}

proc ticks {} {
  set out {}
  foreach id [lsort -integer [$::t children {}]] {
    if {[lindex [$::t item $id -values] 0] eq "☑"} { lappend out $id }
  }
  return $out
}

proc resize {w width height} {
  wm geometry $w ${width}x$height
  update
  update
}
)TCL";

// The items a map should show for `gml`, with the parcels in `ticked` ticked and the labels of
// `labelled` (every parcel's when none are given), as `items` reads them.
std::string expected_items(const fs::path& gml, const std::set<std::uint32_t>& ticked = {},
                           const std::optional<std::set<std::uint32_t>>& labelled = std::nullopt) {
  Register reg = parse(gml);
  const ProblemSet problem(check(reg.dzialki));
  auto dzialki = std::make_shared<const std::vector<Parcel>>(std::move(reg.dzialki));
  auto meta = std::make_shared<const RegisterMeta>(std::move(reg.meta));
  const auto shapes = app::map_shapes(dzialki, meta);
  std::string out;
  auto line = [&](const std::string& l) { out += (out.empty() ? "" : "\n") + l; };
  for (const auto& p : shapes->parcels) {
    const app::MapColours c =
        app::map_colours(app::map_look(ticked.count(p.index) != 0, problem.contains((*dzialki)[p.index])));
    line("polygon " + std::string(c.fill) + " " + std::string(c.outline) + " " + std::to_string(c.width) + " dz" +
         std::to_string(p.index));
  }
  for (std::size_t b = 0; b < shapes->buildings.size(); ++b) line("polygon #D9D9D9 #ADADAD 1 bud");
  for (const auto& p : shapes->parcels) {
    if (labelled && labelled->count(p.index) == 0) continue;
    const Text& nr = (*dzialki)[p.index].nr;
    const std::string text = nr ? *nr : "";
    line("text <" + text + "> #333 {{Segoe UI} 8} center dz" + std::to_string(p.index));
  }
  return out;
}

constexpr std::string_view HINT = "(wczytaj plik GML, aby zobaczyć mapę działek) | 12.0 12.0 nw #888 tags=";

TEST(MapWindow, DrawsFittedMapsOfLoadedFilesAndTheHintWithout) {
  WindowSandbox box;
  const fs::path gml = box.dir() / "gen-300.gml";
  copy_generated_export("grid-300-5", gml);

  WindowRun run = box.run(file_dialogs() + std::string(MAP_HELPERS) + R"TCL(
    tv::test::show
    # The window's map before a load; zoom, pan and click on the hint change nothing.
    set w [tv::test::open_map_window]
    set wc $w.canvas
    tv::test::put "window" "[wm title $w] [winfo width $w]x[winfo height $w] [winfo parent $w] [winfo manager $w.bar] [$wc cget -background] [$wc cget -highlightthickness]"
    tv::test::put "window bar" [lmap b [pack slaves $w.bar] { $b cget -text }]
    tv::test::put "window before" [hint $wc]
    tv::test::press $w.bar.zoom_in
    wheel $wc 4 100 100
    gesture $wc 1 20 20 {30 30}
    gesture $wc 3 20 20 {30 30}
    click $wc 14 14
    tv::test::put "hint kept" [hint $wc]

    # Loaded while the tab has never been shown: its map is drawn when it is.
    open_gml {)TCL" + kSample.string() +
                              R"TCL(}
    tv::test::put "hidden tab" "[winfo ismapped $m] [llength [$m find all]]"
    show_map
    tv::test::put "sample" [items $m]
    tv::test::put "sample fitted" "[fitted $m] [fitted $wc] [winfo width $m]x[winfo height $m]"
    tv::test::put "sample window" [expr {[items $wc] eq [items $m]}]
    # Each label stands on its own parcel.
    tv::test::put "labels on their parcels" [strays $m]

    open_gml {)TCL" + kWarnings.string() +
                              R"TCL(}
    click_cell 0 sel
    tv::test::put "warnings" [items $m]
    tv::test::put "warnings window" [expr {[items $wc] eq [items $m]}]
    click_cell 2 sel
    tv::test::put "ticked and flagged" "[look $m 2] [look $wc 2]"
    # The filter hides rows, never parcels of the map.
    tv::test::type .selbar.filter "zzzz"
    tv::test::put "filtered" "[llength [rows]] [expr {[items $m] eq [items $wc]}] [llength [$m find withtag dz1]]"
    .selbar.filter delete 0 end
    event generate .selbar.filter <KeyRelease> -keysym BackSpace
    update

    open_gml {)TCL" + gml.string() +
                              R"TCL(}
    foreach r {0 17 299} { click_cell $r sel }
    tv::test::put "generated" [items $m]
    tv::test::put "generated labels" [labelled $m]
    tv::test::put "generated misplaced" [misplaced_labels $m]
    tv::test::put "generated fitted" "[fitted $m] [fitted $wc]"
    # Zoomed in step by step to the limit, parcels become large enough for their numbers; at no step
    # does a label stand on another parcel, outside its own or over another label.
    set most 0
    set bad {}
    set label {}
    for {set k 0} {$k < 40} {incr k} {
      set before [lmap i [$m find all] { $m coords $i }]
      tv::test::press .panes.nb.map.bar.zoom_in
      if {[lmap i [$m find all] { $m coords $i }] eq $before} break
      set most [expr {max($most, [llength [labelled $m]])}]
      lappend bad {*}[strays $m] {*}[misplaced_labels $m]
      if {$label eq ""} { foreach i [$m find all] { if {[$m type $i] eq "text"} { set label $i; break } } }
      if {$label ne ""} break
    }
    tv::test::put "zoomed labels" $most
    tv::test::put "zoomed misplaced" $bad
    # A click on a shown label is a click on its parcel.
    set idx [string range [tags $m $label] 2 end]
    lassign [$m coords $label] lx ly
    click $m [expr {int(round($lx))}] [expr {int(round($ly))}]
    tv::test::put "label clicked" "$idx [expr {$idx in [ticks]}]"
    set bad {}
    for {} {$k < 60} {incr k} {
      set before [lmap i [$m find all] { $m coords $i }]
      tv::test::press .panes.nb.map.bar.zoom_in
      if {[lmap i [$m find all] { $m coords $i }] eq $before} break
      lappend bad {*}[strays $m] {*}[misplaced_labels $m]
    }
    tv::test::put "zoomed further misplaced" $bad
    tv::test::press .panes.nb.map.bar.fit
    tv::test::press .selbar.all
    tv::test::put "all ticked" "[look $m 5] [look $wc 299] [look $m 0]"

    tv::test::press .filebar.clear_gml
    tv::test::put "detached" "[hint $m] / [hint $wc]"
    tv::test::finish
  )TCL",
                          {}, 180);
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");

  EXPECT_EQ(run.get("window"), "Mapa działek i budynków — podgląd orientacyjny 820x640 . pack #FFFFFF 0");
  EXPECT_EQ(run.get("window bar"), "＋ － Dopasuj");
  EXPECT_EQ(run.get("window before"), HINT);
  EXPECT_EQ(run.get("hint kept"), HINT);

  EXPECT_EQ(run.get("hidden tab"), "0 0");
  EXPECT_EQ(run.get("sample"), expected_items(kSample));
  EXPECT_EQ(run.get("sample fitted").substr(0, 4), "1 1 ");
  EXPECT_EQ(run.get("sample window"), "1");
  EXPECT_EQ(run.get("labels on their parcels"), "");

  // The first parcel ticked, the third one flagged; ticked as well, it is green with a thick outline.
  const std::string warnings = run.get("warnings");
  EXPECT_EQ(warnings, expected_items(kWarnings, {0}));
  EXPECT_NE(warnings.find("polygon #FFF2CC #8a6d1a 1 dz2"), std::string::npos) << warnings;
  EXPECT_EQ(run.get("warnings window"), "1");
  EXPECT_EQ(run.get("ticked and flagged"), "#CDEFCD #1b7d1b 2 #CDEFCD #1b7d1b 2");
  EXPECT_EQ(run.get("filtered"), "0 1 2");

  // Only the labels that can be read at the fitted scale: inside their parcel, none over another.
  std::set<std::uint32_t> labelled;
  std::istringstream labels(run.get("generated labels"));
  for (std::uint32_t idx; labels >> idx;) labelled.insert(idx);
  EXPECT_EQ(run.get("generated"), expected_items(gml, {0, 17, 299}, labelled));
  EXPECT_EQ(run.get("generated misplaced"), "");
  EXPECT_GT(std::stoul(run.get("zoomed labels")), 0u);
  EXPECT_EQ(run.get("zoomed misplaced"), "");
  EXPECT_EQ(run.get("zoomed further misplaced"), "");
  EXPECT_TRUE(run.get("label clicked").ends_with(" 1")) << run.get("label clicked");
  EXPECT_EQ(run.get("generated fitted"), "1 1");
  EXPECT_EQ(run.get("all ticked"), "#CDEFCD #1b7d1b 2 #CDEFCD #1b7d1b 2 #CDEFCD #1b7d1b 2");
  EXPECT_EQ(run.get("detached"), std::string(HINT) + " / " + std::string(HINT));
}

TEST(MapWindow, ZoomsPansTicksAndKeepsViewsApart) {
  WindowSandbox box;
  WindowRun run = box.run(file_dialogs() + std::string(MAP_HELPERS) + R"TCL(
    tv::test::show
    show_map
    tv::test::put "tab before" [hint $m]
    tv::test::press .panes.nb.map.bar.zoom_in
    gesture $m 1 20 20 {30 30}
    tv::test::put "tab hint kept" [hint $m]
    open_gml {)TCL" + kSample.string() +
                              R"TCL(}
    # The map moved by hand so that parcel 1 stands at the centre: zooming about the centre keeps it
    # in view (a view has items only for what it shows).
    set cx [expr {[winfo width $m] / 2.0}]
    set cy [expr {[winfo height $m] / 2.0}]
    lassign [spot $m 1] sx sy
    gesture $m 1 $sx $sy [list 10 0 -10 0 [expr {int($cx) - $sx}] [expr {int($cy) - $sy}]]
    set fit [pspan $m 1]
    set centre [pat $m 1 $cx $cy]

    # Zoom limits from the bar, about the centre.
    for {set i 0} {$i < 18} {incr i} { tv::test::press .panes.nb.map.bar.zoom_in }
    tv::test::put "18 in" [format %.4f [expr {[pspan $m 1] / $fit}]]
    tv::test::press .panes.nb.map.bar.zoom_in
    tv::test::put "19 in" [format %.9f [expr {[pspan $m 1] / $fit}]]
    set before [lmap i [$m find all] { $m coords $i }]
    tv::test::press .panes.nb.map.bar.zoom_in
    tv::test::put "20 in" [expr {[lmap i [$m find all] { $m coords $i }] eq $before}]
    tv::test::put "centre kept" [same_place $centre [pat $m 1 $cx $cy]]
    tv::test::press .panes.nb.map.bar.fit
    tv::test::put "fit" [fitted $m]
    set fit [span $m]
    for {set i 0} {$i < 7} {incr i} { tv::test::press .panes.nb.map.bar.zoom_out }
    tv::test::put "7 out" [format %.4f [expr {[span $m] / $fit}]]
    tv::test::press .panes.nb.map.bar.zoom_out
    tv::test::put "8 out" [format %.9f [expr {[span $m] / $fit}]]
    tv::test::press .panes.nb.map.bar.zoom_out
    tv::test::put "9 out" [format %.9f [expr {[span $m] / $fit}]]

    # The wheel zooms about the pointer, one step per event.
    tv::test::press .panes.nb.map.bar.fit
    set p [at $m 100 80]
    wheel $m 4 100 80
    tv::test::put "wheel in" "[format %.6f [expr {[span $m] / $fit}]] [same_place $p [at $m 100 80]]"
    wheel $m 5 100 80
    event generate $m <MouseWheel> -delta 240 -x 100 -y 80
    update
    tv::test::put "wheel 240" [format %.6f [expr {[span $m] / $fit}]]
    event generate $m <MouseWheel> -delta 0 -x 100 -y 80
    update
    tv::test::put "wheel 0" [format %.6f [expr {[span $m] / $fit}]]

    # A separate window: pan and click there, where the size is the test's to change.
    set w [tv::test::open_map_window]
    set wc $w.canvas
    tv::test::put "window fitted" [fitted $wc]
    lassign [spot $wc 1] x y
    lassign [extent $wc] x0
    gesture $wc 1 $x $y {1 0 2 0}
    lassign [extent $wc] x0_after
    tv::test::put "3 px" "[ticks] [expr {$x0_after - $x0}] [look $m 1] [look $wc 1]"
    resize $w 700 500
    tv::test::put "3 px resized" [fitted $wc]
    lassign [spot $wc 1] x y
    lassign [extent $wc] x0
    gesture $wc 1 $x $y {3 0 0 2}
    lassign [extent $wc] x0_after
    tv::test::put "5 px" "[ticks] [expr {$x0_after - $x0}]"
    set s [span $wc]
    resize $w 760 560
    tv::test::put "5 px resized" "[fitted $wc] [expr {[span $wc] == $s}] [expr {[lindex [extent $wc] 0] == $x0_after}]"
    tv::test::press $w.bar.fit
    resize $w 820 640
    tv::test::put "fit resized" [fitted $wc]
    # On a large canvas a resize by one pixel changes the fit scale by less than a thousandth.
    resize $w 1400 1100
    resize $w 1401 1101
    tv::test::put "one pixel resized" [fitted $wc]
    resize $w 820 640
    lassign [spot $wc 0] x y
    gesture $wc 3 $x $y {1 1}
    gesture $wc 2 $x $y {10 0 0 10}
    tv::test::put "buttons 2 and 3" "[ticks] [fitted $wc]"
    tv::test::press $w.bar.fit

    # A click on the building toggles the parcel under it; between the parcels nothing.
    lassign [extent $wc] x0 y0 x1 y1
    set s [expr {($x1 - $x0) / 200.0}]
    set bx [expr {int(round($x0 + 6 * $s))}]
    set by [expr {int(round($y0 + (112 - 6) * $s))}]
    set building [lindex [$wc find withtag bud] 0]
    tv::test::put "on the building" [expr {[lindex [$wc find overlapping $bx $by $bx $by] end] == $building}]
    click $wc $bx $by
    tv::test::put "building" "[ticks] [look $wc 0] [look $m 0]"
    click $wc [expr {int(round($x0 + 100 * $s))}] [expr {int(round($y0 + (112 - 70) * $s))}]
    tv::test::put "between" [ticks]
    lassign [spot $wc 0] x y
    click $wc $x $y
    tv::test::put "label" [ticks]

    # A double click over the fitted view changes no tick.
    lassign [spot $m 2] x y
    double_click $m $x $y
    tv::test::put "double fitted" "[ticks] [fitted $m] [.selbar.count cget -text]"
    # Over a moved view: its first release is over parcel 1, the fitted view has parcel 2 there.
    lassign [spot $m 2] x2 y2
    lassign [spot $m 1] x1 y1
    gesture $m 1 $x1 $y1 [list [expr {$x2 - $x1}] [expr {$y2 - $y1}]]
    tv::test::put "moved under" [under $m $x2 $y2]
    double_click $m $x2 $y2
    tv::test::put "double moved" "[ticks] [fitted $m] [under $m $x2 $y2] [look $m 1] [look $m 2]"

    # Two windows with views of their own; a tick anywhere shows everywhere.
    set w2 [tv::test::open_map_window]
    set wc2 $w2.canvas
    set other [lmap i [$wc2 find all] { $wc2 coords $i }]
    set tab [lmap i [$m find all] { $m coords $i }]
    tv::test::press $w.bar.zoom_in
    tv::test::put "independent" "[expr {[lmap i [$wc2 find all] { $wc2 coords $i }] eq $other}] [expr {[lmap i [$m find all] { $m coords $i }] eq $tab}] [fitted $wc]"
    lassign [spot $wc2 2] x y
    click $wc2 $x $y
    tv::test::put "ticked in window 2" "[ticks] [look $m 2] [look $wc 2] [look $wc2 2]"
    destroy $w2
    update
    lassign [spot $m 2] x y
    click $m $x $y
    tv::test::put "window 2 closed" "[ticks] [look $wc 2] [winfo exists $w2]"

    # Loading a file fits every map, the zoomed ones too.
    tv::test::press $w.bar.zoom_in
    wheel $m 4 50 50
    open_gml {)TCL" + kSample.string() +
                              R"TCL(}
    tv::test::put "reloaded" "[fitted $wc] [fitted $m] [ticks]"

    tv::test::press .filebar.clear_gml
    tv::test::put "detached" "[hint $m] / [hint $wc]"
    tv::test::press $w.bar.zoom_in
    gesture $wc 1 30 30 {20 20}
    tv::test::put "detached kept" "[hint $wc]"
    tv::test::finish
  )TCL",
                          {}, 180);
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");

  EXPECT_EQ(run.get("tab before"), HINT);
  EXPECT_EQ(run.get("tab hint kept"), HINT);
  EXPECT_EQ(run.get("18 in"), "55.5112");
  EXPECT_EQ(run.get("19 in"), "60.000000000");
  EXPECT_EQ(run.get("20 in"), "1");
  EXPECT_EQ(run.get("centre kept"), "1");
  EXPECT_EQ(run.get("fit"), "1");
  EXPECT_EQ(run.get("7 out"), "0.2097");
  EXPECT_EQ(run.get("8 out"), "0.200000000");
  EXPECT_EQ(run.get("9 out"), "0.200000000");
  EXPECT_EQ(run.get("wheel in"), "1.250000 1");
  EXPECT_EQ(run.get("wheel 240"), "1.250000");
  EXPECT_EQ(run.get("wheel 0"), "1.000000");

  EXPECT_EQ(run.get("window fitted"), "1");
  // 3 pixels: the map moved by them, parcel 1 ticked everywhere, the view still automatic.
  EXPECT_EQ(run.get("3 px"), "1 3.0 #CDEFCD #1b7d1b 2 #CDEFCD #1b7d1b 2");
  EXPECT_EQ(run.get("3 px resized"), "1");
  // 5 pixels: moved, nothing ticked or unticked, and the view keeps through a resize.
  EXPECT_EQ(run.get("5 px"), "1 3.0");
  EXPECT_EQ(run.get("5 px resized"), "0 1 1");
  EXPECT_EQ(run.get("fit resized"), "1");
  EXPECT_EQ(run.get("one pixel resized"), "1");
  EXPECT_EQ(run.get("buttons 2 and 3"), "1 0");

  EXPECT_EQ(run.get("on the building"), "1");
  EXPECT_EQ(run.get("building"), "0 1 #CDEFCD #1b7d1b 2 #CDEFCD #1b7d1b 2");
  EXPECT_EQ(run.get("between"), "0 1");
  EXPECT_EQ(run.get("label"), "1");

  EXPECT_EQ(run.get("double fitted"), "1 1 Pokazano: 3 • zaznaczono: 1");
  EXPECT_EQ(run.get("moved under"), "1");
  EXPECT_EQ(run.get("double moved"), "1 1 2 #CDEFCD #1b7d1b 2 #FBFBF6 #777777 1");

  EXPECT_EQ(run.get("independent"), "1 1 0");
  EXPECT_EQ(run.get("ticked in window 2"), "1 2 #CDEFCD #1b7d1b 2 #CDEFCD #1b7d1b 2 #CDEFCD #1b7d1b 2");
  EXPECT_EQ(run.get("window 2 closed"), "1 #FBFBF6 #777777 1 0");
  EXPECT_EQ(run.get("reloaded"), "1 1 ");
  EXPECT_EQ(run.get("detached"), std::string(HINT) + " / " + std::string(HINT));
  EXPECT_EQ(run.get("detached kept"), HINT);
}

// A label as the window shows it, read back from its items.
struct ShownLabel {
  std::string tag;
  double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
  std::vector<std::pair<double, double>> polygon;  // its parcel's drawn points; empty: no item in the view
};

// A view as label_report reads it back: the widest polygon, the polygons and the labels.
struct ShownView {
  std::uint32_t ref = 0;  // the parcel of the widest polygon
  std::vector<std::pair<double, double>> ref_points;
  std::vector<std::uint32_t> outlines;  // the parcels whose polygons are on the canvas, ascending
  std::vector<ShownLabel> labels;

  std::set<std::string> tags() const {
    std::set<std::string> out;
    for (const ShownLabel& l : labels) out.insert(l.tag);
    return out;
  }
};

ShownView read_view(const std::string& report) {
  ShownView v;
  std::istringstream lines(report);
  std::string line;
  std::getline(lines, line);
  std::istringstream ref(line);
  std::string tag;
  if (ref >> tag) v.ref = static_cast<std::uint32_t>(std::stoul(tag.substr(2)));
  for (double px, py; ref >> px >> py;) v.ref_points.emplace_back(px, py);
  std::getline(lines, line);
  std::istringstream outlines(line);
  for (std::string t; outlines >> t;) v.outlines.push_back(static_cast<std::uint32_t>(std::stoul(t.substr(2))));
  std::sort(v.outlines.begin(), v.outlines.end());
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    ShownLabel l;
    std::string bar;
    in >> l.tag >> l.x >> l.y >> l.w >> l.h >> bar;
    for (double px, py; in >> px >> py;) l.polygon.emplace_back(px, py);
    v.labels.push_back(std::move(l));
  }
  return v;
}

// Whether the segment a–b passes through the open box (x0, x1) × (y0, y1): clipped to the closed box,
// the middle of what is left lies strictly inside.
bool crosses(std::pair<double, double> a, std::pair<double, double> b, double x0, double y0, double x1, double y1) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = b.first - a.first, dy = b.second - a.second;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.first - x0, x1 - a.first, a.second - y0, y1 - a.second};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  const double mx = a.first + dx * (t0 + t1) / 2.0, my = a.second + dy * (t0 + t1) / 2.0;
  return mx > x0 && mx < x1 && my > y0 && my < y1;
}

// What is wrong with a label against its parcel's drawn outline: its text box (measure by line space,
// centred on its point) crosses an edge, or its point lies outside. An edge drawn there and back (the
// way from one ring of an outline to the next) is no edge of the parcel.
std::string label_fault(const ShownLabel& l) {
  const auto& pts = l.polygon;
  const std::size_t n = pts.size();
  std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> edges;
  for (std::size_t i = 0; i < n; ++i) edges.insert({pts[i], pts[(i + 1) % n]});
  const double x0 = l.x - l.w / 2, x1 = l.x + l.w / 2, y0 = l.y - l.h / 2, y1 = l.y + l.h / 2;
  bool inside = false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = pts[i], b = pts[(i + 1) % n];
    if (a == b || edges.count({b, a}) != 0) continue;
    if (crosses(a, b, x0, y0, x1, y1)) return "box crosses the outline";
    if ((a.second > l.y) != (b.second > l.y) &&
        l.x < a.first + (l.y - a.second) * (b.first - a.first) / (b.second - a.second)) {
      inside = !inside;
    }
  }
  return inside ? "" : "point outside its parcel";
}

// Tcl words of a list, each braced (numbers of a register hold no braces or backslashes).
std::string tcl_list(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    EXPECT_EQ(w.find_first_of("{}\\"), std::string::npos) << w;
    out += (out.empty() ? "{" : " {") + w + "}";
  }
  return out;
}

// What the window should show in a view: a polygon for every parcel whose box meets it, and the labels
// of the parcels whose label points lie in the view and a quarter of it on every side and that are
// shown at its scale. The view's transform is read back
// from its widest polygon, whose box is that of the stored outline (the drawing keeps each ring's
// furthest points); points and scales within a hair of a limit are left out of the comparison.
struct LabelModel {
  std::shared_ptr<const app::MapShapes> shapes;
  app::MapLabelIndex labels;
  std::vector<std::size_t> position;  // position in shapes->parcels by parcel index

  std::string compare(const ShownView& v, double W, double H) const {
    const app::MapShapes::Shape& ref = shapes->parcels[position.at(v.ref)];
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const auto& [x, y] : v.ref_points) {
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    app::MapTransform t;
    t.s = (x1 - x0) / (ref.box.e1 - ref.box.e0);
    t.e_min = shapes->extent->e0;
    t.n_max = shapes->extent->n1;
    t.ox = x0 - (ref.box.e0 - t.e_min) * t.s;
    t.oy = y0 - (t.n_max - ref.box.n1) * t.s;
    const std::set<std::string> shown = v.tags();
    std::string faults;
    const double hair = 1e-6;
    for (std::size_t k = 0; k < shapes->parcels.size(); ++k) {
      const app::MapShapes::Shape& p = shapes->parcels[k];
      // Every parcel whose box reaches a pixel into the view has its polygon.
      const double bx0 = t.x(p.box.e0), bx1 = t.x(p.box.e1), by0 = t.y(p.box.n1), by1 = t.y(p.box.n0);
      if (bx1 > 1 && bx0 < W - 1 && by1 > 1 && by0 < H - 1 &&
          !std::binary_search(v.outlines.begin(), v.outlines.end(), p.index))
        faults += " dz" + std::to_string(p.index) + " outline missing";
      const Point& at = labels.at(k);
      const double x = t.x(at.second), y = t.y(at.first);
      const double mx = std::min(std::abs(x + W / 4), std::abs(x - W - W / 4));
      const double my = std::min(std::abs(y + H / 4), std::abs(y - H - H / 4));
      if (mx < 0.5 || my < 0.5) continue;
      if (labels.shown(k, t.s * (1 - hair)) != labels.shown(k, t.s * (1 + hair))) continue;
      const bool want = x > -W / 4 && x < W + W / 4 && y > -H / 4 && y < H + H / 4 && labels.shown(k, t.s);
      const std::string tag = "dz" + std::to_string(p.index);
      if (want != (shown.count(tag) != 0)) faults += " " + tag + (want ? " missing" : " extra");
    }
    return faults;
  }
};

LabelModel label_model(const fs::path& gml, const std::vector<double>& widths, double line) {
  Register reg = parse(gml);
  auto dzialki = std::make_shared<const std::vector<Parcel>>(std::move(reg.dzialki));
  auto meta = std::make_shared<const RegisterMeta>(std::move(reg.meta));
  LabelModel m;
  m.shapes = app::map_shapes(dzialki, meta);
  m.labels = app::map_place_labels(*m.shapes, widths, line, app::MAP_LABEL_MARGIN);
  m.position.assign(dzialki->size(), 0);
  for (std::size_t k = 0; k < m.shapes->parcels.size(); ++k) m.position[m.shapes->parcels[k].index] = k;
  return m;
}

// What a driver needs of a file: the numbers of the drawn parcels as Tcl words, in the order of the
// map's shapes, and the tag of the parcel whose label point lies nearest the middle of the map.
struct DriverFacts {
  std::string numbers;
  std::string middle;
};

DriverFacts driver_facts(const fs::path& gml) {
  Register reg = parse(gml);
  auto dzialki = std::make_shared<const std::vector<Parcel>>(std::move(reg.dzialki));
  auto meta = std::make_shared<const RegisterMeta>(std::move(reg.meta));
  const auto shapes = app::map_shapes(dzialki, meta);
  // Only the label points: no widths.
  const app::MapLabelIndex labels = app::map_place_labels(*shapes, {}, 1.0, 0.0);
  const double n = (shapes->extent->n0 + shapes->extent->n1) / 2, e = (shapes->extent->e0 + shapes->extent->e1) / 2;
  std::vector<std::string> texts;
  double nearest = 1e300;
  DriverFacts out;
  for (std::size_t k = 0; k < shapes->parcels.size(); ++k) {
    const app::MapShapes::Shape& p = shapes->parcels[k];
    const Text& nr = (*dzialki)[p.index].nr;
    texts.push_back(nr ? *nr : "");
    const double d = std::hypot(labels.at(k).first - n, labels.at(k).second - e);
    if (d < nearest) nearest = d, out.middle = "dz" + std::to_string(p.index);
  }
  out.numbers = tcl_list(texts);
  return out;
}

// Zoomed in step by step from the fit to the limit, the parcel nearest the middle of the map moved to
// the centre after each step, and out again, with pans by half the view to each side and back at every
// step in from the eighth that shows a label: every parcel in view has its
// polygon, every shown label's box lies inside its own parcel's drawn outline
// and the labels are exactly those of the parcels shown at the view's scale whose points lie in the view
// and its margin, so that a pan brings the labels of what comes into view.
void check_labels_follow_view(const WindowSandbox& box, const fs::path& gml, const std::vector<std::string>& env = {}) {
  const DriverFacts facts = driver_facts(gml);
  WindowRun run = box.run(file_dialogs() + std::string(MAP_HELPERS) + "set nrs {" + facts.numbers + "}\nset middle " +
                              facts.middle + "\n" + R"TCL(
    # Moves the map so that the middle parcel's label (or its box's centre) stands at the centre of the
    # canvas, so that the zoom about the centre keeps parcels in view.
    proc centre_on {c tag} {
      set at {}
      foreach i [$c find withtag $tag] {
        if {[$c type $i] eq "text"} { set at [$c coords $i] }
        if {$at eq "" && [$c type $i] eq "polygon"} {
          lassign [$c bbox $i] x0 y0 x1 y1
          set at [list [expr {($x0 + $x1) / 2.0}] [expr {($y0 + $y1) / 2.0}]]
        }
      }
      if {$at eq ""} return
      set x [expr {[winfo width $c] / 2}]
      set y [expr {[winfo height $c] / 2}]
      set dx [expr {$x - int(round([lindex $at 0]))}]
      set dy [expr {$y - int(round([lindex $at 1]))}]
      if {abs($dx) + abs($dy) < 2} return
      gesture $c 1 $x $y [list 10 0 -10 0 $dx $dy]
    }

    tv::test::show
    show_map
    open_gml {)TCL" + gml.string() +
                              R"TCL(}
    set W [winfo width $m]
    set H [winfo height $m]
    tv::test::put "size" "$W $H"
    tv::test::put "widths" [lmap n $nrs { font measure {{Segoe UI} 8} $n }]
    tv::test::put "line" [font metrics {{Segoe UI} 8} -linespace]
    tv::test::put "step 0" [label_report $m]
    set bad [strays $m]
    set pans {}
    # The middle parcel stays in view, so its polygon's coordinates tell a press at the limit.
    for {set k 1} {$k < 80} {incr k} {
      set before [$m coords [lindex [$m find withtag $middle] 0]]
      tv::test::press .panes.nb.map.bar.zoom_in
      if {[$m coords [lindex [$m find withtag $middle] 0]] eq $before} break
      centre_on $m $middle
      tv::test::put "step $k" [label_report $m]
      lappend bad {*}[strays $m]
      if {$k >= 8 && [llength [labelled $m]] > 0} {
        # Half the view towards each side, in ten motion steps, and back.
        set x [expr {$W / 2}]
        set y [expr {$H / 2}]
        foreach {dx dy} [list [expr {-$W / 20}] 0 [expr {$W / 20}] 0 0 [expr {-$H / 20}] 0 [expr {$H / 20}]] {
          lappend pans "$k,$dx,$dy"
          gesture $m 1 $x $y [lrepeat 10 $dx $dy]
          tv::test::put "panned $k,$dx,$dy" [label_report $m]
          lappend bad {*}[strays $m]
          gesture $m 1 [expr {$x + 10 * $dx}] [expr {$y + 10 * $dy}] [lrepeat 10 [expr {-$dx}] [expr {-$dy}]]
          tv::test::put "back $k,$dx,$dy" [label_report $m]
        }
      }
    }
    tv::test::put "steps" $k
    for {set j 1} {$j < $k} {incr j} {
      tv::test::press .panes.nb.map.bar.zoom_out
      tv::test::put "out $j" [label_report $m]
    }
    tv::test::put "pans" $pans
    tv::test::put "strays" $bad
    tv::test::finish
  )TCL",
                          env, 300);
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.get("strays"), "");

  std::istringstream size(run.get("size"));
  double W = 0, H = 0;
  size >> W >> H;
  std::vector<double> widths;
  std::istringstream in(run.get("widths"));
  for (double w; in >> w;) widths.push_back(w);
  const LabelModel model = label_model(gml, widths, std::stod(run.get("line")));
  const int steps = std::stoi(run.get("steps"));
  ASSERT_GT(steps, 15);

  auto check = [&](const std::string& key) {
    const ShownView v = read_view(run.get(key));
    // With no polygon in view the transform cannot be read back; the labels are still checked below.
    if (!v.ref_points.empty()) {
      EXPECT_EQ(model.compare(v, W, H), "") << key;
    }
    for (const ShownLabel& l : v.labels) {
      const bool in_view = l.x + l.w / 2 > 0 && l.x - l.w / 2 < W && l.y + l.h / 2 > 0 && l.y - l.h / 2 < H;
      if (l.polygon.empty()) {
        EXPECT_FALSE(in_view) << key << ": " << l.tag << " shown without its parcel";
        continue;
      }
      EXPECT_EQ(label_fault(l), "") << key << ": " << l.tag << " at " << l.x << " " << l.y;
    }
    return v;
  };
  std::size_t most = 0;
  for (int k = 0; k < steps; ++k) most = std::max(most, check("step " + std::to_string(k)).labels.size());
  for (int j = 1; j < steps; ++j) check("out " + std::to_string(j));
  EXPECT_GT(most, 0u);

  // Labels that were no items before a pan and are after it: the pan made them.
  std::istringstream pans(run.get("pans"));
  std::size_t made = 0, count = 0;
  for (std::string pan; pans >> pan; ++count) {
    const std::string step = pan.substr(0, pan.find(','));
    const std::set<std::string> had = read_view(run.get("step " + step)).tags();
    for (const std::string& t : check("panned " + pan).tags()) made += had.count(t) == 0 ? 1 : 0;
    EXPECT_EQ(check("back " + pan).tags(), had) << "back from the pan " << pan;
  }
  EXPECT_GT(count, 0u) << "no step from the eighth on shows a label";
  EXPECT_GT(made, 0u) << "no pan brought a label";
}

// A generated export of `parcels` parcels in `layout`, in the sandbox.
fs::path generated(const WindowSandbox& box, const std::string& layout, int parcels) {
  const std::string name = layout + "-" + std::to_string(parcels);
  return copy_generated_export(name + "-3", box.dir() / (name + ".gml"));
}

// Drawings run when the event loop is idle, once for everything asked before: five wheel steps queued
// behind each other on a separate window of 10 000 parcels draw once, to the view that five steps each
// drawn on their own reach in a second window; opening a window draws it once; a canvas that cannot be
// seen draws only when it is mapped again.
TEST(MapWindow, DrawsOnceForEventsQueuedBehindEachOther) {
  WindowSandbox box;
  const fs::path gml = generated(box, "grid", 10000);
  WindowRun run = box.run(file_dialogs() + std::string(MAP_HELPERS) + R"TCL(
    tv::test::show
    open_gml {)TCL" + gml.string() +
                              R"TCL(}
    set a [tv::test::open_map_window].canvas
    set b [tv::test::open_map_window].canvas
    tv::test::put "opened" "[tv::test::map_drawings $a] [tv::test::map_drawings $b]"
    for {set i 0} {$i < 5} {incr i} { event generate $a <Button-4> -x 300 -y 200 -when tail }
    update
    for {set i 0} {$i < 5} {incr i} {
      event generate $b <Button-4> -x 300 -y 200
      update
    }
    tv::test::put "drawn" "[tv::test::map_drawings $a] [tv::test::map_drawings $b]"
    # The same polygons at the same points, and the same labels.
    set worst 0
    set compared 0
    foreach i [$a find all] {
      set tag [lindex [tags $a $i] 0]
      if {[$a type $i] ne "polygon" || ![regexp {^dz\d+$} $tag]} continue
      set other [polygon_of $b $tag]
      if {$other eq ""} { set worst missing; break }
      foreach p [$a coords $i] q [$b coords $other] { set worst [expr {max($worst, abs($p - $q))}] }
      incr compared
    }
    tv::test::put "same view" "[expr {$worst ne "missing" && $worst < 1e-6}] [expr {$compared > 100}]"
    tv::test::put "same labels" [expr {[labelled $a] eq [labelled $b]}]
    set w [winfo toplevel $a]
    wm withdraw $w
    update
    set hidden [tv::test::map_drawings $a]
    event generate $a <Button-5> -x 300 -y 200
    update
    tv::test::put "withdrawn" [expr {[tv::test::map_drawings $a] - $hidden}]
    wm deiconify $w
    tv::test::wait_mapped $w
    update
    tv::test::put "mapped again" [expr {[tv::test::map_drawings $a] - $hidden}]
    tv::test::finish
  )TCL",
                          {}, 180);
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.get("opened"), "1 1");
  EXPECT_EQ(run.get("drawn"), "2 6");
  EXPECT_EQ(run.get("same view"), "1 1");
  EXPECT_EQ(run.get("same labels"), "1");
  EXPECT_EQ(run.get("withdrawn"), "0");
  EXPECT_EQ(run.get("mapped again"), "1");
}

// A map shown while the load's labels are still being made draws the outlines from the shapes at once
// and adds the labels, over the same outline items, when they come: the test holds the label work
// until it has read the map back.
TEST(MapWindow, DrawsTheOutlinesBeforeTheLabelsCome) {
  WindowSandbox box;
  WindowRun run = box.run(file_dialogs() + std::string(MAP_HELPERS) + R"TCL(
    proc outlines {c} { lmap i [$c find all] { expr {[$c type $i] eq "polygon" && [$c itemcget $i -state] ne "hidden" ? $i : [continue]} } }
    tv::test::show
    show_map
    after 20 [list answer_file {)TCL" +
                              kSample.string() +
                              R"TCL(}]
    tv::test::press .filebar.open_gml
    event generate .filebar.open_gml <Leave>
    for {set i 0} {$i < [tv::test::bound 60000] / 20 && [llength [outlines $m]] == 0} {incr i} { tv::test::wait 20 }
    update
    set drawn [tv::test::map_drawings $m]
    set held [outlines $m]
    tv::test::put "held" "$::tv::map_busy [expr {$drawn > 0}]"
    tv::test::put "held items" [items $m]
    ::tv::map_release_labels
    tv::test::wait_map
    tv::test::put "released" "$::tv::map_busy [expr {[tv::test::map_drawings $m] > $drawn}]"
    tv::test::put "released items" [items $m]
    tv::test::put "same outlines" [expr {[outlines $m] eq $held}]
    tv::test::finish
  )TCL",
                          {"TERRAVID_TEST_MAP_HOLD_LABELS=1"}, 120);
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.get("held"), "1 1");
  EXPECT_EQ(run.get("held items"), expected_items(kSample, {}, std::set<std::uint32_t>{}));
  EXPECT_EQ(run.get("released"), "0 1");
  EXPECT_EQ(run.get("released items"), expected_items(kSample));
  EXPECT_EQ(run.get("same outlines"), "1");
}

// A canvas that holds more outlines than it keeps (lowered for the test) deletes, on each step in, only
// outlines beyond the keep margin (half the view's width and height on each side), the furthest from
// the view first, and only down to the number it keeps; a step back out finds what it draws still there.
TEST(MapWindow, ACrowdedCanvasDeletesTheFurthestOutlinesDownToWhatItKeeps) {
  WindowSandbox box;
  const fs::path gml = generated(box, "grid", 10000);
  WindowRun run = box.run(file_dialogs() + std::string(MAP_HELPERS) + R"TCL(
    proc outlines {c} { lmap i [$c find all] { expr {[$c type $i] eq "polygon" && [$c itemcget $i -state] ne "hidden" ? $i : [continue]} } }
    # How far a box lies beyond the view, in the view's widths and heights.
    proc beyond {x0 y0 x1 y1} {
      set w [winfo width $::m]
      set h [winfo height $::m]
      return [expr {max(max(0, $x0 - $w, -$x1) / double($w), max(0, $y0 - $h, -$y1) / double($h))}]
    }
    tv::test::show
    show_map
    open_gml {)TCL" + gml.string() +
                              R"TCL(}
    set counts [llength [outlines $m]]
    set cx [expr {[winfo width $m] / 2.0}]
    set cy [expr {[winfo height $m] / 2.0}]
    for {set k 1} {$k < 80} {incr k} {
      array unset was
      foreach i [outlines $m] { set was($i) [$m bbox $i] }
      set before [lmap i [$m find all] { $m coords $i }]
      tv::test::press .panes.nb.map.bar.zoom_in
      if {[lmap i [$m find all] { $m coords $i }] eq $before} break
      lappend counts [llength [outlines $m]]
      # The outlines beyond the keep margin that stayed, the furthest of them, and the nearest that went
      # (its box where the step put it: scaled by 1.25 about the centre).
      set kept 0
      set gone Inf
      foreach {i b} [array get was] {
        if {[$m type $i] ne ""} {
          set kept [expr {max($kept, [beyond {*}[$m bbox $i]])}]
        } else {
          lassign $b x0 y0 x1 y1
          set gone [expr {min($gone, [beyond [expr {$cx + ($x0 - $cx) * 1.25}] [expr {$cy + ($y0 - $cy) * 1.25}] \
                                             [expr {$cx + ($x1 - $cx) * 1.25}] [expr {$cy + ($y1 - $cy) * 1.25}]])}]
        }
      }
      if {$gone ne "Inf"} { tv::test::put "step $k" "$kept $gone" }
    }
    tv::test::put "counts" $counts
    set had [outlines $m]
    tv::test::press .panes.nb.map.bar.zoom_out
    tv::test::put "out unchanged" [expr {[outlines $m] eq $had}]
    tv::test::finish
  )TCL",
                          {"TERRAVID_TEST_MAP_KEPT_ITEMS=3000"}, 180);
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");
  std::vector<std::size_t> counts;
  std::istringstream in(run.get("counts"));
  for (std::size_t n; in >> n;) counts.push_back(n);
  constexpr std::size_t KEPT = 3000;
  ASSERT_GT(counts.size(), 15u);
  ASSERT_GT(counts.front(), KEPT);
  // Boxes read back within a few pixels (outline widths, rounding) of the outlines' boxes.
  const double slack = 0.02;
  std::size_t steps_deleting = 0, partly = 0;
  for (std::size_t i = 1; i < counts.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    EXPECT_GE(counts[i], std::min(counts[i - 1], KEPT));
    if (!run.results.count("step " + std::to_string(i))) continue;
    ++steps_deleting;
    std::istringstream step(run.get("step " + std::to_string(i)));
    double kept = 0, gone = 0;
    step >> kept >> gone;
    EXPECT_GT(gone, 0.5 - slack);
    EXPECT_LE(kept, gone + slack);
    partly += kept > 0.5 + slack ? 1 : 0;
  }
  EXPECT_GT(steps_deleting, 0u) << run.get("counts");
  // A step that kept outlines beyond the margin: the number kept, not the margin, ended its deletions.
  EXPECT_GT(partly, 0u) << run.get("counts");
  EXPECT_EQ(counts.back(), KEPT) << run.get("counts");
  EXPECT_EQ(run.get("out unchanged"), "1");
}

TEST(MapLabelsOnScreen, FollowTheViewOverLShapedParcelsAtEveryStepAndPan) {
  WindowSandbox box;
  check_labels_follow_view(box, generated(box, "lshape", 400));
}

// More outlines than a canvas keeps beyond the view's margins (lowered for the test, so that a block of
// this size is enough): zooming in deletes them, zooming out and panning make them again.
TEST(MapLabelsOnScreen, FollowTheViewOverAVillageBlockOfMoreItemsThanACanvasKeeps) {
  WindowSandbox box;
  check_labels_follow_view(box, generated(box, "village", 24000), {"TERRAVID_TEST_MAP_KEPT_ITEMS=20000"});
}

TEST(MapLabelsOnScreen, FollowTheViewOverARealTrainingExport) {
  const fs::path gml = fs::path(TERRAVID_SHARED_DIR) / "realdata" / "cgeo-szkoleniowy-2021.gml";
  if (!fs::exists(gml)) GTEST_SKIP() << "brak " << gml << " (folder ../shared/realdata)";
  WindowSandbox box;
  check_labels_follow_view(box, gml);
}

}  // namespace
}  // namespace terravid::test
