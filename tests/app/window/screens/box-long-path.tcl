# screen: 1024x600
# A small laptop's screen of 1024×600 and the error box of a file at a path of 215 characters whose name
# has 39: the path broken between its folders, the name after a letter, and the box with its OK button
# on the screen.
tv::test::show
set dir [file join $::env(TMPDIR) dane_z_PODGiK]
foreach part {zlecenia_geodezyjne_2024 gmina_Wierzbica_obreb_0003 mapy_do_celow_projektowych aktualizacja_EGiB_grudzien} {
  set dir [file join $dir $part]
}
set left [expr {215 - [string length $dir] - 2 - 39}]
set dir [file join $dir [string repeat k $left]]
file mkdir $dir
set path [file join $dir eksport_EGiB_Wierzbica_obreb_0003_v.gml]
set f [open $path w]
puts -nonewline $f "To jest zwykly plik tekstowy."
close $f
proc shoot_when_shown {} {
  if {![winfo exists .__tk__messagebox] || ![winfo viewable .__tk__messagebox]} {
    after 50 shoot_when_shown
    return
  }
  tv::test::settle
  tv::test::screenshot $::env(TV_SCREEN)
  .__tk__messagebox.ok invoke
}
after 50 shoot_when_shown
open_gml $path
tv::test::finish
