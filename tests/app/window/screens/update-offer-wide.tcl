# screen: 1280x1024
# The offer of a version of 64 characters, 58 of them wide (U+2E3B; the longest version a manifest may
# name; the update server of update-offer-wide.manifest.json) on a 1280 px screen: the version line is
# cut to half the screen's width, so the window and both its buttons stay within the screen; the picture
# shows the offer window alone.
tv::test::show
tv::test::wait_mapped .update_offer
tv::test::wait 200
tv::test::screenshot $::env(TV_SCREEN) .update_offer
tv::test::finish
