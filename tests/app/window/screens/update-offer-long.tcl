# The offer of a version whose manifest names a 64-character version and about 200 KB of notes (the
# update server of update-offer-long.manifest.json): the version is cut and the notes scroll in a box of
# fixed size; the picture shows the offer window alone.
tv::test::show
for {set i 0} {$i < 200 && !([winfo exists .update_offer] && [winfo ismapped .update_offer])} {incr i} {
  tv::test::wait 50
}
tv::test::wait 200
update
set w .update_offer
exec import -window root -crop "[winfo width $w]x[winfo height $w]+[winfo rootx $w]+[winfo rooty $w]" $::env(TV_SCREEN)
tv::test::finish
