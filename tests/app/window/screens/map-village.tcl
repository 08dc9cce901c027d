# A compact village block of 10 000 adjacent rectangles in the map's own window, zoomed in about its
# centre to the first step at which every parcel wholly in view shows its number.
set gml [file join [file dirname $::env(TV_TEST_RESULTS)] village-10000.gml]
exec build/tools/gen-egib --parcels 10000 --dialect 1.11 --seed 7 --layout village -o $gml
tv::test::show
open_gml $gml
set win [tv::test::open_map_window]
tv::test::settle
set c $win.canvas
# Parcels whose polygons lie wholly in view, and the labels standing in view.
proc counts {c} {
  set w [winfo width $c]
  set h [winfo height $c]
  set parcels 0
  set labels 0
  foreach i [$c find all] {
    if {[$c itemcget $i -state] eq "hidden"} continue
    lassign [$c bbox $i] x0 y0 x1 y1
    if {$x0 < 0 || $y0 < 0 || $x1 > $w || $y1 > $h} continue
    switch [$c type $i] {
      polygon { if {[regexp {^dz\d+$} [lindex [$c gettags $i] 0]]} { incr parcels } }
      text { incr labels }
    }
  }
  return [list $parcels $labels]
}
for {set k 0} {$k < 40} {incr k} {
  lassign [counts $c] parcels labels
  if {$parcels > 0 && $labels >= $parcels} break
  tv::test::press $win.bar.zoom_in
}
tv::test::put "village step" "$k $parcels $labels"
tv::test::wait 200
tv::test::screenshot $::env(TV_SCREEN) $win
tv::test::finish
