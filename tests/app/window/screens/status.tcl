# screen: 1280x720
# A screen of 1280×720 after a PDF request: the question "Gotowe" over the window, the status line
# with what was written in view at the bottom.
tv::test::show
open_gml [file normalize tests/data/sample/przyklad.gml]
set out [file join [file dirname $::env(TV_SCREEN)] status-wykaz.pdf]
file delete $out
after 20 [list answer_file $out]
tv::test::press .actions.pdf_all
# Waits for the question that the finished request asks, then takes the picture with it open.
proc shoot_when_asked {} {
  if {![winfo exists .__tk__messagebox] || ![winfo viewable .__tk__messagebox]} {
    after 50 shoot_when_asked
    return
  }
  tv::test::settle
  tv::test::screenshot $::env(TV_SCREEN)
  .__tk__messagebox.no invoke
  set ::tv::status_shot_done 1
}
after 50 shoot_when_asked
vwait ::tv::status_shot_done
file delete $out
tv::test::finish
