# screen: 1280x1024
# The main window behind the offer of update-offer-wide.tcl's version (the update server of
# update-status-wide.manifest.json): the status line names the version as far as the window's width
# holds, with "…" inside the line.
tv::test::show
tv::test::wait_mapped .update_offer
wm withdraw .update_offer
tv::test::wait 200
tv::test::screenshot $::env(TV_SCREEN)
tv::test::finish
