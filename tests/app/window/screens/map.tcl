# The map tab of a loaded export: the first parcel ticked (green, thick outline), the parcel with a
# warning flagged (yellow), the other plain, the building in grey, every parcel labelled with its number.
proc answer_file {path} {
  if {![winfo exists .__tk_filedialog] || ![winfo viewable .__tk_filedialog]} {
    after 20 [list answer_file $path]
    return
  }
  set e $::tk::dialog::file::__tk_filedialog(ent)
  $e delete 0 end
  $e insert 0 $path
  focus -force $e
  update
  event generate $e <Key-Return>
}
tv::test::show
.panes.nb select .panes.nb.map
update
after 20 [list answer_file [file normalize tests/data/window/ostrzezenia.gml]]
tv::test::press .filebar.open_gml
set c .panes.nb.map.canvas
lassign [$c coords [lindex [$c find withtag dz0] end]] x y
event generate $c <ButtonPress-1> -x [expr {int($x)}] -y [expr {int($y)}]
event generate $c <ButtonRelease-1> -x [expr {int($x)}] -y [expr {int($y)}]
update
tv::test::wait 200
tv::test::screenshot $::env(TV_SCREEN)
tv::test::finish
