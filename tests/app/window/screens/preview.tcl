# The sample loaded, its second row clicked and its preview shown.
proc answer_file {path} {
  if {![winfo exists .__tk_filedialog] || ![winfo viewable .__tk_filedialog]} {
    after 20 [list answer_file $path]
    return
  }
  set e $::tk::dialog::file::__tk_filedialog(ent)
  $e delete 0 end
  $e insert 0 $path
  $::tk::dialog::file::__tk_filedialog(okBtn) invoke
}
proc preview_shown {} {
  set c .panes.nb.preview.canvas
  foreach i [$c find all] { if {[$c type $i] eq "image"} { return 1 } }
  return 0
}
tv::test::show
.form.e_organ insert end "Starosta Wierzbiński"
.form.e_adres insert end "ul. Długa 1|00-001 Zielonka"
after 20 [list answer_file [file normalize tests/data/sample/przyklad.gml]]
tv::test::press .filebar.open_gml
set t .panes.list.tree
set row [lindex [$t children {}] 1]
lassign [$t bbox $row nr] x y w h
event generate $t <ButtonPress-1> -x [expr {$x + 3}] -y [expr {$y + 3}]
event generate $t <ButtonRelease-1> -x [expr {$x + 3}] -y [expr {$y + 3}]
tv::test::wait 300
for {set i 0} {$i < 100 && ![preview_shown]} {incr i} { tv::test::wait 50 }
tv::test::wait 200
tv::test::screenshot $::env(TV_SCREEN)
tv::test::finish
