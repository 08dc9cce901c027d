# The offer of a version whose manifest names a 64-character version and about 200 KB of notes (the
# update server of update-offer-long.manifest.json): the version is cut and the notes scroll in a box of
# fixed size; the picture shows the offer window alone.
tv::test::show
tv::test::wait_mapped .update_offer
tv::test::wait 200
tv::test::screenshot $::env(TV_SCREEN) .update_offer
tv::test::finish
