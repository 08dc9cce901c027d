# The progress window of the installer download, started from the offer (the update server of
# update-download.manifest.json sends the first two blocks of 1.5 MB and then stalls); the picture
# shows the progress window alone.
tv::test::show
tv::test::wait_mapped .update_offer
tv::test::press .update_offer.body.buttons.install
set w .update_download1
for {set i 0} {$i < 200 && !([winfo exists $w] && [string match "0.5 MB*" [$w.lbl cget -text]])} {incr i} {
  tv::test::wait 50
}
tv::test::wait 200
tv::test::screenshot $::env(TV_SCREEN) $w
tv::test::finish
