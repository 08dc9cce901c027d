# Driver helpers for the request tests: loading a file through its dialog, the preview's items and
# waiting for a request's end. They use dialogs.tcl, which comes before them.
proc load {path} {
  ::dlg::answer [list file $path]
  tv::test::press .filebar.open_gml
}
# Loads `path` and waits until the status line reports it loaded.
proc load_and_wait {path {ms 20000}} {
  load $path
  ::dlg::until {[string match "Wczytano*" [::dlg::last_status]]} $ms
}
# The preview's page images and its texts (a notice, a failure), in the canvas's order.
proc pv_images {} {
  set c .panes.nb.preview.canvas
  set out {}
  foreach i [$c find all] { if {[$c type $i] eq "image"} { lappend out [$c itemcget $i -image] } }
  return $out
}
proc pv_texts {} {
  set c .panes.nb.preview.canvas
  set out {}
  foreach i [$c find all] { if {[$c type $i] eq "text"} { lappend out [$c itemcget $i -text] } }
  return $out
}
# Lets the event loop run until the preview has answered every request so far (for at most `ms`
# milliseconds, its bound): its renders have ended and the loop has taken their results, stale ones
# included, so that what the preview shows for them is shown.
proc pv_settle {{ms 120000}} {
  ::dlg::until {!$::tv::preview_busy} $ms
}
# Lets the event loop run until a request ends: the status line says "Zapisano…", "Wyeksportowano…" or
# "Błąd.".
proc until_done {{ms 60000}} {
  ::dlg::until {[string match "Zapisano*" [::dlg::last_status]] || [string match "Wyeksportowano*" [::dlg::last_status]] || [::dlg::last_status] eq "Błąd."} $ms
}
