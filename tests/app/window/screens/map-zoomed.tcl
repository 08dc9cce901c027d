# The map tab of a generated export of 300 parcels with buildings, zoomed in to the limit by the wheel,
# two parcels ticked by clicks on the map.
set gml [file join [file dirname $::env(TV_TEST_RESULTS)] gen-300.gml]
exec build/tools/gen-egib --parcels 300 --dialect 1.9 --seed 5 -o $gml
tv::test::show
.panes.nb select .panes.nb.map
update
open_gml $gml
set c .panes.nb.map.canvas
set time 1000
# The middle of parcel idx's drawn box.
proc spot {idx} {
  lassign [$::c bbox [lindex [$::c find withtag dz$idx] 0]] x0 y0 x1 y1
  return [list [expr {($x0 + $x1) / 2}] [expr {($y0 + $y1) / 2}]]
}
# The export lies in one row of parcels, too small at the fitted scale for their numbers: zoomed to the
# limit about parcel 150, where the numbers show, then two of its neighbours ticked by clicks.
lassign [spot 150] x y
for {set i 0} {$i < 19} {incr i} {
  event generate $c <ButtonPress-4> -x $x -y $y -time [incr time 1000]
  event generate $c <ButtonRelease-4> -x $x -y $y -time [incr time 10]
  update
}
foreach idx {149 151} {
  lassign [spot $idx] x y
  event generate $c <ButtonPress-1> -x $x -y $y -time [incr time 1000]
  event generate $c <ButtonRelease-1> -x $x -y $y -time [incr time 10]
  update
}
tv::test::wait 200
tv::test::screenshot $::env(TV_SCREEN)
tv::test::finish
