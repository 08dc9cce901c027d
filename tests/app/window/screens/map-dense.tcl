# The fitted map of a generated export of 10 000 parcels: outlines, buildings and only the numbers that
# fit their parcels, none over another, instead of a block of overlapping labels.
set gml [file join [file dirname $::env(TV_TEST_RESULTS)] gen-10000.gml]
exec build/tools/gen-egib --parcels 10000 --dialect 1.9 --seed 7 -o $gml
tv::test::show
.panes.nb select .panes.nb.map
update
open_gml $gml
tv::test::settle
tv::test::screenshot $::env(TV_SCREEN)
tv::test::finish
