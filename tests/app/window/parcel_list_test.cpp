// The parcel list of the running window over a generated 10 000-parcel export: sorting by every column in
// both directions, the filter, ticking by click, by the tick heading and by the buttons, and the row under
// the pointer. What the list shows is compared with the order and cells that the list logic gives.
#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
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

// Joins the indexes with single spaces, the form in which Tcl prints a list of plain numbers, so
// the result can be compared directly with what the driver recorded from [rows]. {3, 0, 7} gives
// "3 0 7"; an empty order gives "", as an empty Tcl list does.
std::string ids_of(const std::vector<std::uint32_t>& order) {
  std::string out;
  for (std::uint32_t i : order) {
    if (!out.empty()) out += ' ';
    out += std::to_string(i);
  }
  return out;
}

// Splits on whitespace, which undoes ids_of for plain numbers. Tcl braces are not interpreted, so
// it suits only values whose items need no quoting.
std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// One run of the window records every value under a key, and the expectations are computed
// afterwards from the same file. Sorting, ticks and filter text carry over from step to step in
// the script, so inserting or moving a click there changes the values expected further down.
TEST(ParcelListWindow, SortsFiltersAndTicksTenThousandRows) {
  WindowSandbox box;
  const fs::path gml = box.dir() / "gen-10000.gml";
  copy_generated_export("grid-10000-3", gml);

  WindowRun run = box.run(file_dialogs() + R"TCL(
    tv::test::show
    open_gml {)TCL" + gml.string() +
                              R"TCL(}
    tv::test::put "loaded" [list_state]
    tv::test::put "bar" [.warnbar.view.dane cget -text]
    tv::test::put "default" [rows]
    foreach c {nr obreb jrg uzytki pow wlad} {
      click_heading $c
      tv::test::put "$c up" [rows]
      click_heading $c
      tv::test::put "$c down" [rows]
    }
    click_heading nr
    click_heading sel
    tv::test::put "sel heading sorts nothing" [list [rows] [.selbar.count cget -text]]
    click_heading sel

    # Two ticks by click with every row shown: on the tick cell and on the land-use cell.
    set a [lindex [rows] 0]
    set b [lindex [rows] 1]
    click_cell $a sel
    click_cell $b uzytki
    tv::test::put "clicked" "$a $b"
    tv::test::put "clicked rows" [list [row $a] [row $b] [row [lindex [rows] 2]]]
    tv::test::put "clicked count" [.selbar.count cget -text]
    click_cell $b pow
    tv::test::put "clicked twice" [list [row $b] [.selbar.count cget -text]]
    click_cell $b pow

    # The filter, then the heading and the buttons on the shown rows only.
    tv::test::type .selbar.filter " 12 "
    tv::test::put "filtered" [rows]
    click_heading sel
    tv::test::put "heading ticked" [list [.selbar.count cget -text] [$t heading sel -text]]
    tv::test::press .selbar.none
    tv::test::put "none" [list [.selbar.count cget -text] [$t heading sel -text]]
    tv::test::press .selbar.all
    tv::test::put "all" [.selbar.count cget -text]
    click_heading sel
    tv::test::put "heading unticked" [.selbar.count cget -text]
    tv::test::press .selbar.all
    tv::test::type .selbar.filter "zzzz"
    tv::test::put "nothing shown" [list [llength [rows]] [$t heading sel -text] [.selbar.count cget -text]]
    click_heading sel
    tv::test::put "nothing to tick" [.selbar.count cget -text]
    .selbar.filter delete 0 end
    focus -force .selbar.filter
    update
    event generate .selbar.filter <KeyRelease> -keysym BackSpace
    update
    set ticked {}
    set tags {}
    foreach id [rows] {
      if {[lindex [$t item $id -values] 0] eq "☑"} { lappend ticked $id }
      lappend tags [$t item $id -tags]
    }
    tv::test::put "ticked at the end" [lsort -integer $ticked]
    tv::test::put "tags at the end" $tags

    # The row under the pointer; a rebuild takes the highlight away.
    set r [lindex [rows] 5]
    $t see $r
    update
    lassign [$t bbox $r nr] x y w h
    event generate $t <Motion> -x [expr {$x + 3}] -y [expr {$y + 3}]
    tv::test::put "hover" [$t item $r -tags]
    event generate $t <Leave>
    tv::test::put "left" [$t item $r -tags]
    event generate $t <Motion> -x [expr {$x + 3}] -y [expr {$y + 3}]
    click_cell $r nr
    tv::test::put "after click" [$t item $r -tags]
    event generate $t <Motion> -x [expr {$x + 4}] -y [expr {$y + 3}]
    tv::test::put "moved" [$t item $r -tags]

    # A load while a column is sorted and the filter holds text: the new rows in that order, filtered.
    click_heading pow
    click_heading pow
    tv::test::type .selbar.filter " 12 "
    open_gml {)TCL" + gml.string() +
                              R"TCL(}
    set tags {}
    foreach id [rows] { lappend tags [$t item $id -tags] }
    tv::test::put "reloaded" [list [rows] $tags [.selbar.count cget -text]]
    tv::test::finish
  )TCL",
                          {}, 180);
  // Stops here on a failed run, since the values read below would then be absent or incomplete.
  ASSERT_EQ(run.status, 0) << run.status << run.err.substr(0, 2000);
  EXPECT_EQ(run.err, "");

  // The test parses the same export itself. The window's row ids are compared as indexes into
  // reg.dzialki, so both sides must read the file in the same order.
  const Register reg = parse(gml);
  const ProblemSet problem(check(reg.dzialki));
  // An empty column stands for the list before any heading was clicked; rev is the direction that
  // a second click on the same heading gives.
  auto order = [&](std::optional<std::string> col, bool rev) {
    return app::list_order(reg.dzialki, reg.meta, col, rev);
  };
  std::size_t flagged = 0;
  for (const Parcel& d : reg.dzialki) flagged += problem.contains(d) ? 1 : 0;
  // An empty text means that the bar is not packed: the expected "loaded" value then has nothing
  // between "bar " and " button ", leaving two spaces in a row.
  const std::string bar = app::warning_bar_text(reg.meta.warnings);
  EXPECT_EQ(run.get("loaded"), app::file_label_text("gen-10000.gml", 10000, reg.meta.jrg.size()) + " / " +
                                   app::load_status_text(10000, flagged) +
                                   " / Pokazano: 10000 • zaznaczono: 0 / ☐  zazn. / bar " +
                                   (bar.empty() ? "" : "pack") + " button " + (reg.meta.audyt.empty() ? "" : "pack"));
  EXPECT_EQ(run.get("bar"), bar);
  EXPECT_EQ(run.get("default"), ids_of(order(std::nullopt, false)));
  // The first click on a heading sorts upwards, even though the column before it was left
  // downwards, and the second click reverses it. The keys must match those put by the script's own
  // loop over the same six names.
  for (const char* col : {"nr", "obreb", "jrg", "uzytki", "pow", "wlad"}) {
    SCOPED_TRACE(col);
    EXPECT_EQ(run.get(std::string(col) + " up"), ids_of(order(col, false)));
    EXPECT_EQ(run.get(std::string(col) + " down"), ids_of(order(col, true)));
  }
  // After the loop the script clicks "nr" once, so this upward order holds for every step until
  // the two clicks on "pow" near the end.
  const std::vector<std::uint32_t> by_nr = order("nr", false);
  // Tcl puts braces around list items that contain spaces, hence the braces in the expected text.
  // The heading ticks all 10000 rows without reordering them; the script clicks it again so that
  // the next steps start with no ticks.
  EXPECT_EQ(run.get("sel heading sorts nothing"), "{" + ids_of(by_nr) + "} {Pokazano: 10000 • zaznaczono: 10000}");

  const std::vector<std::string> clicked = words(run.get("clicked"));
  ASSERT_EQ(clicked.size(), 2u);
  EXPECT_EQ(clicked[0], std::to_string(by_nr[0]));
  EXPECT_EQ(clicked[1], std::to_string(by_nr[1]));
  const std::string clicked_rows = run.get("clicked rows");
  EXPECT_NE(clicked_rows.find("☑|"), std::string::npos) << clicked_rows;
  // One "#" for each of the three recorded rows, standing before the row's tag.
  EXPECT_EQ(std::count(clicked_rows.begin(), clicked_rows.end(), '#'), 3);
  // This piece spans two items: the end of the first row with its tag, then the start of the
  // second row with its tick. Finding it shows that both clicks took effect, whichever cell was
  // hit.
  EXPECT_NE(clicked_rows.find("#selrow} {☑|"), std::string::npos) << clicked_rows;
  EXPECT_EQ(run.get("clicked count"), "Pokazano: 10000 • zaznaczono: 2");
  // A second click on the same row, in another column, removes its tick. The script then clicks
  // once more, so both rows are ticked when the filter is typed.
  EXPECT_NE(run.get("clicked twice").find("☐|"), std::string::npos);
  EXPECT_NE(run.get("clicked twice").find("zaznaczono: 1"), std::string::npos);

  // The filter: trimmed, over the row text, in the sorted order.
  app::FilterTexts blobs;
  // Texts are added in parcel order, so that a text's position equals the parcel's index, which is
  // what by_nr holds.
  for (const Parcel& d : reg.dzialki) {
    blobs.add(
        app::filter_blob(d, app::unit_segment(reg.meta, d), app::land_use_text(d), app::owner_summary(reg.meta, d)));
  }
  const std::vector<std::uint32_t> filtered = app::filter_rows(by_nr, blobs, "12");
  // The filter must hide some rows and keep others; otherwise the counts below could not tell an
  // action on the shown rows from one on the whole list.
  ASSERT_GT(filtered.size(), 0u);
  ASSERT_LT(filtered.size(), 10000u);
  EXPECT_EQ(run.get("filtered"), ids_of(filtered));
  std::set<std::uint32_t> shown(filtered.begin(), filtered.end());
  std::set<std::uint32_t> ab;
  for (const std::string& c : clicked) ab.insert(static_cast<std::uint32_t>(std::stoul(c)));
  // Ticks on hidden rows survive, so ticking what is shown gives the union. With 300 rows shown
  // and one of the two clicked rows hidden, 301 are ticked.
  std::set<std::uint32_t> shown_or_ab = shown;
  shown_or_ab.insert(ab.begin(), ab.end());
  // Clicked rows that the filter hides, from 0 to 2. Unticking the shown rows leaves exactly
  // these; in the example above, 1.
  std::size_t ab_hidden = 0;
  for (std::uint32_t i : ab) ab_hidden += shown.count(i) == 0 ? 1 : 0;
  const std::string n = std::to_string(filtered.size());
  EXPECT_EQ(run.get("heading ticked"),
            "{Pokazano: " + n + " • zaznaczono: " + std::to_string(shown_or_ab.size()) + "} {☑  zazn.}");
  EXPECT_EQ(run.get("none"), "{Pokazano: " + n + " • zaznaczono: " + std::to_string(ab_hidden) + "} {☐  zazn.}");
  EXPECT_EQ(run.get("all"), "Pokazano: " + n + " • zaznaczono: " + std::to_string(shown_or_ab.size()));
  EXPECT_EQ(run.get("heading unticked"), "Pokazano: " + n + " • zaznaczono: " + std::to_string(ab_hidden));
  // With no row shown the heading is unticked, though the ticks on hidden rows are still counted.
  // Clicking it then changes nothing, as the next check shows.
  EXPECT_EQ(run.get("nothing shown"),
            "0 {☐  zazn.} {Pokazano: 0 • zaznaczono: " + std::to_string(shown_or_ab.size()) + "}");
  EXPECT_EQ(run.get("nothing to tick"), "Pokazano: 0 • zaznaczono: " + std::to_string(shown_or_ab.size()));

  // Every row back, the ticked ones green, the others yellow or striped from the top.
  std::string want_ticked;
  // The set iterates in rising numeric order, matching the script's lsort -integer rather than the
  // order on the screen.
  for (std::uint32_t i : shown_or_ab) want_ticked += (want_ticked.empty() ? "" : " ") + std::to_string(i);
  EXPECT_EQ(run.get("ticked at the end"), want_ticked);
  std::string want_tags;
  // vi is the place on the screen, which decides the stripe; i is the parcel, which decides the
  // tick and the flag. Swapping them would still compile.
  for (std::size_t vi = 0; vi < by_nr.size(); ++vi) {
    const std::uint32_t i = by_nr[vi];
    if (vi > 0) want_tags += ' ';
    want_tags += app::tag_name(app::base_tag(shown_or_ab.count(i) != 0, problem.contains(reg.dzialki[i]), vi));
  }
  EXPECT_EQ(run.get("tags at the end"), want_tags);

  const std::uint32_t r = by_nr[5];
  // The state before the script's last click on this row; that click reverses it, so "after click"
  // expects !r_ticked.
  const bool r_ticked = shown_or_ab.count(r) != 0;
  const bool r_flagged = problem.contains(reg.dzialki[r]);
  // The highlight replaces the row's own tag instead of joining it, so leaving the row has to
  // restore the tag from its tick, flag and place.
  EXPECT_EQ(run.get("hover"), "hover");
  EXPECT_EQ(run.get("left"), app::tag_name(app::base_tag(r_ticked, r_flagged, 5)));
  EXPECT_EQ(run.get("after click"), app::tag_name(app::base_tag(!r_ticked, r_flagged, 5)));
  EXPECT_EQ(run.get("moved"), "hover");

  // Two clicks on "pow" leave it sorted downwards. The same file is loaded again, so the indexes
  // and filter texts built above still apply.
  const std::vector<std::uint32_t> reloaded = app::filter_rows(order("pow", true), blobs, "12");
  std::string reloaded_tags;
  for (std::size_t vi = 0; vi < reloaded.size(); ++vi) {
    if (vi > 0) reloaded_tags += ' ';
    // Loading drops the ticks, hence false here and the count of 0 below. Stripes are counted over
    // the filtered rows, so vi restarts from the first one shown.
    reloaded_tags += app::tag_name(app::base_tag(false, problem.contains(reg.dzialki[reloaded[vi]]), vi));
  }
  EXPECT_EQ(run.get("reloaded"), "{" + ids_of(reloaded) + "} {" + reloaded_tags +
                                     "} {Pokazano: " + std::to_string(reloaded.size()) + " • zaznaczono: 0}");
}

}  // namespace
}  // namespace terravid::test
