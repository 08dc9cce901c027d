# A loaded export with its warning bar and report button: the rows ticked (green) but one parcel with a
# warning (yellow, "⚠" after its number). The bundled sample has no warning, so this is the sample with
# one area that does not add up and one field that the program does not show.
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
after 20 [list answer_file [file normalize tests/data/window/ostrzezenia.gml]]
tv::test::press .filebar.open_gml
set t .panes.list.tree
# Every row but the one with the warning gets ticked.
foreach row [$t children {}] {
  if {"warn" in [$t item $row -tags]} continue
  lassign [$t bbox $row sel] x y w h
  event generate $t <ButtonPress-1> -x [expr {$x + 3}] -y [expr {$y + 3}]
  event generate $t <ButtonRelease-1> -x [expr {$x + 3}] -y [expr {$y + 3}]
  update
}
tv::test::wait 200
tv::test::screenshot $::env(TV_SCREEN)
tv::test::finish
