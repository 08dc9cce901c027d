# screen: 1024x768
# An office screen of 1024×768 with an export of twelve warnings loaded: the warning bar shows a few
# lines and scrolls the rest, the action bar's groups stand on two rows, the status line on its own.
tv::test::show
open_gml [file normalize tests/data/window/dwanascie-ostrzezen.gml]
tv::test::settle
tv::test::screenshot $::env(TV_SCREEN)
tv::test::finish
