# screen: 800x600
# The narrowest screen, 800×600, with an export of twelve warnings loaded: the file label wraps beside
# "O programie" with its counts whole, the form's label of the data source wraps with its example, the
# tick column's heading is whole.
tv::test::show
open_gml [file normalize tests/data/window/dwanascie-ostrzezen.gml]
tv::test::settle
tv::test::screenshot $::env(TV_SCREEN)
tv::test::finish
