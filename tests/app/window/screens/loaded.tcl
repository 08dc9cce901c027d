# A loaded export with its warning bar and report button: the rows ticked (green) but one parcel with a
# warning (yellow, "⚠" after its number). The bundled sample has no warning, so this is the sample with
# one area that does not add up and one field that the program does not show.
tv::test::show
open_gml [file normalize tests/data/window/ostrzezenia.gml]
# Every row but the one with the warning gets ticked.
foreach row [rows] {
  if {"warn" in [$::t item $row -tags]} continue
  click_cell $row sel
}
tv::test::settle
tv::test::screenshot $::env(TV_SCREEN)
tv::test::finish
