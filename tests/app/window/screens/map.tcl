# The map tab of a loaded export: the first parcel ticked (green, thick outline), the parcel with a
# warning flagged (yellow), the other plain, the building in grey, every parcel labelled with its number
# (each is large enough for it).
tv::test::show
.panes.nb select .panes.nb.map
update
open_gml [file normalize tests/data/window/ostrzezenia.gml]
set c .panes.nb.map.canvas
lassign [$c coords [lindex [$c find withtag dz0] end]] x y
event generate $c <ButtonPress-1> -x [expr {int($x)}] -y [expr {int($y)}]
event generate $c <ButtonRelease-1> -x [expr {int($x)}] -y [expr {int($y)}]
update
tv::test::settle
tv::test::screenshot $::env(TV_SCREEN)
tv::test::finish
