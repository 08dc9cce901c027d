# The offer of a newer version, opened by the silent check 1500 ms after start (the update server of
# update-offer.manifest.json), with its notes; the picture shows the offer window alone.
tv::test::show
for {set i 0} {$i < 200 && !([winfo exists .update_offer] && [winfo ismapped .update_offer])} {incr i} {
  tv::test::wait 50
}
tv::test::wait 200
update
set w .update_offer
exec import -window root -crop "[winfo width $w]x[winfo height $w]+[winfo rootx $w]+[winfo rooty $w]" $::env(TV_SCREEN)
tv::test::finish
