# The window as it starts without config.json: no file, empty form, list and preview.
tv::test::show
tv::test::settle
tv::test::screenshot $::env(TV_SCREEN)
tv::test::finish
