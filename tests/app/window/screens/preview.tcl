# The sample loaded, its second row clicked and its preview shown.
proc preview_shown {} {
  set c .panes.nb.preview.canvas
  foreach i [$c find all] { if {[$c type $i] eq "image"} { return 1 } }
  return 0
}
tv::test::show
.form.e_organ insert end "Starosta Wierzbiński"
.form.e_adres insert end "ul. Długa 1|00-001 Zielonka"
open_gml [file normalize tests/data/sample/przyklad.gml]
click_cell [lindex [rows] 1] nr
tv::test::settle
for {set i 0} {$i < 100 && ![preview_shown]} {incr i} { tv::test::wait 50 }
tv::test::screenshot $::env(TV_SCREEN)
tv::test::finish
