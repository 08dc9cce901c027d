# The offer of a newer version, opened by the silent check 1500 ms after start (the update server of
# update-offer.manifest.json), with its notes; the picture shows the offer window alone.
tv::test::show
tv::test::wait_mapped .update_offer
tv::test::wait 200
tv::test::screenshot $::env(TV_SCREEN) .update_offer
tv::test::finish
