# The real training export fitted in the map's own window: each number inside its own parcel (the
# L-shaped road 1258 along two edges of the map has none over the parcels it bends around).
set gml [file normalize ../shared/realdata/cgeo-szkoleniowy-2021.gml]
if {![file exists $gml]} {
  puts stderr "brak $gml (folder ../shared/realdata) — bez obrazu map-real.png"
  tv::test::finish
  return
}
tv::test::show
open_gml $gml
set win [tv::test::open_map_window]
tv::test::settle
tv::test::screenshot $::env(TV_SCREEN) $win
tv::test::finish
