# screen: 1024x600
# A small laptop's screen of 1024×600 with an export of twelve warnings loaded: the window no taller than
# the screen, the panes smaller, and every bar and the status line in view at the bottom.
tv::test::show
open_gml [file normalize tests/data/window/dwanascie-ostrzezen.gml]
tv::test::settle
tv::test::screenshot $::env(TV_SCREEN)
tv::test::finish
